// The rewarded-hint offer on the game screen: it slides in on "ShowRewardHint", its gauge runs
// down on the clock, and a tap while it shows asks for a rewarded advert that pays for one hint.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "BoardWorld.h"
#include "board/GameEvents.h"
#include "board/GameScreen.h"
#include "progression/GameScreenWiring.h"
#include "board/RewardHintUI.h"
#include "engine/Image.h"
#include "progression/BottomUI.h"
#include "server/GameOptions.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"

namespace {

const std::string THREE = "1,3,2,3,4";

class RewardHintTest : public ::testing::Test {
protected:
    void SetUp() override {
        w = std::make_unique<BoardWorld>(tmp.path, std::getenv("TESSARA_SCREENSHOT_DIR") != nullptr);
        GameOptions::SetOptionValue(GameOptions::AD_HINT_MISS_DURATION, 3);  // this world's options
        engine::Node& screens = w->root->CreateChild("Screens");
        screens.Stretch();
        manager = &screens.AddComponent<ScreenManager>();
        BottomUI::Build(screens);
        screen = &GameScreenWiring::Build(screens);
        manager->AddScreen(*screen);
        w->area->GetNode().Parent()->SetActive(false);
        w->area = screen->gameArea.Get();
        manager->homeScreenId = "game";
        manager->Init();
        screen->hooks.showRewardedAd = [this](std::function<void(bool)> done) { adverts.push_back(std::move(done)); };
        w->runner->Step(2);
        PlayerDataManager::Instance().PayCount = 1;  // no starter-pack offer
        PackInfo& pack = w->AddPack({THREE});
        w->game->StartLevel(&pack, pack.LevelDatas()[0].get(), pack.ObstacleDatas()[0].get());
        w->runner->Step(1);
        PlayerDataManager::Instance().AddCoin(100 - PlayerDataManager::Instance().Coin());
    }
    void TearDown() override {
        w.reset();
        GameOptions::Clear();
    }
    RewardHintUI& Offer() { return *screen->adHintReward.Get(); }
    engine::Node& Card() { return *Offer().Rect.Get(); }
    float Gauge() { return Offer().gaugeImage->FillAmount(); }
    void TapOffer() { w->Tap(w->Screen(Card())); }
    std::size_t Hints() { return screen->gameArea->Hints().size(); }

    TempFolder tmp;
    std::unique_ptr<BoardWorld> w;
    ScreenManager* manager = nullptr;
    GameScreen* screen = nullptr;
    std::vector<std::function<void(bool)>> adverts;
};

TEST_F(RewardHintTest, SlidesInRunsItsGaugeDownOnceAndSlidesOut) {
    ASSERT_NE(screen->adHintReward.Get(), nullptr);
    EXPECT_FALSE(Card().ActiveSelf());
    EXPECT_FALSE(RewardHintUI::State());

    GameEventManager::Send(GameEvents::SHOW_REWARD_HINT);
    EXPECT_TRUE(RewardHintUI::State());
    EXPECT_TRUE(Card().ActiveInHierarchy());
    EXPECT_EQ(Offer().UIDuration, 3);
    w->runner->StepSeconds(0.6);
    EXPECT_NEAR(Card().AnchoredPosition().x, RewardHintUI::SHOWN_X, 0.5f);
    EXPECT_NEAR(Gauge(), 0.8f, 0.05f);

    // Asked again while it shows: the same gauge keeps running.
    w->runner->StepSeconds(0.9);
    GameEventManager::Send(GameEvents::SHOW_REWARD_HINT);
    w->runner->Step(1);
    EXPECT_NEAR(Gauge(), 0.5f, 0.05f);

    w->runner->StepSeconds(1.6);
    EXPECT_FALSE(RewardHintUI::State());
    EXPECT_FLOAT_EQ(Gauge(), 0.0f);
    w->runner->StepSeconds(0.6);
    EXPECT_NEAR(Card().AnchoredPosition().x, RewardHintUI::HIDDEN_X, 0.5f);
    EXPECT_FALSE(Card().ActiveSelf());

    // Shown again later with a full gauge; leaving the screen takes it away at once, and the next
    // request shows it again.
    GameEventManager::Send(GameEvents::SHOW_REWARD_HINT);
    w->runner->StepSeconds(0.6);
    EXPECT_TRUE(RewardHintUI::State());
    EXPECT_NEAR(Gauge(), 0.8f, 0.05f);
    screen->OnHiding();
    EXPECT_FALSE(RewardHintUI::State());
    EXPECT_FALSE(Card().ActiveSelf());
    GameEventManager::Send(GameEvents::SHOW_REWARD_HINT);
    EXPECT_TRUE(RewardHintUI::State());
}

TEST_F(RewardHintTest, TapAsksForAnAdvertAndAWatchedAdvertPlacesOneHint) {
    GameEventManager::Send(GameEvents::SHOW_REWARD_HINT);
    w->runner->StepSeconds(0.6);
    TapOffer();
    ASSERT_EQ(adverts.size(), 1u);
    EXPECT_EQ(Hints(), 0u);  // nothing before the advert has been watched

    // Reported twice, paid once; never in coins.
    adverts[0](true);
    adverts[0](true);
    w->runner->Step(1);
    EXPECT_EQ(Hints(), 1u);
    EXPECT_EQ(w->game->ActiveLevelSaveData->hintsPlaced.size(), 1u);
    EXPECT_EQ(PlayerDataManager::Instance().Coin(), 100);

    // Used, the offer leaves; a tap on it while it slides away is no paid hint.
    EXPECT_FALSE(RewardHintUI::State());
    TapOffer();
    EXPECT_EQ(adverts.size(), 1u);
    EXPECT_EQ(Hints(), 1u);
    EXPECT_EQ(PlayerDataManager::Instance().Coin(), 100);
    w->runner->StepSeconds(0.6);
    EXPECT_FALSE(Card().ActiveSelf());
}

TEST_F(RewardHintTest, AnAdvertNotWatchedThroughGivesNothing) {
    GameEventManager::Send(GameEvents::SHOW_REWARD_HINT);
    w->runner->StepSeconds(0.6);
    TapOffer();
    ASSERT_EQ(adverts.size(), 1u);
    adverts[0](false);
    w->runner->Step(1);
    EXPECT_EQ(Hints(), 0u);
    EXPECT_EQ(PlayerDataManager::Instance().Coin(), 100);
    // The offer runs on until its gauge is empty.
    EXPECT_TRUE(RewardHintUI::State());
}

// A non-positive duration would offer a button gone before anyone could reach it.
TEST(RewardHintDuration, FallsBackToFiveSecondsWithoutAUsableOption) {
    struct Case {
        std::optional<int> option;
        int seconds;
    };
    const std::vector<Case> cases{{std::nullopt, 5}, {8, 8}, {0, 5}, {-2, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(RewardHintUI::UsableDuration(c.option.value_or(RewardHintUI::DEFAULT_DURATION)), c.seconds)
            << c.option.value_or(-99);
}

// A picture of the offer over the board for a look by eye: set TESSARA_SCREENSHOT_DIR to write it.
TEST_F(RewardHintTest, Screenshot) {
    const char* dir = std::getenv("TESSARA_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "TESSARA_SCREENSHOT_DIR not set";
    GameEventManager::Send(GameEvents::SHOW_REWARD_HINT);
    w->runner->StepSeconds(1.2);
    EXPECT_TRUE(w->runner->Screenshot(std::filesystem::path(dir) / "screen-reward-hint.png"));
}

}  // namespace
