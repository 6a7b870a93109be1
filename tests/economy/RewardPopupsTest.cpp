// The reward popups on a running app: item crediting with a single "GetCoin", the level-complete
// gift and its creeping progress label, the choices reported to the level flow, the settings
// switches stored at once, and the rating popup opening the store page. Set
// TESSARA_SCREENSHOT_DIR to also write the level-complete picture there.
#include <cstdlib>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "economy/PlayerDataManager.h"
#include "economy/PopupItemCollect.h"
#include "economy/PopupLevelComplete.h"
#include "economy/PopupSettings.h"
#include "engine/App.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/art/SpriteFactory.h"
#include "engine/headless/HeadlessRunner.h"
#include "platform/Browser.h"
#include "platform/Settings.h"
#include "progression/NavigationScreens.h"
#include "server/GameSpec.h"
#include "server/LocalizingStringManager.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/SaveManager.h"
#include "shell/ToggleButton.h"
#include "shell/UiBuild.h"

namespace {

class RewardPopups : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() /
              ("tessara-rewards-" + std::to_string(rd()) + std::to_string(rd()));
        Start();
    }
    void Start() {
        engine::AppConfig config;
        config.dataDir = dir;
        config.openAudio = false;
        config.virtualWallClock = true;
        app = std::make_unique<engine::App>(config);
        runner = std::make_unique<engine::HeadlessRunner>(*app);
        static const std::vector<engine::art::NamedSprite> sprites = engine::art::BuildAllSprites();
        for (const auto& s : sprites) {
            const auto b = static_cast<float>(s.border);
            app->GetSprites().Register(s.name, engine::Bitmap(s.bitmap), engine::SpriteBorder{b, b, b, b});
        }
        LocalizingStringManager::Instance().Init(
            {{0, "ITEM_NAME_HINT", "", "Hints"},
             {0, "ITEM_NAME_COIN", "", "Coins"},
             {0, "TITLE_LEVEL_COMPLETE", "", "Level Complete!"},
             {0, "DESC_LEVEL_COMPLETE", "", "Well done! Ready for the next one?"}});
        engine::Node& scene = app->GetWorld().CreateRoot("FirstLoad");
        scene.Stretch();
        UiBuild::FullScreen(scene, "Background", UiBuild::BACKGROUND);
        scene.CreateChild("SaveManager").AddComponent<SaveManager>();
        scene.CreateChild("GameEventManager").AddComponent<GameEventManager>();
        scene.CreateChild("PlayerDataManager").AddComponent<PlayerDataManager>();
        popups = &scene.CreateChild("Popups").AddComponent<Plover::PopupManager>();
        NavigationScreens::RegisterPopups(*popups);
        runner->Step(2);
        GameEventManager::Listen(
            "GetCoin",
            EventHandler::Of(this, "count", [this](const std::string&, const EventData&) { ++getCoin; }));
    }
    void Stop() {
        runner.reset();
        app.reset();
    }
    void TearDown() override {
        Stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    template <class T>
    T* Open(PopupType type, const EventData& data) {
        popups->Show(type, data, [this](bool cancelled, const EventData& out) {
            closedCancelled = cancelled;
            closedAction = out.empty() ? std::string("<none>") : out[0].Get<std::string>();
            ++closes;
        });
        runner->Step(1);
        return dynamic_cast<T*>(popups->CurrentPopup.Get());
    }
    void TapNamed(const std::string& name) {
        engine::Node* node = FindNamed(popups->CurrentPopup->GetNode(), name);
        ASSERT_NE(node, nullptr) << name;
        runner->StepSeconds(0.5);  // the opening slide is over
        const auto p = runner->ScreenPointOf(*node);
        runner->Tap(p.x, p.y);
        runner->Step(2);
    }
    static engine::Node* FindNamed(engine::Node& from, const std::string& name) {
        if (from.Name() == name) return &from;
        for (std::size_t i = 0; i < from.ChildCount(); ++i)
            if (engine::Node* n = FindNamed(from.Child(i), name)) return n;
        return nullptr;
    }

    std::filesystem::path dir;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
    Plover::PopupManager* popups = nullptr;
    int getCoin = 0;
    int closes = 0;
    bool closedCancelled = true;
    std::string closedAction;
};

TEST_F(RewardPopups, ItemCollectCreditsEveryPairWithOneGetCoin) {
    PlayerDataManager& player = PlayerDataManager::Instance();
    const int coins = player.Coin();
    auto* popup =
        Open<PopupItemCollect>(PopupType::PopupItemCollect, {ItemType::Coin, 100, ItemType::Hint, 2});
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(player.Coin(), coins + 100);
    EXPECT_EQ(player.GetItemAmount(ItemType::Hint), 2);
    EXPECT_EQ(getCoin, 1);
    EXPECT_TRUE(popup->itemUIs[0].slot->ActiveSelf());
    EXPECT_TRUE(popup->itemUIs[1].slot->ActiveSelf());
    EXPECT_FALSE(popup->itemUIs[2].slot->ActiveSelf());
    EXPECT_EQ(popup->itemUIs[0].itemAmount->GetText(), "100");
    EXPECT_EQ(popup->itemUIs[1].itemAmount->GetText(), "2");
    EXPECT_EQ(popup->itemUIs[0].icon->GetSprite(), app->GetSprites().Get("icon_coin"));
    EXPECT_EQ(popup->desc->GetText(), "100 New Coins!\n2 New Hints!");
    TapNamed("ButtonClose");
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(closedCancelled);
    EXPECT_EQ(closedAction, "<none>");
    EXPECT_FALSE(popups->IsOpenPopupNow());

    // A single item shows no amount label; the hint is credited, no coin event.
    popup = Open<PopupItemCollect>(PopupType::PopupItemCollect, {ItemType::Hint, 1});
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->itemUIs[0].itemAmountRect->ActiveSelf());
    EXPECT_EQ(popup->desc->GetText(), "1 New Hints!");
    EXPECT_EQ(player.GetItemAmount(ItemType::Hint), 3);
    EXPECT_EQ(getCoin, 1);
}

