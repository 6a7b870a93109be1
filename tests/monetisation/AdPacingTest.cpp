/*
 * Checks when AdViewController puts an interstitial on the screen, using a headless app whose
 * desktop test adverts load on virtual time. A test sets options, calls Start to build the world
 * and controller, writes the controller's counters directly, calls CheckInterstitialShow, and
 * steps a few frames before asking the provider what is showing. The order matters because Init
 * turns the options into thresholds, so an option changed afterwards needs another Init. The last
 * test instead reaches the pacing through real level starts and an app pause.
 */
#include <chrono>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "AdWorld.h"
#include "board/GameArt.h"
#include "board/GamePopups.h"
#include "monetisation/AdViewController.h"
#include "progression/SessionWorld.h"
#include "server/GameOptions.h"
#include "shell/Popup.h"

namespace {

// Options that a test must push out of reach so that only the one it lowers can make an advert
// due. A threshold missing here would read as -1 after the Clear in QuietOptions, and then even a
// counter of 0 is above it.
constexpr std::string_view THRESHOLD_KEYS[] = {
    GameOptions::INTERSTITIAL_COUNT_LOBBY_TO_GAME,    GameOptions::INTERSTITIAL_COUNT_GAME_TO_LOBBY,
    GameOptions::INTERSTITIAL_COUNT_PER_GAME,         GameOptions::INTERSTITIAL_COUNT_PER_SEC,
    GameOptions::INTERSTITIAL_COUNT_PER_RESTART_GAME, GameOptions::REWARD_COUNT_PER_MISS};

// Every threshold far away, interstitials from the first level on.
void QuietOptions() {
    GameOptions::Clear();
    for (auto key : THRESHOLD_KEYS) GameOptions::SetOptionValue(key, 100000);
    GameOptions::SetOptionValue(GameOptions::INTERSTITIAL_START_LEVEL, 0);
    // Seconds of pause. The flow test relies on this value with pauses of 30 and 61 seconds.
    GameOptions::SetOptionValue(GameOptions::INTERSTITIAL_SLEEP_STAY, 60);
}

// Counts the subscription offers opened.
void RegisterSubscribeOffer(Plover::PopupManager& popups, int& offers) {
    // The builder keeps a reference to offers, so the caller's variable must still exist whenever
    // this popup is opened.
    popups.m_PopupList.AddPopup(GamePopup::PopupSubscribe, [&offers](engine::Node& parent) -> engine::Node& {
        ++offers;
        engine::Node& n = parent.CreateChild("PopupSubscribe");
        n.AddComponent<Popup>();
        return n;
    });
}

class AdPacingTest : public ::testing::Test {
protected:
    void SetUp() override { QuietOptions(); }
    void TearDown() override {
        // The controller goes first because its now callback reads the clock of the app that w
        // owns.
        pacing.reset();
        w.reset();
        GameOptions::Clear();
    }
    // A world with both advert kinds loaded and a pacing controller over it.
    void Start(int completedLevels = 0) {
        // The options belong to the running app: those set before the world go into its app.
        const auto options = GameOptions::Options();
        pacing.reset();
        w.reset();
        w = std::make_unique<AdWorld>(dir.path);
        for (const auto& [key, value] : options) GameOptions::SetOptionValue(key, value);
        ASSERT_TRUE(w->WaitReady());
        completed = completedLevels;
        pacing = std::make_unique<AdViewController>();
        // Time comes from the app's clock, so AdvanceWallClock moves the controller's time without
        // waiting.
        pacing->now = [this] { return w->app->GetClock().LocalNow(); };
        // Reads completed at each call, so a test can change the level count after Init and the
        // next check sees it.
        pacing->totalCompletedLevels = [this] { return completed; };
        pacing->Init();
    }
    // Showing is empty when no advert is up, and an empty optional never equals a format, so that
    // case gives false.
    [[nodiscard]] bool InterstitialShowing() const { return w->Showing() == AdFormat::Interstitial; }
    void Settle() { w->runner->Step(2); }

