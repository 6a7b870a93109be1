/*
 * Tests moving between screens by Show, Back, BackTo and Home, by the game's hooks and by the back
 * key. The fixture registers four screens and records each announced screen, but leaves Init to
 * the tests, so that they can set hooks or transitions first. The back stack holds the screens to
 * return to and leaves out the current one, while the history also keeps screens already left by
 * Back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellFixture.h"
#include "engine/VisibilityGroup.h"
#include "engine/World.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"

namespace {

class CountingScreen : public Screen {
public:
    // Counts the show steps, so a Show of the screen already current can be seen to do nothing.
    int showing = 0;
    int hiding = 0;
    void OnShowing() override { ++showing; }
    void OnHiding() override { ++hiding; }
};

// Four screens, a navigator whose game hooks are plain flags, and a bus that records "ScreenShow"
// and "LevelExit".
class NavigationTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        engine::Node& services = Root("Services");
        bus = &services.AddComponent<GameEventManager>();
        nav = &services.AddComponent<ScreenManager>();
        engine::Node& screensRoot = Root("Screens");
        for (const char* id : {"main", "bundle", "pack_levels", "game"}) {
            engine::Node& n = screensRoot.CreateChild(id);
            n.Stretch();
            auto& s = n.AddComponent<CountingScreen>();
            // The id is set before AddScreen, so the navigator receives a screen that already has
            // its name.
            s.id = id;
            nav->AddScreen(s);
        }
        nav->hooks.quit = [this] { ++quits; };
        bus->RegisterEventHandler(ScreenManager::SCREEN_SHOW,
                                  EventHandler::Of(this, "rec", [this](auto&, const EventData& d) {
                                      shown.push_back(d[0].Get<std::string>());
                                  }));
        // Takes the bus past its first frame. Later screen events then reach the shown list inside
        // the call that sends them, and tests can compare it without another frame.
        Frame();
    }
    // The result is dereferenced unchecked, so pass one of the four ids from SetUp. The cast holds
    // because every screen added there is a CountingScreen.
    CountingScreen& ScreenOf(const std::string& id) {
        return *static_cast<CountingScreen*>(nav->GetScreenById(id));
    }
    float AlphaOf(const std::string& id) { return ScreenOf(id).Group().Alpha(); }
    // The key only waits in the input queue until a frame runs, so each press brings its own
    // frame.
    void PressBack() {
        app->GetWorld().QueueInput({engine::InputEvent::Type::KeyDown, -1, {}, {}, engine::Key::Back, {}});
        Frame();
    }

    GameEventManager* bus = nullptr;
    ScreenManager* nav = nullptr;
    int quits = 0;
    std::vector<std::string> shown;
};

TEST_F(NavigationTest, InitHidesAllAndShowsHomeThenShowBackAndHistoryFollowTheStack) {
    EXPECT_EQ(nav->CurrentScreenId(), "");
    nav->Init();
    EXPECT_EQ(nav->CurrentScreenId(), "main");
    EXPECT_FLOAT_EQ(AlphaOf("main"), 1.0f);
    EXPECT_FLOAT_EQ(AlphaOf("game"), 0.0f);
    EXPECT_TRUE(nav->BackStack().empty());

    nav->Show("bundle");
    nav->Show("pack_levels");
    nav->Show("pack_levels");  // already current: nothing
    nav->Show("nowhere");      // unknown: nothing
    // Each Show pushes the screen it leaves: main, then bundle. The two ignored calls push nothing
    // and announce nothing.
    EXPECT_EQ(nav->BackStack(), (std::vector<std::string>{"main", "bundle"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"main", "bundle", "pack_levels"}));
    EXPECT_EQ(ScreenOf("pack_levels").showing, 1);

    nav->Back();
    EXPECT_EQ(nav->CurrentScreenId(), "bundle");
    EXPECT_EQ(nav->BackStack(), std::vector<std::string>{"main"});
    // Back takes bundle off the stack but adds nothing to the history and removes nothing from it.
    EXPECT_EQ(nav->History(), (std::vector<std::string>{"main", "bundle", "pack_levels"}));

    nav->Show("game");
    nav->Back();
    EXPECT_EQ(nav->CurrentScreenId(), "bundle");

    nav->Home();
    EXPECT_EQ(nav->CurrentScreenId(), "main");
    EXPECT_TRUE(nav->BackStack().empty());
    nav->Back();  // empty stack: nothing
    EXPECT_EQ(nav->CurrentScreenId(), "main");
}

TEST_F(NavigationTest, BackToWalksTheStackOrGoesHome) {
    nav->Init();
    nav->Show("bundle");
    nav->Show("pack_levels");
    nav->Show("game");
    // The stack is main, bundle, pack_levels at this point. Everything from bundle upwards comes
    // off it, which leaves main.
    nav->BackTo("bundle");
    EXPECT_EQ(nav->CurrentScreenId(), "bundle");
    EXPECT_EQ(nav->BackStack(), std::vector<std::string>{"main"});

    nav->Show("pack_levels");
    // The whole stack is searched in vain, so the result is the same as Home: main is current and
    // the stack is empty.
    nav->BackTo("shop");  // not on the stack
    EXPECT_EQ(nav->CurrentScreenId(), "main");
    EXPECT_TRUE(nav->BackStack().empty());
}

// The game's rules come through two hooks: where a request leads, and where Back leads from the
// screen being left (the game's own first-run flow is tested with the game).
TEST_F(NavigationTest, TheGameRoutesRequestsAndBackThroughItsHooks) {
    std::vector<std::string> left;
    // An empty answer refuses the request, and any other answer replaces it. From main each
    // request except pack_levels leads to game, so Show("bundle") below opens game.
    nav->hooks.routeShow = [this](const std::string& requested) -> std::string {
        if (requested == "pack_levels") return {};  // refused
        return nav->CurrentScreenId() == "main" ? "game" : requested;
    };
    // For game the route names the screen to open, bundle, and the one left on the stack, main. An
    // empty route leaves Back to the normal stack.
    nav->hooks.leaveByBack = [&left](const std::string& leaving) -> BackRoute {
        left.push_back(leaving);
        return leaving == "game" ? BackRoute{"bundle", "main"} : BackRoute{};
    };
    nav->Init();
    nav->Show("bundle");
    EXPECT_EQ(nav->CurrentScreenId(), "game");
    nav->Show("pack_levels");
    EXPECT_EQ(nav->CurrentScreenId(), "game");

    // The stack holds only main here, so without the hook this would go straight to main.
    nav->Back();
    EXPECT_EQ(nav->CurrentScreenId(), "bundle");
    EXPECT_EQ(nav->BackStack(), std::vector<std::string>{"main"});
    // The hook is asked about bundle as well, but its empty route lets the stack decide.
    nav->Back();
    EXPECT_EQ(nav->CurrentScreenId(), "main");
    EXPECT_EQ(left, (std::vector<std::string>{"game", "bundle"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"main", "game", "bundle", "main"}));
}

TEST_F(NavigationTest, BackKeyClosesPopupsFirstThenGoesBackThenQuits) {
    nav->Init();
    auto& popups = Plover::PopupManager::Instance();
    popups.m_PopupList.AddPopup(PopupType::PopupCommonInfo, [](engine::Node& parent) -> engine::Node& {
        engine::Node& n = parent.CreateChild("info");
        n.AddComponent<Popup>();
        return n;
    });
    // Puts main on the stack, so the test can tell a key press that closes a popup from one that
    // goes back.
    nav->Show("bundle");
    Popup* p = popups.Show(PopupType::PopupCommonInfo);
    ASSERT_NE(p, nullptr);
    p->DisableBackKey = true;
    PressBack();
    EXPECT_TRUE(popups.IsOpenPopupNow());  // that popup ignores the key
    p->DisableBackKey = false;
    PressBack();
    EXPECT_FALSE(popups.IsOpenPopupNow());
    EXPECT_EQ(nav->CurrentScreenId(), "bundle");
    // No popup is open any more, so the key goes back to main. With the stack then empty, the
    // press after it calls the quit hook.
    PressBack();
    EXPECT_EQ(nav->CurrentScreenId(), "main");
    EXPECT_EQ(quits, 0);
    PressBack();
    EXPECT_EQ(quits, 1);
}

TEST_F(NavigationTest, SwipeTransitionSlidesByTheScreenWidth) {
    auto& bundle = ScreenOf("bundle");
    bundle.showTransition.animate = true;
    bundle.showTransition.animationType = TransitionInfo::AnimationType::Swipe;
    bundle.showTransition.animationDuration = 0.2f;
    bool ran = false;
    bundle.showTransition.onTransition.push_back([&] { ran = true; });
    nav->Init();
    nav->Show("bundle");
    EXPECT_TRUE(ran);
    // Checked before any frame has run: the screen starts one full width to the right of its
    // place.
    EXPECT_FLOAT_EQ(bundle.GetNode().AnchoredPosition().x, bundle.GetNode().Size().x);
    // Thirty frames are enough for the 0.2 second slide to end, with the screen at x = 0.
    Frame(30);
    EXPECT_NEAR(bundle.GetNode().AnchoredPosition().x, 0.0f, 0.01f);
    EXPECT_FLOAT_EQ(AlphaOf("bundle"), 1.0f);
}

}  // namespace
