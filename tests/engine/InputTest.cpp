/*
 * Sends simulated taps, drags, back presses and pauses through the engine and checks which
 * behaviours hear of them, and in what order. The pointer tests place targets on the canvas,
 * convert canvas points to screen points for the runner, and compare the calls logged by a
 * recording behaviour. Separate pointer events are followed by a Step before the log is read,
 * because moves are gathered per frame. Button and scroll view are tested together, since a drag
 * that starts on the button has to end up with the list.
 */
#include "EngineFixture.h"
#include "engine/Behaviour.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "engine/VisibilityGroup.h"

using namespace engine;

namespace {

// Claims every press by returning true and logs calls in order, so a test can compare a whole
// gesture at once. A declined drag leaves no entry: "drag" in the log means an accepted one.
class Recorder : public Behaviour {
public:
    std::vector<std::string> log;
    // Read on each OnDrag call, so a test can change the answer in the middle of a gesture.
    bool takeDrag = true;
    bool OnPointerDown(const PointerEvent& e) override {
        log.push_back("down " + std::to_string(e.pointerId));
        return true;
    }
    void OnPointerUp(const PointerEvent&) override { log.push_back("up"); }
    void OnPointerClick(const PointerEvent&) override { log.push_back("click"); }
    bool OnDrag(const PointerEvent&) override {
        if (takeDrag) log.push_back("drag");
        return takeDrag;
    }
    void OnEndDrag(const PointerEvent&) override { log.push_back("end drag"); }
};

// A 200 x 200 target centred at a canvas point, with an image to catch the pointer.
Node& Target(Node& parent, const std::string& name, Vec2 at) {
    Node& n = parent.CreateChild(name);
    n.SetSize({200, 200});
    n.SetAnchoredPosition(at);
    n.AddComponent<Image>();
    return n;
}

}  // namespace

class InputTest : public EngineFixture {
protected:
    Vec2 Screen(Vec2 canvas) { return world().GetCanvas().CanvasToScreen(canvas); }
    void Tap(Vec2 canvas, int id = 0) {
        Vec2 s = Screen(canvas);
        runner->Tap(s.x, s.y, id);
    }
};

TEST_F(InputTest, TopmostTargetReceivesAndVisibilityGroupsRule) {
    Node& root = world().CreateRoot("ui");
    root.Stretch();
    Node& back = Target(root, "back", {0, 0});
    // Same size and place as back but a later sibling, so it lies on top.
    Node& front = Target(root, "front", {0, 0});
    auto& backRec = back.AddComponent<Recorder>();
    auto& frontRec = front.AddComponent<Recorder>();

    Tap({0, 0}, 3);
    EXPECT_EQ(frontRec.log, (std::vector<std::string>{"down 3", "up", "click"}));
    EXPECT_TRUE(backRec.log.empty());

    // blocksInput false: the pointer passes through to what lies beneath.
    auto& group = front.AddComponent<VisibilityGroup>();
    group.SetBlocksInput(false);
    frontRec.log.clear();
    Tap({0, 0});
    EXPECT_TRUE(frontRec.log.empty());
    // The three entries are down, up and click: a complete tap reached the node beneath.
    EXPECT_EQ(backRec.log.size(), 3u);

    // interactable false: the subtree still catches the pointer but receives nothing.
    group.SetBlocksInput(true);
    // Blocking is restored first; with it still off, the tap would fall through to back and its
    // log would not stay empty.
    group.SetInteractable(false);
    backRec.log.clear();
    Tap({0, 0});
    EXPECT_TRUE(frontRec.log.empty());
    EXPECT_TRUE(backRec.log.empty());

    // An inactive node is not hit at all.
    front.SetActive(false);
    Tap({0, 0});
    // The log was still empty after the previous tap, so these three entries come from this one
    // alone.
    EXPECT_EQ(backRec.log.size(), 3u);

    // Outside every rectangle nothing happens.
    backRec.log.clear();
    // back covers -100 to 100 on both axes, so this point misses it.
    Tap({300, 500});
    EXPECT_TRUE(backRec.log.empty());
}