    TempFolder dir;
    AdSettings settings;
    std::unique_ptr<AdWorld> w;
    std::unique_ptr<AdViewController> pacing;
    int completed = 0;
};

// Lowers one threshold at a time to 2 and shows that the comparison is strict: a value of 2 brings
// nothing, 3 brings the advert.
TEST_F(AdPacingTest, ACounterAboveItsThresholdMakesTheInterstitialDue) {
    struct Row {
        std::string_view key;
        int AdViewController::*counter;  // null: the seconds since the last interstitial
    };
    const Row rows[] = {
        {GameOptions::INTERSTITIAL_COUNT_LOBBY_TO_GAME, &AdViewController::lobbyToGameCount},
        {GameOptions::INTERSTITIAL_COUNT_GAME_TO_LOBBY, &AdViewController::gameToLobbyCount},
        {GameOptions::INTERSTITIAL_COUNT_PER_GAME, &AdViewController::playCount},
        {GameOptions::INTERSTITIAL_COUNT_PER_RESTART_GAME, &AdViewController::resetCount},
        {GameOptions::REWARD_COUNT_PER_MISS, &AdViewController::missCount},
        {GameOptions::INTERSTITIAL_COUNT_PER_SEC, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key));
        // Puts the key lowered by the previous row back to 100000, so a row cannot pass because of
        // its neighbour.
        QuietOptions();
        GameOptions::SetOptionValue(row.key, 2);
        Start();
        // For the seconds row the argument is ignored and each call adds one second, so the calls
        // must run 1, 2, 3 without gaps for the elapsed time to match the number passed.
        auto raise = [&](int to) {
            if (row.counter)
                (*pacing).*row.counter = to;
            else
                w->app->GetClock().AdvanceWallClock(std::chrono::seconds(1));
        };
        raise(1);
        raise(2);
        pacing->CheckInterstitialShow(false);
        Settle();
        EXPECT_FALSE(InterstitialShowing());  // at the threshold: not yet
        raise(3);
        pacing->CheckInterstitialShow(false);
        Settle();
        EXPECT_TRUE(InterstitialShowing());  // above it
        // missCount is left out of the sum because showing an interstitial does not reset it.
        EXPECT_EQ(
            pacing->playCount + pacing->lobbyToGameCount + pacing->gameToLobbyCount + pacing->resetCount, 0);
        pacing.reset();
        w.reset();
    }
}

TEST_F(AdPacingTest, MissingOptionsReadAsMinusOneAndMakeEveryCheckDue) {
    // Removes what SetUp installed, so Start copies an empty set into the new app.
    GameOptions::Clear();
    Start();
    for (int thr :
         {pacing->startLevel, pacing->elapsedTimeThr, pacing->lobbyToGameCountThr, pacing->playCountThr,
          pacing->gameToLobbyCountThr, pacing->resetCountThr, pacing->missCountThr, pacing->sleepStay})
        EXPECT_EQ(thr, -1);
    // Counters at 0 are above thresholds of -1, and 0 completed levels is not below a start level
    // of -1, so no forcing is needed.
    pacing->CheckInterstitialShow(false);
    Settle();
    EXPECT_TRUE(InterstitialShowing());
}

TEST_F(AdPacingTest, NoInterstitialBelowTheStartLevelEvenWhenForced) {
    GameOptions::SetOptionValue(GameOptions::INTERSTITIAL_START_LEVEL, 10);
    Start(/*completedLevels=*/9);
    // One above the quiet threshold of 100000, so the check is both due by count and forced; only
    // the start level holds it back.
    pacing->playCount = 100000 + 1;
    pacing->CheckInterstitialShow(true);
    Settle();
    EXPECT_FALSE(InterstitialShowing());
    EXPECT_EQ(pacing->interstitialsShown, 0);
    // Equal to the start level is enough: 9 of 10 was refused, 10 of 10 passes.
    completed = 10;
    pacing->CheckInterstitialShow(true);
    Settle();
    EXPECT_TRUE(InterstitialShowing());
}

TEST_F(AdPacingTest, CountersResetEvenWhenNoInterstitialWasReady) {
    // Must be set before the world is built, since the advert network starts during the world's
    // first frame. Start cannot be used here, as it insists on a loaded interstitial.
    settings.Set("ad_load_ms_interstitial", "-1");  // never ready
    w = std::make_unique<AdWorld>(dir.path);
    QuietOptions();
    w->runner->StepSeconds(3);
    pacing = std::make_unique<AdViewController>();
    pacing->now = [this] { return w->app->GetClock().LocalNow(); };
    pacing->Init();
    GameOptions::SetOptionValue(GameOptions::INTERSTITIAL_COUNT_PER_GAME, 1);
    // The second Init takes up the threshold of 1 set just above; playCount 2 then exceeds it.
    pacing->Init();
    pacing->playCount = 2;
    pacing->resetCount = 4;
    pacing->lobbyToGameCount = 3;
    pacing->gameToLobbyCount = 1;
    pacing->missCount = 5;
    pacing->CheckInterstitialShow(false);
    Settle();
    EXPECT_FALSE(w->Showing().has_value());
    // Rises although nothing reached the screen, so this number counts the checks that came due
    // rather than adverts seen.
    EXPECT_EQ(pacing->interstitialsShown, 1);
    EXPECT_EQ(pacing->playCount + pacing->resetCount + pacing->lobbyToGameCount + pacing->gameToLobbyCount,
              0);
    EXPECT_EQ(pacing->missCount, 5);  // not one of the reset counters
}

