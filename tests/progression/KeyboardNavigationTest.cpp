// The real menus by keyboard: from the home screen to a level and back with the arrows, Tab,
// Enter and Escape only; the focus never lands on a button out of the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "HeadlessApp.h"
#include "MenuScene.h"
#include "TempFolder.h"
#include "board/GameArt.h"
#include "board/GameScreen.h"
#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Input.h"
#include "engine/World.h"
#include "engine/art/ArtLoader.h"
#include "engine/headless/HeadlessRunner.h"
#include "progression/GameManager.h"
#include "progression/GameScreenWiring.h"
#include "progression/PackInfo.h"
#include "progression/SessionServices.h"
#include "shell/CurrencyManager.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/SaveManager.h"
#include "shell/ScreenManager.h"
#include "shell/UiBuild.h"

namespace {

// Walks the real menus with key events alone, from the home screen through the bundle and pack
// screens into a level and back again. The fixture builds a headless app on a temporary folder
// with one bundle of two packs. Each press goes through the world's input queue and is followed by
// enough steps for the next check, while the focus is read back from the popup manager. Tabbing to
// a button also checks that the stops on the way lie in the window.
class KeyboardNavigation : public ::testing::Test {
protected:
    void SetUp() override {
        app = HeadlessApp(dir, 3);
        runner = std::make_unique<engine::HeadlessRunner>(*app);
        engine::art::LoadInto(*app, GameArt::Request());
        const MenuServices menu = InstallMenuServices(*app);
        screens = &menu.screens;
        game = &menu.game;
        std::vector<std::unique_ptr<PackInfo>> packs;
        for (const char* id : {"1", "2"}) packs.push_back(SixtyLevelPack(id));
        game->bundleInfos.emplace_back("BUNDLE_NAME_1", std::move(packs), 1);
        engine::Node& screensRoot = UiBuild::FullScreen(menu.scene, "Screens", UiBuild::BACKGROUND);
        GameScreen& gameScreen = GameScreenWiring::Build(screensRoot);
        OpenMenus(*runner, menu, screensRoot, gameScreen, /*firstRun=*/false);
    }
    void TearDown() override {
        // The runner was built on a reference to the app, so it goes first.
        runner.reset();
        app.reset();
    }
    void Key(engine::Key key) {
        app->GetWorld().QueueInput(engine::InputEvent::KeyDown(key));
        runner->Step(40);
    }
    // Tabs to the first button whose label (or name) holds the text, checking every stop is in
    // the window; answers whether it was found.
    bool TabTo(const std::string& text) {
        // The limit ends the search when no button matches, since Tab wraps round and would go on
        // for ever. The look comes before the Tab, so a button that already has the focus counts
        // as found.
        for (int i = 0; i < 40; ++i) {
            engine::Button* b = Plover::PopupManager::Instance().FocusedButton();
            if (b) {
                const engine::Vec2 at = runner->ScreenPointOf(b->GetNode());
                // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function
                // that returns a value.
                EXPECT_TRUE(at.x >= 0 && at.y >= 0 && at.x <= runner->Width() && at.y <= runner->Height());
                const engine::Text* label = UiBuild::ButtonLabel(*b);
                const std::string shown = label ? label->GetText() : std::string();
                if (shown.find(text) != std::string::npos ||
                    b->GetNode().Name().find(text) != std::string::npos)
                    return true;
            }
            Key(engine::Key::Tab);
        }
        return false;
    }

    // Declared first and so destroyed last: the folder outlives the app, and dir below can copy
    // its path.
    TempFolder tmp;
    const std::filesystem::path dir = tmp.path;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
    // Both point at objects the menu services handed out in SetUp; the fixture does not own them.
    ScreenManager* screens = nullptr;
    GameManager* game = nullptr;
};

TEST_F(KeyboardNavigation, FromHomeToALevelAndBackByKeysAlone) {
    ASSERT_EQ(screens->CurrentScreenId(), "main");
    Key(engine::Key::Down);
    ASSERT_NE(Plover::PopupManager::Instance().FocusedButton(), nullptr);
    ASSERT_TRUE(TabTo("ButtonPlay"));
    Key(engine::Key::Enter);
    ASSERT_EQ(screens->CurrentScreenId(), "bundle");
    Key(engine::Key::Down);
    ASSERT_TRUE(TabTo("Card"));  // the first pack
    Key(engine::Key::Enter);
    ASSERT_EQ(screens->CurrentScreenId(), "pack_levels");
    Key(engine::Key::Down);
    ASSERT_TRUE(TabTo("Face"));  // the first level
    Key(engine::Key::Enter);
    ASSERT_EQ(screens->CurrentScreenId(), "game");
    // The screen id alone would not show that a level was really loaded.
    EXPECT_TRUE(game->ActiveLevelData);
    // Escape walks back the way it came.
    Key(engine::Key::Back);
    EXPECT_EQ(screens->CurrentScreenId(), "pack_levels");
    Key(engine::Key::Back);
    EXPECT_EQ(screens->CurrentScreenId(), "bundle");
    Key(engine::Key::Back);
    EXPECT_EQ(screens->CurrentScreenId(), "main");
}

}  // namespace
