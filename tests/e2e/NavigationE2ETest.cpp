#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "HeadlessGame.h"
#include "TempFolder.h"
#include "app/CommandLine.h"
#include "app/Game.h"
#include "engine/headless/HeadlessRunner.h"
#include "progression/GameManager.h"
#include "progression/LevelListItem.h"
#include "progression/PackListItem.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"

namespace {

// Starts the program headless on a fresh data folder, the way a new player meets it, and walks
// through it with taps at the points where the buttons are drawn and with the back key.
class NavigationE2E : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
    }
    void TearDown() override {
        runner.reset();
        app.reset();
    }
    void Start() {
        runner.reset();
        app.reset();
        auto o = HeadlessGame(data);
        o.offline = true;
        app = Game::CreateApp(o);
        runner = std::make_unique<engine::HeadlessRunner>(*app);
        ASSERT_TRUE(runner->StepUntil([] { return Current() == "main"; }, 600));
        runner->Step(60);  // the loading screen has faded and the side buttons are in
    }
    static std::string Current() {
        auto* screens = ScreenManager::Instance();
        return screens ? screens->CurrentScreenId() : std::string();
    }
    void Tap(const std::string& path) {
        engine::Node* node = ScreenManager::Instance()->CurrentScreen()->GetNode().Find(path);
        ASSERT_NE(node, nullptr) << path;
        TapNode(*node);
    }
    // Taps the first item of this kind that the current screen shows.
    template <typename Item>
    void TapFirst() {
        auto* item = ScreenManager::Instance()->CurrentScreen()->GetNode().GetComponentInChildren<Item>();
        ASSERT_NE(item, nullptr);
        TapNode(item->GetNode());
    }
    void TapNode(engine::Node& node) {
        const auto p = runner->ScreenPointOf(node);
        runner->Tap(p.x, p.y);
        runner->Step(40);
    }
    void PressBack() {
        runner->Back();
        runner->Step(40);
    }

    TempFolder tmp;
    const std::filesystem::path data = tmp.path / "data";  // a new player's: not made yet
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
};

TEST_F(NavigationE2E, ANewPlayerIsTakenIntoTheFirstLevelAndBacksOutThroughTheBundleList) {
    Tap("ButtonPlay");
    ASSERT_EQ(Current(), "game");
    GameManager* game = GameManager::Instance();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->ActivePackInfo, nullptr);
    EXPECT_EQ(game->ActivePackInfo->packId, "1");
    ASSERT_NE(game->ActiveLevelData, nullptr);
    EXPECT_EQ(game->ActiveLevelData->LevelIndex(), 0);

    // The first exit from the board lands on the bundle list, with the home screen behind it.
    PressBack();
    EXPECT_EQ(Current(), "bundle");
    PressBack();
    EXPECT_EQ(Current(), "main");
    EXPECT_FALSE(app->QuitRequested());
    PressBack();  // on the home screen the back key offers the exit popup
    EXPECT_FALSE(app->QuitRequested());
    EXPECT_TRUE(Plover::PopupManager::Instance().IsOpenPopupNow());
    PressBack();  // back again keeps the player
    EXPECT_FALSE(Plover::PopupManager::Instance().IsOpenPopupNow());
    EXPECT_FALSE(app->QuitRequested());
    PressBack();
    engine::Node* exit = Plover::PopupManager::Instance().CurrentPopup->GetNode().Find("Card/ButtonOK");
    ASSERT_NE(exit, nullptr);
    TapNode(*exit);  // Exit leaves the app
    EXPECT_TRUE(app->QuitRequested());
}

TEST_F(NavigationE2E, AReturningPlayerGoesFromHomeThroughBundlesAndPacksToALevel) {
    Tap("ButtonPlay");
    ASSERT_EQ(Current(), "game");
    PressBack();
    ASSERT_EQ(Current(), "bundle");

    // A second run of the program on the same data folder is no first run any more.
    Start();
    Tap("ButtonPlay");
    ASSERT_EQ(Current(), "bundle");
    TapFirst<PackListItem>();
    ASSERT_EQ(Current(), "pack_levels");
    TapFirst<LevelListItem>();
    ASSERT_EQ(Current(), "game");
    PressBack();
    EXPECT_EQ(Current(), "pack_levels");
    PressBack();
    EXPECT_EQ(Current(), "bundle");
    PressBack();
    EXPECT_EQ(Current(), "main");
}

}  // namespace