TEST_F(AdPacingTest, AClosedInterstitialNeverBringsTheSubscriptionOffer) {
    GameOptions::SetOptionValue(GameOptions::SHOP_SUBS_ON, 1);
    Start();
    int offers = 0;
    RegisterSubscribeOffer(*w->popups, offers);
    for (int day = 0; day < 2; ++day) {
        // The previous round used up the loaded advert, so each round waits for a new one.
        ASSERT_TRUE(w->WaitReady());
        pacing->CheckInterstitialShow(true);
        Settle();
        ASSERT_TRUE(InterstitialShowing());
        ASSERT_TRUE(w->CloseAdvert());
        // Gives a popup opened in answer to the closing time to appear before the offers are
        // counted.
        w->runner->Step(2);
        // Puts the second round on another day, so an offer limited by date would get a second
        // chance to show up.
        w->app->GetClock().AdvanceWallClock(std::chrono::hours(24));
    }
    EXPECT_EQ(pacing->interstitialsDismissed, 2);
    EXPECT_EQ(offers, 0);
    EXPECT_FALSE(w->popups->IsOpenPopupNow());
}

// Through the level flow: level starts count, and a long pause forces the check on return.
TEST(AdPacingFlowTest, LevelStartsAndALongPauseShowInterstitialsOverTheGame) {
    TempFolder dir;
    SessionWorld w(dir.path);
    QuietOptions();  // the options of this world's app
    GameOptions::SetOptionValue(GameOptions::INTERSTITIAL_COUNT_PER_GAME, 2);
    engine::art::LoadInto(*w.app, GameArt::Request());
    auto& ads = w.app->GetWorld().CreateRoot("AdService").AddComponent<AdNetworkManager>();
    ads.AdNetworkInit();
    // Steps at most 600 frames, ten seconds at 60 frames a second, so the first level cannot miss
    // its advert merely because loading was slow.
    ASSERT_TRUE(w.runner->StepUntil([&] { return ads.adNetwork->IsInterstitialReady(); }, 60 * 10));
    w.game->Init();
    w.game->unlockAllLevels = true;  // levels are started out of order here
    auto showing = [&] { return ads.DesktopProvider()->ShowingFormat() == AdFormat::Interstitial; };
    auto close = [&] {
        // The close button does not exist from the first moment of an advert, so wait for it
        // before asking for its screen point.
        ASSERT_TRUE(
            w.runner->StepUntil([&] { return ads.DesktopProvider()->CloseButton() != nullptr; }, 60 * 10));
        const engine::Vec2 p = w.runner->ScreenPointOf(*ads.DesktopProvider()->CloseButton());
        w.runner->Tap(p.x, p.y);
        w.runner->Step(2);
        ASSERT_FALSE(showing());
    };

    static const char* LEVEL = "2,3,2,2,3,0,3,3";
    PackInfo& pack = w.AddPack("1", std::vector<std::string>(6, LEVEL));
    std::vector<bool> shownAt;
    for (int i = 0; i < 6; ++i) {
        w.Play(pack, i);
        w.runner->Step(2);
        shownAt.push_back(showing());
        if (showing()) close();
        w.runner->StepSeconds(4);  // the next one loads
    }
    // With a threshold of 2 the starts count 1, 2, 3; the third is above it, shows the advert and
    // resets the count. Starts four to six repeat this, giving adverts at indexes 2 and 5.
    EXPECT_EQ(shownAt, (std::vector<bool>{false, false, true, false, false, true}));

    // A short pause does nothing; one beyond sleepStay brings an interstitial on return.
    w.runner->Pause();
    w.app->GetClock().AdvanceWallClock(std::chrono::seconds(30));
    w.runner->Resume();
    w.runner->Step(2);
    EXPECT_FALSE(showing());
    w.runner->Pause();
    // The advert at index 5 has just reset the play count, so the 61 seconds against a limit of 60
    // are what bring this one.
    w.app->GetClock().AdvanceWallClock(std::chrono::seconds(61));
    w.runner->Resume();
    w.runner->Step(2);
    EXPECT_TRUE(showing());
    close();
    GameOptions::Clear();
}

}  // namespace
