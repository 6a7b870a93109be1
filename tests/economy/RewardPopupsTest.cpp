// The reward popups on a running app: item crediting with a single "GetCoin", the level-complete
// gift shown (never paid) and its layout with and without it, its creeping progress label and
// even line breaks, the choices reported to the level flow, the settings switches stored at once,
// and the rating popup opening the store page. Set TESSARA_SCREENSHOT_DIR to also write the
// level-complete pictures there.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "GameSprites.h"
#include "HeadlessApp.h"
#include "NodeSearch.h"
#include "PopupScene.h"
#include "TempFolder.h"
#include "board/EffectManager.h"
#include "board/GamePopups.h"
#include "economy/PlayerDataManager.h"
#include "economy/PopupItemCollect.h"
#include "economy/PopupLevelComplete.h"
#include "economy/PopupSettings.h"
#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/headless/HeadlessRunner.h"
#include "platform/Browser.h"
#include "server/LocalizingStringManager.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/ToggleButton.h"
#include "shell/UiBuild.h"
#include "tables/GameSpec.h"
#include "tables/Settings.h"

namespace {

class RewardPopups : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
    }
    void Start() {
        app = HeadlessApp(dir, std::nullopt);
        runner = std::make_unique<engine::HeadlessRunner>(*app);
        RegisterGameSprites(*app);
        LocalizingStringManager::Instance().Init(
            {{0, "ITEM_NAME_HINT", "", "Hints"},
             {0, "ITEM_NAME_COIN", "", "Coins"},
             {0, "TITLE_LEVEL_COMPLETE", "", "Level Complete!"},
             {0, "DESC_LEVEL_COMPLETE", "", "Well done! Ready for the next one?"}});
        const PopupScene scene = BuildPopupScene(*app);
        popups = &scene.popups;
        EffectManager::Build(scene.root);  // above the popups, as in the game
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
        engine::Node* node = FindNamed(popups->CurrentPopup->GetNode(), name, /*activeOnly=*/false);
        ASSERT_NE(node, nullptr) << name;
        runner->StepSeconds(0.5);  // the opening slide is over
        const auto p = runner->ScreenPointOf(*node);
        runner->Tap(p.x, p.y);
        runner->Step(2);
    }

    TempFolder tmp;
    const std::filesystem::path dir = tmp.path;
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
        Open<PopupItemCollect>(GamePopup::PopupItemCollect, {ItemType::Coin, 100, ItemType::Hint, 2});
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
    popup = Open<PopupItemCollect>(GamePopup::PopupItemCollect, {ItemType::Hint, 1});
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->itemUIs[0].itemAmountRect->ActiveSelf());
    EXPECT_EQ(popup->desc->GetText(), "1 New Hints!");
    EXPECT_EQ(player.GetItemAmount(ItemType::Hint), 3);
    EXPECT_EQ(getCoin, 1);
}

// The screen rectangle of a node, as (bottom, top) in canvas units of the popup.
std::pair<float, float> Span(const engine::Node& node, const engine::Node& frame) {
    const float y = frame.WorldToLocal(node.LocalToWorld({0, 0})).y;
    const float half = node.Size().y / 2.0f;
    return {y - half, y + half};
}