TEST_F(InputTest, EventsBubbleToTheFirstHandlerAndDragAfterThreshold) {
    Node& root = world().CreateRoot("ui");
    Node& board = Target(root, "board", {0, 0});
    auto& rec = board.AddComponent<Recorder>();
    Node& tile = Target(board, "tile", {0, 0});  // no behaviour: the press bubbles up
    (void)tile;
    Vec2 s = Screen({0, 0});
    runner->PointerDown(1, s.x, s.y);
    runner->Step();
    runner->PointerMove(1, s.x + 4, s.y);  // below the 10 px threshold
    runner->Step();
    EXPECT_EQ(rec.log, (std::vector<std::string>{"down 1"}));
    EXPECT_EQ(world().GetInput().PointerPosition(1)->x, s.x + 4);
    runner->PointerMove(1, s.x + 30, s.y);
    runner->Step();
    runner->PointerMove(1, s.x + 35, s.y);  // moves within one frame count once
    runner->PointerMove(1, s.x + 40, s.y);
    runner->PointerUp(1, s.x + 40, s.y);
    runner->Step();
    // The move to 30 gives one drag, and the moves to 35 and 40 share the second. The click still
    // arrives after the drag here, where one behaviour handles both, and "end drag" comes last.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"down 1", "drag", "drag", "up", "click", "end drag"}));
    EXPECT_FALSE(world().GetInput().PointerPosition(1).has_value());
}

TEST_F(InputTest, ButtonClicksAndScrollViewTakesTheDrag) {
    Node& root = world().CreateRoot("ui");
    Node& view = root.CreateChild("view");
    view.SetSize({400, 400});
    view.AddComponent<Image>();
    auto& scroll = view.AddComponent<ScrollView>();
    Node& content = scroll.Content();
    // Content at least 1200 high in a view of 400 leaves room to scroll.
    content.SetSizeDelta({0, 1200});
    Node& item = content.CreateChild("item");
    item.SetAnchor({0.5f, 1});
    item.SetPivot({0.5f, 1});
    item.SetSize({300, 100});
    item.AddComponent<Image>();
    auto& button = item.AddComponent<Button>();
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });
    runner->Step();

    Vec2 p = runner->ScreenPointOf(item);
    runner->Tap(p.x, p.y);
    EXPECT_EQ(clicks, 1);

    // A drag over the button scrolls the list and does not click.
    runner->Drag(p, {p.x, p.y - 150}, 10);
    EXPECT_EQ(clicks, 1);
    // Screen y grows downwards, so the pointer moved up and the content followed it to a larger
    // canvas y.
    EXPECT_GT(content.AnchoredPosition().y, 50.0f);

    button.SetInteractable(false);
    runner->Step(60);
    // Scrolling moved the item, so the earlier screen point no longer fits and is read again.
    p = runner->ScreenPointOf(item);
    runner->Tap(p.x, p.y);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.CurrentState(), Button::State::Disabled);
}

TEST_F(InputTest, BackKeyAndPauseReachBehaviours) {
    struct Watcher : Behaviour {
        int backs = 0, pauses = 0, resumes = 0;
        void Update() override {
            // A back press shows for a single frame: one Back followed by three steps must count
            // once.
            if (GetNode().GetWorldRef().GetInput().BackPressed()) ++backs;
        }
        void OnAppPause() override { ++pauses; }
        void OnAppResume() override { ++resumes; }
    };
    auto& w = world().CreateRoot("w").AddComponent<Watcher>();
    runner->Back();
    runner->Step(3);
    EXPECT_EQ(w.backs, 1);
    runner->Pause();
    runner->Pause();
    runner->Resume();
    // The second Pause arrives while already paused and is not reported again.
    EXPECT_EQ(w.pauses, 1);
    EXPECT_EQ(w.resumes, 1);
}

TEST_F(InputTest, ADeclinedDragIsOfferedAgainOnLaterMoves) {
    Node& root = world().CreateRoot("ui");
    Node& board = Target(root, "board", {0, 0});
    auto& rec = board.AddComponent<Recorder>();
    rec.takeDrag = false;  // e.g. still waiting for a press to turn into a drag
    Vec2 s = Screen({0, 0});
    runner->PointerDown(0, s.x, s.y);
    runner->Step();
    runner->PointerMove(0, s.x + 20, s.y);
    runner->Step();
    rec.takeDrag = true;
    runner->PointerMove(0, s.x + 30, s.y);
    runner->Step();
    runner->PointerMove(0, s.x + 40, s.y);
    runner->Step();
    runner->PointerUp(0, s.x + 40, s.y);
    runner->Step();
    // The move to 20 was declined and left no entry; the moves to 30 and 40 are the two drags.
    // Declining once therefore does not end the gesture for the handler.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"down 0", "drag", "drag", "up", "click", "end drag"}));
}
