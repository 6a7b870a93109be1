// The leaderboard view with no server: the session's sign-in and score rules still hold, the view
// says it is offline and shows the player's own best. Also writes the view's picture when asked.

#include <gtest/gtest.h>

#include <cstdlib>

#include "SessionWorld.h"
#include "analytics/FBAppEvent.h"
#include "board/GameArt.h"
#include "board/GamePopups.h"
#include "economy/PopupSettings.h"
#include "engine/InputField.h"
#include "engine/ScrollView.h"
#include "engine/Text.h"
#include "engine/art/ArtLoader.h"
#include "platform/GameServicesDesktop.h"
#include "progression/PopupLeaderboard.h"
#include "progression/PopupSignIn.h"
#include "shell/PopupLoading.h"
#include "shell/UIManager.h"
#include "shell/UiBuild.h"
#include "tables/Settings.h"

namespace {

// Runs the leaderboard in a session world whose settings say offline. Signing in calls back into
// the game, which opens the view with the name popup over it, and the tests reach whichever popup
// is current through one typed lookup. The settings and the event log are shared by the whole
// process, so they are set up before the world is built, and the settings are emptied again after
// it is gone. Rows cannot come from a server here, so the contrast test hands the view a page of
// its own.
class LeaderboardView : public ::testing::Test {
protected:
    void SetUp() override {
        tables::Settings s;
        s.Set("leaderboard_id", "main");
        s.Set("offline", "1");
        tables::Settings::Install(s);
        FBAppEvent::Reset();
        w = std::make_unique<SessionWorld>(tmp.path);
        Plover::PopupManager::Instance().m_PopupList.AddPopup(PopupType::PopupLoading, &PopupLoading::Build);
        // The marks are zero-based indexes of the last completed level: 9 means 10 levels and 4
        // means 5, which gives the 15 expected in the own score line.
        w->game->packLastCompletedLevel = {{"1", 9}, {"2", 4}};  // 15 completed levels
    }
    void TearDown() override {
        w.reset();
        tables::Settings::Install(tables::Settings());
    }
    template <class T>
    [[nodiscard]] T* Top() const {
        // Gives null both when no popup is open and when the current one is of another type, so a
        // null check on the result also proves which popup is on top.
        return dynamic_cast<T*>(Plover::PopupManager::Instance().CurrentPopup.Get());
    }
    [[nodiscard]] bool LoadingShown() const { return UIManager::Instance().popupLoading.Get() != nullptr; }

    TempFolder tmp;
    std::unique_ptr<SessionWorld> w;
};

TEST_F(LeaderboardView, OfflineSignInRunsTheCallbackOnceAndTheViewShowsTheOwnBest) {
    int callbacks = 0;
    // Put up before the sign-in, so that the later check sees the login take it down.
    UIManager::Instance().ShowLoading();
    w->game->OnLogin([&] {
        ++callbacks;
        w->game->OnShowLeaderBoard();
    });
    w->runner->Step(3);
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(LoadingShown());
    EXPECT_TRUE(w->game->gameServices.signedIn);
    EXPECT_EQ(FBAppEvent::SentEvents().back().param, "Completed");  // kept on the device

    // Signed in already: no second sign-in and no second callback.
    w->game->OnLogin([&] { ++callbacks; });
    EXPECT_EQ(callbacks, 1);

    // The name popup comes once, over the view; closing it keeps the generated name.
    PopupSignIn* ask = Top<PopupSignIn>();
    ASSERT_NE(ask, nullptr);
    // Read before the popup closes, to compare with the name the view shows afterwards.
    const std::string name = ask->field.Get()->GetText();
    ask->OnEventClose();
    w->runner->Step(2);
    PopupLeaderboard* view = Top<PopupLeaderboard>();
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->statusText.Get()->GetText().find("Offline"), std::string::npos);
    EXPECT_EQ(view->rowsShown, 0);
    EXPECT_EQ(view->ownText.Get()->GetText(), "Your score   " + name + "   15");

    // The best survives a restart; the name is not asked again.
    view->OnEventClose();
    w->Restart();
    // A restart does not pass through SetUp, so the loading popup is registered again. The
    // completed levels are not set again, so the 15 below has to come from stored data.
    Plover::PopupManager::Instance().m_PopupList.AddPopup(PopupType::PopupLoading, &PopupLoading::Build);
    w->game->OnLogin([&] { w->game->OnShowLeaderBoard(); });
    w->runner->Step(3);
    // Looked up afresh, as the old pointer belongs to the world before the restart. Finding the
    // view on top, with no name popup over it, shows that the name was not asked again.
    view = Top<PopupLeaderboard>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ownText.Get()->GetText(), "Your score   " + name + "   15");
}