TEST_F(RewardPopups, LevelCompleteShowsTheGiftTheSessionPaid) {
    PlayerDataManager& player = PlayerDataManager::Instance();
    const int coins = player.Coin();
    const char* folder = std::getenv("TESSARA_SCREENSHOT_DIR");
    struct Case {
        bool last;
        bool gift;
        const char* picture;
    };
    // A gift due on a normal level, none, and a pack replayed to its end (no gift the second time).
    const Case cases[] = {{false, true, "screen-level-complete-gift.png"},
                          {false, false, "screen-level-complete.png"},
                          {true, false, nullptr}};
    std::vector<float> gapsAboveButtons;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture ? c.picture : "last");
        getCoin = 0;
        auto* popup =
            Open<PopupLevelComplete>(GamePopup::PopupLevelComplete, {c.last, true, c.gift, 19, 20, 20, 20});
        ASSERT_NE(popup, nullptr);
        // The level session credits the gift; the popup showing it must not pay a second time.
        EXPECT_EQ(player.Coin(), coins);
        EXPECT_EQ(getCoin, c.gift ? 1 : 0);
        EXPECT_EQ(popup->groupGiftDesc->ActiveSelf(), c.gift);
        EXPECT_EQ(popup->imgCrown->ActiveSelf(), c.last);
        if (c.gift) {
            EXPECT_EQ(popup->giftAmountText->GetText(), "X20");
            EXPECT_EQ(popup->groupButtons->AnchoredPosition().y, -426.0f);
        }
        EXPECT_EQ(popup->title->GetText(), c.last ? "Pack Complete!" : "Level Complete!");
        runner->StepSeconds(3.0);

        const engine::Node& frame = popup->GetNode();
        // The card is centred and holds every element, with no wide empty band above the
        // buttons: the element above them is as close as the bar is to the gift row.
        const auto card = Span(*popup->card.Get(), frame);
        EXPECT_NEAR(card.first + card.second, 0.0f, 1.0f);
        const auto buttons = Span(*popup->groupButtons.Get(), frame);
        const auto bar = Span(*popup->progressFill->GetNode().Parent(), frame);
        const auto above = c.gift ? Span(*popup->groupGiftDesc.Get(), frame) : bar;
        EXPECT_GT(buttons.first, card.first);
        gapsAboveButtons.push_back(above.first - buttons.second);
        EXPECT_LE(above.first - buttons.second, 110.0f);
        if (c.gift) {
            EXPECT_NEAR(bar.first - Span(*popup->groupGiftDesc.Get(), frame).second,
                        above.first - buttons.second, 2.0f);
        }

        // The sunburst of the clear effect turns behind the card, not over its texts.
        bool behind = false;
        for (const auto& weak : popup->effectObjects)
            if (const engine::Node* n = weak.Get(); n && n->Name() == "Game_Clear")
                behind =
                    n->Parent() == popup->card->Parent() && n->SiblingIndex() < popup->card->SiblingIndex();
        EXPECT_TRUE(behind);

        if (c.picture) {
            EXPECT_TRUE(runner->Screenshot((folder ? std::filesystem::path(folder) : dir) / c.picture));
        }
        TapNamed("next_level");
        EXPECT_EQ(closedAction, "next_level");
        EXPECT_FALSE(closedCancelled);
        EXPECT_FALSE(popups->IsOpenPopupNow());
    }
    EXPECT_NEAR(gapsAboveButtons[0], gapsAboveButtons[1], 2.0f);

    for (const char* action : {"retry_level", "back_to_level_list"}) {
        if (!popups->IsOpenPopupNow())
            Open<PopupLevelComplete>(GamePopup::PopupLevelComplete, {false, false, false, 5, 5, 20, 20});
        TapNamed(action);
        EXPECT_EQ(closedAction, action);
    }
}

TEST(PopupLevelCompleteText, LinesBreakEvenlyWithoutALoneWord) {
    // Ten units per character.
    auto width = [](const std::string& line) { return static_cast<float>(line.size()) * 10.0f; };
    struct Case {
        const char* text;
        float maxWidth;
        const char* lines;
    };
    const Case cases[] = {
        {"Well done! Ready for the next one?", 400, "Well done! Ready for the next one?"},  // fits
        // Filling would leave "one?" alone; the sentences take a line each.
        {"Well done! Ready for the next one?", 300, "Well done!\nReady for the next one?"},
        // One sentence: two even lines instead of a full one and a lone word.
        {"Ready for the next one?", 200, "Ready for the\nnext one?"},
        // Sentences that need more lines than filling keep the filling's count, evenly.
        {"Go. Go on now please.", 120, "Go. Go on\nnow please."},
        {"Unbreakable", 50, "Unbreakable"},
        {"Two\nlines", 10, "Two\nlines"},  // broken by the text itself
    };
    for (const auto& c : cases)
        EXPECT_EQ(PopupLevelComplete::BreakLines(c.text, c.maxWidth, width), c.lines) << c.text;
}