TEST_F(RewardPopups, LevelCompleteGiftIsPaidWhenTheListOpens) {
    PlayerDataManager& player = PlayerDataManager::Instance();
    const int coins = player.Coin();
    auto* popup =
        Open<PopupLevelComplete>(PopupType::PopupLevelComplete, {false, true, true, 19, 20, 20, 20});
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(player.Coin(), coins + 20);
    EXPECT_EQ(getCoin, 1);
    EXPECT_EQ(popup->giftAmountText->GetText(), "X20");
    EXPECT_TRUE(popup->groupGiftDesc->ActiveSelf());
    EXPECT_EQ(popup->groupButtons->AnchoredPosition().y, -426.0f);
    EXPECT_EQ(popup->title->GetText(), "Level Complete!");
    runner->StepSeconds(3.0);
    const char* folder = std::getenv("TESSARA_SCREENSHOT_DIR");
    EXPECT_TRUE(
        runner->Screenshot((folder ? std::filesystem::path(folder) : dir) / "screen-level-complete.png"));

    TapNamed("next_level");
    EXPECT_EQ(closedAction, "next_level");
    EXPECT_FALSE(closedCancelled);
    EXPECT_FALSE(popups->IsOpenPopupNow());

    // Without a gift the row is hidden and nothing is paid.
    popup = Open<PopupLevelComplete>(PopupType::PopupLevelComplete, {false, true, false, 4, 5, 20, 20});
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->groupGiftDesc->ActiveSelf());
    EXPECT_EQ(player.Coin(), coins + 20);
    for (const char* action : {"retry_level", "back_to_level_list"}) {
        if (!popups->IsOpenPopupNow())
            Open<PopupLevelComplete>(PopupType::PopupLevelComplete, {false, false, false, 5, 5, 20, 20});
        TapNamed(action);
        EXPECT_EQ(closedAction, action);
    }
}

TEST_F(RewardPopups, ProgressCreepsFromItsStartOnlyWhenProgressed) {
    auto* popup =
        Open<PopupLevelComplete>(PopupType::PopupLevelComplete, {false, true, false, 9, 10, 20, 20});
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->progressText->GetText(), "15.0%");
    runner->StepSeconds(0.9);
    EXPECT_EQ(popup->progressText->GetText(), "15.0%");
    runner->StepSeconds(0.5);
    const float during = popup->ShownPercent();
    EXPECT_GT(during, 15.0f);
    EXPECT_LT(during, 16.7f);
    runner->StepSeconds(6.0);
    EXPECT_EQ(popup->progressText->GetText(), "16.7%");
    EXPECT_EQ(std::nearbyint(popup->ShownPercent() * 100.0f), 1667.0f);
    popup->Choose("next_level");
    runner->Step(1);

    popup = Open<PopupLevelComplete>(PopupType::PopupLevelComplete, {false, false, false, 9, 10, 20, 20});
    ASSERT_NE(popup, nullptr);
    runner->StepSeconds(4.0);
    EXPECT_EQ(popup->progressText->GetText(), "15.0%");
    EXPECT_EQ(PopupLevelComplete::FormatPercent(100.0f), "100.0%");
}

TEST_F(RewardPopups, SettingsSwitchesAreStoredAtOnce) {
    auto* popup = Open<PopupSettings>(PopupType::PopupSettings, {});
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->toggleButtons[0]->value);
    TapNamed("Music");  // the row; its switch is the button
    engine::Node* musicSwitch = FindNamed(popup->GetNode(), "Music")->FindChild("Switch");
    const auto p = runner->ScreenPointOf(*musicSwitch);
    runner->Tap(p.x, p.y);
    runner->Step(2);
    EXPECT_FALSE(PlayerDataManager::Instance().IsOnSoundBGM);
    EXPECT_FALSE(popup->toggleButtons[0]->value);
    EXPECT_EQ(app->GetPrefs().GetInt("SoundBGM", -1), 0);
    EXPECT_TRUE(PlayerDataManager::Instance().IsOnSoundEffect);
    TapNamed("ButtonClose");
    EXPECT_EQ(closes, 1);

    // A restart reads the stored switch back.
    Stop();
    Start();
    popup = Open<PopupSettings>(PopupType::PopupSettings, {});
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->toggleButtons[0]->value);
    EXPECT_TRUE(popup->toggleButtons[1]->value);
}

TEST_F(RewardPopups, RatingOkOpensTheStorePageAfterClosing) {
    std::vector<std::string> opened;
    platform::Browser::SetOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    platform::Settings previous = platform::Settings::Instance();
    platform::Settings s = previous;
    s.Set("store_page_url", "https://store.example/app/tessara");
    platform::Settings::Install(s);

    ASSERT_NE(Open<Popup>(PopupType::PopupRating, {}), nullptr);
    TapNamed("ButtonClose");
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(opened.empty());

    ASSERT_NE(Open<Popup>(PopupType::PopupRating, {}), nullptr);
    TapNamed("ButtonOK");
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(popups->IsOpenPopupNow());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://store.example/app/tessara");

    platform::Browser::SetOpener({});
    platform::Settings::Install(previous);
}

}  // namespace
