#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "engine/Text.h"
#include "engine/headless/HeadlessRunner.h"
#include "shell/PopupCommon.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"

namespace {

// Starts the program headless, walks from the home screen through every page by tapping the
// buttons a player sees, opens and dismisses the info popup, and comes home with the back key.
class NavigationE2E : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        data = std::filesystem::temp_directory_path() /
               ("tessara_e2e_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(data);
        CommandLine::Options o;
        o.headless = true;
        o.fast = true;
        o.dataDir = data;
        app = Game::CreateApp(o);
        runner = std::make_unique<engine::HeadlessRunner>(*app);
        ASSERT_TRUE(runner->StepUntil([this] { return Current() == "main"; }, 60));
        runner->Step(30);  // the start-up change and the first fade are over
    }
    void TearDown() override {
        runner.reset();
        app.reset();
        std::filesystem::remove_all(data);
    }
    static std::string Current() {
        auto* screens = ScreenManager::Instance();
        return screens ? screens->CurrentScreenId() : std::string();
    }
    // Taps the named button of the current screen where it is drawn.
    void TapOnScreen(const std::string& button) {
        engine::Node* node = ScreenManager::Instance()->CurrentScreen()->GetNode().Find(button);
        ASSERT_NE(node, nullptr) << button;
        const auto p = runner->ScreenPointOf(*node);
        runner->Tap(p.x, p.y);
        runner->Step(20);
    }
    void PressBack() {
        runner->Back();
        runner->Step(20);
    }

    std::filesystem::path data;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
};

TEST_F(NavigationE2E, TapsThroughThePagesAndBacksOutWithTheBackKey) {
    app->GetAudio().ClearPlayedLog();
    TapOnScreen("Panel/ButtonNext");
    EXPECT_EQ(Current(), "bundle");
    ASSERT_FALSE(app->GetAudio().PlayedLog().empty());
    EXPECT_EQ(app->GetAudio().PlayedLog().back(), "btn-click");
    TapOnScreen("Panel/ButtonNext");
    EXPECT_EQ(Current(), "pack_levels");
    TapOnScreen("Panel/ButtonNext");
    EXPECT_EQ(Current(), "game");

    // A popup over the game page takes the back key first.
    TapOnScreen("Panel/ButtonInfo");
    auto& popups = Plover::PopupManager::Instance();
    ASSERT_TRUE(popups.IsOpenPopupNow());
    auto* info = dynamic_cast<PopupCommonInfo*>(popups.CurrentPopup.Get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->TextTitle->GetText(), "Game");
    // While it is open a tap on the page's back button lands on the dark layer: it closes the
    // popup and the page stays.
    TapOnScreen("ButtonBack");
    EXPECT_FALSE(popups.IsOpenPopupNow());
    EXPECT_EQ(Current(), "game");
    TapOnScreen("Panel/ButtonInfo");
    ASSERT_TRUE(popups.IsOpenPopupNow());
    PressBack();
    EXPECT_FALSE(popups.IsOpenPopupNow());
    EXPECT_EQ(Current(), "game");

    // The on-screen back button, then the back key, all the way home.
    TapOnScreen("ButtonBack");
    EXPECT_EQ(Current(), "pack_levels");
    PressBack();
    EXPECT_EQ(Current(), "bundle");
    PressBack();
    EXPECT_EQ(Current(), "main");
    EXPECT_FALSE(app->QuitRequested());
    PressBack();  // on the home screen the back key leaves the app
    EXPECT_TRUE(app->QuitRequested());
}

TEST_F(NavigationE2E, TheInfoPopupClosesFromItsOwnButtonAndFromTheBlocker) {
    TapOnScreen("Panel/ButtonInfo");
    auto& popups = Plover::PopupManager::Instance();
    ASSERT_TRUE(popups.IsOpenPopupNow());
    engine::Node* ok = popups.CurrentPopup->GetNode().Find("Card/ButtonOK");
    ASSERT_NE(ok, nullptr);
    const auto p = runner->ScreenPointOf(*ok);
    runner->Tap(p.x, p.y);
    runner->Step(5);
    EXPECT_FALSE(popups.IsOpenPopupNow());

    TapOnScreen("Panel/ButtonInfo");
    ASSERT_TRUE(popups.IsOpenPopupNow());
    runner->Tap(20, 20);  // the dark layer outside the card
    runner->Step(5);
    EXPECT_FALSE(popups.IsOpenPopupNow());
    EXPECT_EQ(Current(), "main");
}

}  // namespace