TEST_F(RewardPopups, ProgressCreepsFromItsStartOnlyWhenProgressed) {
    auto* popup =
        Open<PopupLevelComplete>(GamePopup::PopupLevelComplete, {false, true, false, 9, 10, 20, 20});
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

    popup = Open<PopupLevelComplete>(GamePopup::PopupLevelComplete, {false, false, false, 9, 10, 20, 20});
    ASSERT_NE(popup, nullptr);
    runner->StepSeconds(4.0);
    EXPECT_EQ(popup->progressText->GetText(), "15.0%");
    EXPECT_EQ(PopupLevelComplete::FormatPercent(100.0f), "100.0%");
}

TEST_F(RewardPopups, SettingsSwitchesAreStoredAtOnce) {
    auto* popup = Open<PopupSettings>(GamePopup::PopupSettings, {});
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->toggleButtons[0]->value);
    TapNamed("Music");  // the row; its switch is the button
    engine::Node* musicSwitch =
        FindNamed(popup->GetNode(), "Music", /*activeOnly=*/false)->FindChild("Switch");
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
    popup = Open<PopupSettings>(GamePopup::PopupSettings, {});
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->toggleButtons[0]->value);
    EXPECT_TRUE(popup->toggleButtons[1]->value);
}

TEST_F(RewardPopups, TheLanguageChoiceTurnsTheWholeGameAndIsKept) {
    LocalizingStringManager::Instance().Init({{0, "TEXT_1", "설정", "Settings"}, {0, "TEXT_2", "음악", "Music"}});
    auto* popup = Open<PopupSettings>(GamePopup::PopupSettings, {});
    ASSERT_NE(popup, nullptr);
    auto* title = FindNamed(popup->GetNode(), "Music")->GetComponentInChildren<engine::Text>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText(), "Music");
    TapNamed("ButtonLanguage");
    EXPECT_EQ(title->GetText(), "음악") << "the open popup follows at once";
    EXPECT_EQ(UiBuild::ButtonLabel(*FindNamed(popup->GetNode(), "ButtonLanguage")->GetComponent<engine::Button>())->GetText(),
              "한국어");
    EXPECT_EQ(app->GetPrefs().GetString(LocalizingStringManager::LANGUAGE_PREF), "ko");
    TapNamed("ButtonClose");

    Stop();
    Start();
    EXPECT_TRUE(LocalizingStringManager::Instance().IsKorean()) << "kept for the next run";
    ASSERT_NE(Open<PopupSettings>(GamePopup::PopupSettings, {}), nullptr);
    TapNamed("ButtonLanguage");
    EXPECT_FALSE(LocalizingStringManager::Instance().IsKorean());
}

TEST_F(RewardPopups, RatingOkOpensTheStorePageAfterClosing) {
    std::vector<std::string> opened;
    platform::Browser::SetOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    tables::Settings previous = tables::Settings::Instance();
    tables::Settings s = previous;
    s.Set("store_page_url", "https://store.example/app/tessara");
    tables::Settings::Install(s);

    ASSERT_NE(Open<Popup>(GamePopup::PopupRating, {}), nullptr);
    TapNamed("ButtonClose");
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(opened.empty());

    ASSERT_NE(Open<Popup>(GamePopup::PopupRating, {}), nullptr);
    TapNamed("ButtonOK");
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(popups->IsOpenPopupNow());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://store.example/app/tessara");

    platform::Browser::SetOpener({});
    tables::Settings::Install(previous);
}

}  // namespace