TEST_F(LeaderboardView, NamePopupRefusesABadNameAndKeepsAGoodOne) {
    w->game->OnLogin([&] { w->game->OnShowLeaderBoard(); });
    w->runner->Step(3);
    PopupSignIn* ask = Top<PopupSignIn>();
    ASSERT_NE(ask, nullptr);
    auto* layer = w->game->gameServices.Layer();
    ASSERT_NE(layer, nullptr);
    const std::string before = layer->DisplayName();
    ask->field.Get()->SetText("x;");
    ask->OnEventOK();
    // A refused name leaves the same popup open with a message, so the next try can go on using
    // this pointer.
    EXPECT_EQ(Top<PopupSignIn>(), ask);
    EXPECT_FALSE(ask->problemText.Get()->GetText().empty());
    EXPECT_EQ(layer->DisplayName(), before);
    ask->field.Get()->SetText("Tess Ara");
    ask->OnEventOK();
    w->runner->Step(2);
    EXPECT_EQ(layer->DisplayName(), "Tess Ara");
    PopupLeaderboard* view = Top<PopupLeaderboard>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ownText.Get()->GetText(), "Your score   Tess Ara   15");
}

TEST_F(LeaderboardView, RowsReadAgainstTheirBackgrounds) {
    const char* shots = std::getenv("TESSARA_SCREENSHOT_DIR");
    if (shots) {
        // The picture gets the drawn art and the game's backdrop.
        engine::art::LoadInto(*w->app, GameArt::Request());
        engine::Node& root = *w->app->GetWorld().FindRoot("FirstLoad");
        UiBuild::FullScreen(root, "Backdrop", UiBuild::BACKGROUND).SetAsFirstSibling();
    }
    w->game->OnLogin([&] { w->game->OnShowLeaderBoard(); });
    w->runner->Step(3);
    // Closed only if it is there, since this test is about the rows and not about the name.
    if (auto* ask = Top<PopupSignIn>()) ask->OnEventClose();
    w->runner->Step(2);
    PopupLeaderboard* view = Top<PopupLeaderboard>();
    ASSERT_NE(view, nullptr);
    platform::LeaderboardPage page;
    page.online = true;
    page.period = "all";
    const char* names[] = {"Bo Lin", "Brave Otter 42", "Tess Ara", "Cyd_2.0", "Quiet Heron 17", "Mia", "Keen Lynx 88"};
    const long scores[] = {212, 187, 150, 96, 60, 31, 8};
    // Ranks count from 1, so index 2 becomes rank 3 with 150 points, the same entry as the
    // player's own line below.
    for (int i = 0; i < 7; ++i) page.lines.push_back({i + 1, names[i], scores[i]});
    page.own = platform::LeaderboardLine{3, "Tess Ara", 150};
    view->ShowPage(page);
    w->runner->Step(30);
    // Stops here on a wrong count, because with no rows the loop below would check nothing and
    // still pass.
    ASSERT_EQ(view->rowsShown, 7);
    engine::Node& content = view->list.Get()->Content();
    for (std::size_t i = 0; i < content.ChildCount(); ++i) {
        engine::Node& row = content.Child(i);
        const engine::Color back = row.GetComponent<engine::Image>()->GetColor();
        for (const char* cell : {"Rank", "Name", "Score"}) {
            const engine::Color ink = row.Find(cell)->GetComponent<engine::Text>()->GetColor();
            // EXPECT lets the loop go on, so one run reports each cell that is too faint, with its
            // row and name.
            EXPECT_GE(UiBuild::ContrastRatio(ink, back), 4.5f) << "row " << i << " " << cell;
        }
    }
    if (shots) w->runner->Screenshot(std::filesystem::path(shots) / "screen-leaderboard.png");
}

// The name is also editable from the settings popup.
TEST_F(LeaderboardView, TheSettingsPopupOpensTheNameField) {
    PopupSettings::Register(Plover::PopupManager::Instance());
    // The empty callback signs in without opening the leaderboard, so the name popup found at the
    // end comes from the tap.
    w->game->OnLogin([] {});
    w->runner->Step(3);
    ASSERT_TRUE(w->game->gameServices.signedIn);
    Plover::PopupManager::Instance().Show(GamePopup::PopupSettings, {}, {});
    w->runner->Step(2);
    auto* settings = Top<PopupSettings>();
    ASSERT_NE(settings, nullptr);
    engine::Node* button = settings->GetNode().Find("Card/ButtonName");
    ASSERT_NE(button, nullptr);
    // A tap at the button's place on screen tests that it can be reached there, which calling its
    // handler would not.
    const engine::Vec2 p = w->runner->ScreenPointOf(*button);
    w->runner->Tap(p.x, p.y);
    w->runner->Step(2);
    EXPECT_NE(Top<PopupSignIn>(), nullptr);
}

}  // namespace
