/*
 * Checks the canvas mapping and the node tree: placement by anchor and pivot, reparenting, sibling
 * order and the life of a behaviour. Geometry is compared with a small tolerance, since scaling
 * and rotation go through floating point. The lifecycle test drives frames with the runner and
 * reads a log kept outside the behaviour, because the behaviour itself is gone by the end.
 */
#include "EngineFixture.h"
#include "engine/Behaviour.h"
#include "engine/Canvas.h"
#include "engine/Node.h"

using namespace engine;

namespace {

class Lifecycle : public Behaviour {
public:
    explicit Lifecycle(std::vector<std::string>* l) : log(l) {}
    // Owned by the test, so the "destroy" entry can still be read after the behaviour has been
    // deleted.
    std::vector<std::string>* log;
    void Awake() override { log->push_back("awake"); }
    void OnEnable() override { log->push_back("enable"); }
    void Start() override { log->push_back("start"); }
    void Update() override { ++updates; }
    void OnDisable() override { log->push_back("disable"); }
    void OnDestroy() override { log->push_back("destroy"); }
    int updates = 0;
};

void ExpectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
}

}  // namespace

TEST(CanvasTest, LetterboxesTheReferenceCanvas) {
    struct Case {
        int w, h;
        float scale, offX, offY;
    } cases[] = {
        {450, 800, 0.625f, 0, 0},  // same shape: no bars
        {720, 1280, 1.0f, 0, 0},
        {900, 800, 0.625f, 225, 0},   // wide: bars left and right
        {450, 1000, 0.625f, 0, 100},  // tall: bars above and below
    };
    // The scale is the smaller of w/720 and h/1280, and the rest is split into two equal bars. For
    // 900 x 800 that is min(1.25, 0.625) = 0.625; the canvas is 450 wide, leaving (900 - 450) / 2
    // = 225 on each side.
    for (const auto& c : cases) {
        Canvas canvas(c.w, c.h);
        EXPECT_FLOAT_EQ(canvas.Scale(), c.scale) << c.w << "x" << c.h;
        ExpectNear(canvas.Offset(), {c.offX, c.offY});
        // The canvas centre is the window centre; canvas y points up.
        ExpectNear(canvas.CanvasToScreen({0, 0}), {c.w / 2.0f, c.h / 2.0f});
        // The canvas's top-left corner lands exactly where the bars end.
        ExpectNear(canvas.CanvasToScreen({-360, 640}), {c.offX, c.offY});
        ExpectNear(canvas.ScreenToCanvas(canvas.CanvasToScreen({123, -456})), {123, -456});
    }
}

class NodeTest : public EngineFixture {};

TEST_F(NodeTest, AnchorsPivotAndWorldPoints) {
    Node& panel = world().CreateRoot("panel");
    panel.SetSize({400, 200});
    panel.SetAnchoredPosition({100, 50});
    Node& corner = panel.CreateChild("corner");
    corner.SetAnchor({1, 1});  // top-right of the panel
    corner.SetPivot({1, 1});
    corner.SetSize({20, 20});
    // The panel's top-right is (200, 100) from its centre at (100, 50). The corner's own pivot is
    // its top-right too, so its position is that very point.
    ExpectNear(corner.Position(), {300, 150});
    Node& fill = panel.CreateChild("fill");
    fill.Stretch();
    fill.SetSizeDelta({-20, -20});
    // When stretched, the size is the parent's plus the delta: 400 - 20 and 200 - 20.
    ExpectNear(fill.Size(), {380, 180});
    panel.SetLocalScale(2.0f);
    panel.SetRotation(90);
    // (200, 100) from the panel's pivot, scaled by 2 and turned a quarter counter-clockwise.
    ExpectNear(corner.Position(), Vec2{100, 50} + Vec2{-200, 400});
    // The way back undoes move, turn and scale, giving the offset from the pivot in the panel's
    // own units.
    ExpectNear(panel.WorldToLocal(corner.Position()), {200, 100});
}

TEST_F(NodeTest, SetParentKeepsTheWorldPlace) {
    Node& a = world().CreateRoot("a");
    a.SetAnchoredPosition({100, 100});
    a.SetLocalScale(2.0f);
    a.SetRotation(30);
    Node& b = world().CreateRoot("b");
    b.SetAnchoredPosition({-50, 20});
    b.SetLocalScale(0.5f);
    Node& piece = a.CreateChild("piece");
    piece.SetAnchoredPosition({10, 5});
    Vec2 before = piece.Position();
    float rotBefore = piece.WorldRotation();
    Vec2 scaleBefore = piece.LossyScale();

    // To keep a world scale of 2 under b, whose scale is 0.5, the local scale has to become 4; the
    // local rotation becomes 30, as b is not turned.
    piece.SetParent(&b, true);
    EXPECT_EQ(piece.Parent(), &b);
    ExpectNear(piece.Position(), before);
    EXPECT_NEAR(piece.WorldRotation(), rotBefore, 1e-3f);
    ExpectNear(piece.LossyScale(), scaleBefore);

    piece.SetParent(&a, false);  // local values kept instead
    EXPECT_EQ(a.ChildCount(), 1u);
    EXPECT_EQ(b.ChildCount(), 0u);
    // The local values worked out for b now apply under a, so the piece lands elsewhere.
    EXPECT_NE(piece.Position(), before);
    piece.SetParent(&piece, true);  // refused: a node cannot hold itself
    EXPECT_EQ(piece.Parent(), &a);
}

TEST_F(NodeTest, SiblingOrder) {
    Node& p = world().CreateRoot("p");
    Node& x = p.CreateChild("x");
    Node& y = p.CreateChild("y");
    Node& z = p.CreateChild("z");
    // The order goes from x, y, z to z, x, y here, then z, y, x, and finally y, z, x.
    z.SetAsFirstSibling();
    EXPECT_EQ(&p.Child(0), &z);
    x.SetAsLastSibling();
    EXPECT_EQ(&p.Child(2), &x);
    y.SetSiblingIndex(0);
    EXPECT_EQ(y.SiblingIndex(), 0);
    EXPECT_EQ(p.Find("z"), &z);
}

TEST_F(NodeTest, LifecycleAndDeferredDestroyWithWeakHandles) {
    std::vector<std::string> log;
    Node& root = world().CreateRoot("root");
    Node& child = root.CreateChild("child");
    auto& b = child.AddComponent<Lifecycle>(&log);
    // Both calls happen inside AddComponent, before any frame; start waits for the first step.
    EXPECT_EQ(log, (std::vector<std::string>{"awake", "enable"}));
    log.clear();
    runner->Step(2);
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    // The first step runs both start and an update, so two steps give two updates.
    EXPECT_EQ(b.updates, 2);

    root.SetActive(false);
    runner->Step(1);
    EXPECT_EQ(b.updates, 2);
    root.SetActive(true);
    EXPECT_EQ(log.back(), "enable");

    // child and b are dangling references once the frame after Destroy has ended; from then on
    // only the weak handles may be asked.
    Weak<Node> weakChild(child);
    Weak<Lifecycle> weakB(b);
    child.Destroy();
    // Deferred: still there until the frame ends, but inactive.
    EXPECT_TRUE(weakChild.Alive());
    EXPECT_TRUE(child.IsDestroying());
    EXPECT_FALSE(child.ActiveInHierarchy());
    runner->Step(1);
    EXPECT_FALSE(weakChild.Alive());
    EXPECT_FALSE(weakB.Alive());
    EXPECT_EQ(weakChild.Get(), nullptr);
    EXPECT_EQ(root.ChildCount(), 0u);
    // Reactivating brought "enable" but no second "start". Destroying disables the behaviour
    // before "destroy" is logged.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "disable", "enable", "disable", "destroy"}));
}
