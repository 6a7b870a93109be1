#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "AdWorld.h"
#include "board/GamePopups.h"
#include "engine/Text.h"
#include "monetisation/AdBannerInset.h"
#include "monetisation/AdCard.h"
#include "monetisation/PopupPurchaseRotate.h"
#include "shell/PopupCommon.h"
#include "shell/UiBuild.h"

namespace {

class AdNetworkTest : public ::testing::Test {
protected:
    // Settings that shape the first loads have to be set before this call, because the world
    // starts its advert code here.
    void Start(bool noAds = false, bool adFree = false) {
        w = std::make_unique<AdWorld>(dir.path, noAds, adFree);
    }
    // Takes the world down before the settings and the folder it was built on.
    void TearDown() override { w.reset(); }

    TempFolder dir;
    AdSettings settings;
    std::unique_ptr<AdWorld> w;
};

TEST_F(AdNetworkTest, FailedLoadsAreRetriedAfterDoublingDelaysUntilOneFills) {
    // Each load takes 0.1 s and then fails, since nothing is ever filled.
    settings.Set("ad_load_ms", "100");
    settings.Set("ad_fill_rate_interstitial", "0");
    Start();
    platform::DesktopAdProvider* provider = w->Provider();
    ASSERT_NE(provider, nullptr);

    // Times at which an interstitial load starts.
    std::vector<double> starts;
    int seen = 0;
    // Notes the time whenever the provider's load counter has grown since the last look. It is
    // called after every single step, so a start is known to within one frame.
    auto track = [&] {
        if (provider->LoadsStarted(AdFormat::Interstitial) > seen) {
            seen = provider->LoadsStarted(AdFormat::Interstitial);
            starts.push_back(w->Time());
        }
    };
    // Five starts take about 2.1 + 4.1 + 8.1 + 16.1 = 30.4 s after the first; the 60 s limit ends
    // the loop if the retries stop coming.
    while (starts.size() < 5 && w->Time() < 60) {
        w->runner->Step(1);
        track();
    }
    ASSERT_EQ(starts.size(), 5u);
    // Each failure (0.1 s after its load started) schedules the next load 2, 4, 8, 16 s later, and
    // nothing loads in between.
    for (int i = 1; i < 5; ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], 0.1 + std::ldexp(1.0, i), 0.05) << "retry " << i;
    // The fifth load has only just started, so four failures are counted.
    EXPECT_EQ(w->Mediation()->interstitialRetryAttempt, 4);

    // Filled again: the counter goes back to 0 and the next reload, after the advert is closed,
    // comes 2 s after it.
    settings.Set("ad_fill_rate_interstitial", "1");
    // The provider works from its own tuning, so the changed setting has to be read into it again.
    provider->tuning = platform::DesktopAdProvider::TuningFromSettings();
    // 40 s of frames. Should the load under way still fail, the next one comes 32 s later, which
    // fits within the limit.
    ASSERT_TRUE(w->runner->StepUntil([&] { return w->ads->adNetwork->IsInterstitialReady(); }, 60 * 40));
    EXPECT_EQ(w->Mediation()->interstitialRetryAttempt, 0);
    w->ads->ShowInterstitalAd();
    ASSERT_TRUE(w->CloseAdvert());
    // The value is there only while a reload is scheduled, so this is checked before it is read.
    ASSERT_TRUE(w->Mediation()->InterstitialReloadIn().has_value());
    EXPECT_NEAR(*w->Mediation()->InterstitialReloadIn(), 2.0, 0.1);
}

TEST_F(AdNetworkTest, RewardOnlyForAnAdvertWatchedToTheEndAndOnlyOnce) {
    settings.Set("ad_rewarded_seconds", "15");
    Start();
    ASSERT_TRUE(w->WaitReady());
    int rewards = 0;
    std::vector<bool> results;
    // Counts every call, whatever its argument, so a call with false for an advert closed early
    // would be noticed too.
    auto handler = [&](bool earned) {
        ++rewards;
        results.push_back(earned);
    };

    // Closed early: the card goes, the loading popup closes, no reward.
    w->ads->ShowRewardAVIAd(handler);
    EXPECT_TRUE(w->LoadingOpen());
    w->runner->Step(1);
    ASSERT_EQ(w->Showing(), AdFormat::Rewarded);
    w->runner->StepSeconds(5);
    ASSERT_NE(w->Provider()->CloseButton(), nullptr);
    w->Tap(*w->Provider()->CloseButton());
    w->runner->Step(3);
    EXPECT_FALSE(w->Showing().has_value());
    EXPECT_FALSE(w->LoadingOpen());
    // Runs on past the 15 s the advert would have lasted, so that a late reward would show up
    // here.
    w->runner->StepSeconds(20);
    EXPECT_EQ(rewards, 0);

    // Watched to the end: the reward once, with true, on the frame after the close.
    ASSERT_TRUE(w->WaitReady());
    w->ads->ShowRewardAVIAd(handler);
    w->runner->Step(1);
    ASSERT_EQ(w->Showing(), AdFormat::Rewarded);
    // Just over the advert's 15 s, with the card still open.
    w->runner->StepSeconds(15.2);
    EXPECT_EQ(rewards, 0);  // not before the advert is closed
    ASSERT_TRUE(w->CloseAdvert(0.1));
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(w->LoadingOpen());
    // The handler was used up by its advert: another one watched to the end without a new
    // request pays nothing more.
    ASSERT_TRUE(w->WaitReady());
    // Goes to the network directly, past the manager's method that takes a handler, so no new
    // handler is set for this advert.
    w->ads->adNetwork->ShowRewardedVideo();
    w->runner->Step(1);
    ASSERT_EQ(w->Showing(), AdFormat::Rewarded);
    w->runner->StepSeconds(15.2);
    ASSERT_TRUE(w->CloseAdvert(0.1));
    w->runner->StepSeconds(1);
    EXPECT_EQ(rewards, 1);
}

// Some networks report the reward a frame after the advert's "hidden": the reward still pays,
// once; an advert closed before its end pays nothing and says why.
TEST_F(AdNetworkTest, ARewardThatTrailsTheHideStillPaysAndAnEarlyCloseSaysWhy) {
    settings.Set("ad_rewarded_seconds", "15");
    settings.Set("ad_reward_after_hidden", "1");
    Start();
    w->popups->m_PopupList.AddPopup(PopupType::PopupCommonInfo, &PopupCommon::BuildInfo);
    ASSERT_TRUE(w->WaitReady());
    std::vector<bool> results;
    w->ads->ShowRewardAVIAd([&](bool earned) { results.push_back(earned); });
    w->runner->Step(1);
    w->runner->StepSeconds(15.2);
    ASSERT_TRUE(w->CloseAdvert(0.1));
    w->runner->StepSeconds(1.5);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(w->LoadingOpen());
    EXPECT_EQ(w->ads->earlyCloses, 0);
    EXPECT_FALSE(w->popups->IsOpenPopupNow());

    ASSERT_TRUE(w->WaitReady());
    w->ads->ShowRewardAVIAd([&](bool earned) { results.push_back(earned); });
    w->runner->Step(1);
    w->runner->StepSeconds(5);
    ASSERT_TRUE(w->CloseAdvert(0.1));
    EXPECT_FALSE(w->LoadingOpen());  // at once, not after the wait for a reward
    w->runner->StepSeconds(1.5);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(w->ads->earlyCloses, 1);
    auto* notice = dynamic_cast<PopupCommon*>(w->popups->CurrentPopup.Get());
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(notice->TextMessage.Get(), nullptr);
    EXPECT_NE(notice->TextMessage->GetText().find("needs the whole video"), std::string::npos);
}

TEST_F(AdNetworkTest, AskingWithoutAReadyAdvertShowsNothingAndLoadsOne) {
    // Three seconds keep the first load under way while the test asks for an advert.
    settings.Set("ad_load_ms_rewarded", "3000");
    Start();
    ASSERT_TRUE(w->runner->StepUntil([&] { return w->Mediation()->IsSdkInitialized; }));
    // Taken as the baseline once the SDK is ready, so the test does not depend on how many loads
    // start-up makes.
    const int loads = w->Provider()->LoadsStarted(AdFormat::Rewarded);
    int rewards = 0;
    w->ads->ShowRewardAVIAd([&](bool) { ++rewards; });
    w->runner->Step(2);
    EXPECT_FALSE(w->Showing().has_value());
    EXPECT_FALSE(w->LoadingOpen());
    // A load was already on its way: asking again does not start a second one.
    EXPECT_EQ(w->Provider()->LoadsStarted(AdFormat::Rewarded), loads);
    // The tap reaches the game only if neither a popup nor a card covers the centre.
    w->TapCentre();
    EXPECT_EQ(w->gameTaps, 1);  // the game stays playable
    EXPECT_EQ(rewards, 0);
}

TEST_F(AdNetworkTest, ALoadThatNeverAnswersLeavesTheGamePlayable) {
    // Makes every load hang: it neither fills nor fails, so no callback can be relied on to clean
    // up.
    settings.Set("ad_load_ms", "-1");
    Start();
    w->runner->StepSeconds(2);
    int rewards = 0;
    w->ads->ShowRewardAVIAd([&](bool) { ++rewards; });
    w->ads->ShowInterstitalAd();
    // Long enough for a popup or card that came late to be seen by the checks below.
    w->runner->StepSeconds(30);
    EXPECT_FALSE(w->Showing().has_value());
    EXPECT_FALSE(w->LoadingOpen());
    w->TapCentre();
    EXPECT_EQ(w->gameTaps, 1);
    EXPECT_EQ(rewards, 0);
}

// An SDK that says it has an advert but never puts one on screen.
class SilentSdk final : public platform::AdSdk {
public:
    void SetSdkKey(const std::string&) override {}
    // Start-up completes at once, so the mediation has no reason to wait for this SDK.
    void InitializeSdk() override { initialized = true; }
    bool IsInitialized() const override { return initialized; }
    void CreateBanner(const std::string&, BannerPosition) override {}
    void SetBannerBackgroundColor(const std::string&, engine::Color) override {}
    void ShowBanner(const std::string&) override {}
    void HideBanner(const std::string&) override {}
    void DestroyBanner(const std::string&) override {}
    void LoadInterstitial(const std::string&) override {}
    // Always ready, while the show calls do nothing and report nothing. The request is accepted
    // and then no answer comes, so only the time limit can close the popup.
    bool IsInterstitialReady(const std::string&) const override { return true; }
    void ShowInterstitial(const std::string&) override {}
    void LoadRewardedAd(const std::string&) override {}
    bool IsRewardedAdReady(const std::string&) const override { return true; }
    void ShowRewardedAd(const std::string&) override {}
    bool initialized = false;
};

TEST_F(AdNetworkTest, TheLoadingPopupClosesWhenTheAdvertDoesNotCome) {
    // A display failure closes it on the next frame.
    Start();
    ASSERT_TRUE(w->WaitReady());
    w->ads->ShowInterstitalAd();
    w->runner->Step(1);
    ASSERT_EQ(w->Showing(), AdFormat::Interstitial);
    w->ads->ShowRewardAVIAd([](bool) {});  // another card is on screen: it cannot display
    EXPECT_TRUE(w->LoadingOpen());
    w->runner->Step(3);
    EXPECT_FALSE(w->LoadingOpen());
    // The first world goes before a second one is built on the same folder.
    w.reset();

    // An SDK that never answers: closed after the bounded wait.
    settings.Set("ad_loading_timeout_s", "8");
    // A local of this test, while the world is a member of the fixture and would outlive it. The
    // world is therefore reset by hand at the end, not left to TearDown.
    SilentSdk sdk;
    w = std::make_unique<AdWorld>(dir.path);
    // Replaces the network the world came with. The mediation gets a plain pointer from the
    // function and does not own the SDK.
    w->ads->adNetwork = std::make_unique<AdNetworkMediation>([&sdk]() -> platform::AdSdk* { return &sdk; });
    w->ads->ShowRewardAVIAd([](bool) {});
    EXPECT_TRUE(w->LoadingOpen());
    // 7.5 s lies before the limit of 8 s and the further second goes past it, so the popup is seen
    // both open and closed.
    w->runner->StepSeconds(7.5);
    EXPECT_TRUE(w->LoadingOpen());
    w->runner->StepSeconds(1);
    EXPECT_FALSE(w->LoadingOpen());
    w.reset();  // before the SDK it uses
}

TEST_F(AdNetworkTest, NoAdsShowsNothingAtAll) {
    Start(/*noAds=*/true);
    EXPECT_TRUE(w->ads->NoAds);
    w->runner->StepSeconds(5);
    int rewards = 0;
    w->ads->ShowRewardAVIAd([&](bool) { ++rewards; });
    w->ads->ShowInterstitalAd();
    // Asked for outright, so the refusal is tested and not just the lack of a request.
    w->ads->CreateBanner();
    w->ads->ShowBanner();
    w->runner->StepSeconds(20);
    EXPECT_FALSE(w->Showing().has_value());
    EXPECT_EQ(w->Provider()->VisibleBanner(), nullptr);
    EXPECT_EQ(w->ads->BannerSpace(), 0.0f);
    // Not even a load may start, for any of the formats. An ad-free player differs here: rewarded
    // adverts still load for them.
    for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded})
        EXPECT_EQ(w->Provider()->LoadsStarted(f), 0);
    EXPECT_FALSE(w->LoadingOpen());
    EXPECT_EQ(rewards, 0);
}

TEST_F(AdNetworkTest, BannerAlongTheBottomUntilThePlayerIsAdFree) {
    Start();
    // The game's screens make room for the banner.
    engine::Node& screens = w->root->CreateChild("Screens");
    screens.Stretch();
    auto& inset = screens.AddComponent<AdBannerInset>();
    w->runner->Step(1);
    // No banner is up yet, so the screens still have the full height.
    EXPECT_EQ(inset.Inset(), 0.0f);
    ASSERT_TRUE(w->runner->StepUntil([&] { return w->Provider()->VisibleBanner() != nullptr; }, 60 * 5));
    engine::Node& banner = *w->Provider()->VisibleBanner();
    // Bottom strip, the canvas's whole width.
    const engine::Vec2 bottomLeft = banner.LocalToScreen(banner.Rect().Min());
    // Screen y grows downwards, so the lower edge of the banner lies at the full window height.
    EXPECT_NEAR(bottomLeft.y, w->runner->Height(), 1.0f);
    EXPECT_NEAR(banner.Size().x, 720.0f, 0.5f);
    EXPECT_EQ(w->ads->BannerSpace(), platform::DesktopAdProvider::BANNER_HEIGHT);
    // One step lets the inset take up the banner's space before the sizes are read.
    w->runner->Step(1);
    EXPECT_NEAR(screens.Size().y, 1280.0f - platform::DesktopAdProvider::BANNER_HEIGHT, 0.5f);
    // The lower edge of the screens meets the upper edge of the banner, with no gap or overlap.
    EXPECT_NEAR(screens.LocalToScreen(screens.Rect().Min()).y, banner.LocalToScreen(banner.Rect().Max()).y,
                1.0f);
    w->ads->HideBanner();
    w->runner->Step(1);
    EXPECT_EQ(w->Provider()->VisibleBanner(), nullptr);
    w->ads->ShowBanner();
    w->runner->Step(1);
    ASSERT_NE(w->Provider()->VisibleBanner(), nullptr);

    // A shown banner moves on to the next house advert.
    auto headline = [&] {
        engine::Node* h = w->Provider()->VisibleBanner()->Find("Creative/Headline");
        return h ? h->GetComponent<engine::Text>()->GetText() : std::string();
    };
    const std::string first = headline();
    EXPECT_FALSE(first.empty());
    w->runner->StepSeconds(31);
    ASSERT_NE(w->Provider()->VisibleBanner(), nullptr);
    EXPECT_NE(headline(), first);

    // The subscription arrives while the banner shows: it goes, and does not come back.
    w->player->SetAdFree();
    w->runner->Step(1);
    EXPECT_EQ(w->Provider()->VisibleBanner(), nullptr);
    // Both ways of asking are tried, and the seconds that follow give a late load the time to
    // show.
    w->ads->ShowBanner();
    w->ads->CreateBanner();
    w->runner->StepSeconds(3);
    EXPECT_EQ(w->Provider()->VisibleBanner(), nullptr);
    EXPECT_EQ(w->ads->BannerSpace(), 0.0f);
    // With the banner gone the screens get their whole height back.
    EXPECT_NEAR(screens.Size().y, 1280.0f, 0.5f);
}

TEST_F(AdNetworkTest, AnAdFreePlayerGetsRewardedAdvertsButNoBannerOrInterstitial) {
    Start(/*noAds=*/false, /*adFree=*/true);
    ASSERT_TRUE(w->WaitReady());
    // Gives a banner time to appear, had one been asked for.
    w->runner->StepSeconds(3);
    EXPECT_EQ(w->Provider()->VisibleBanner(), nullptr);
    w->ads->ShowInterstitalAd();
    w->runner->Step(2);
    EXPECT_FALSE(w->Showing().has_value());

    int rewards = 0;
    // Adds 1 for true and 0 for false, so only an earned reward counts.
    w->ads->ShowRewardAVIAd([&](bool earned) { rewards += earned; });
    w->runner->Step(1);
    ASSERT_EQ(w->Showing(), AdFormat::Rewarded);
    // The length is read from the provider, as this test sets none itself.
    w->runner->StepSeconds(w->Provider()->tuning.rewardedSeconds + 0.2);
    ASSERT_TRUE(w->CloseAdvert(0.1));
    EXPECT_EQ(rewards, 1);
}

TEST_F(AdNetworkTest, AnInterstitialCardTakesEveryPressAndClosesOnlyAfterItsCountdown) {
    settings.Set("ad_interstitial_close_after_s", "5");
    Start();
    ASSERT_TRUE(w->WaitReady());
    int dismissed = 0;
    w->ads->OnInterstitialDismissed.AddListener([&] { ++dismissed; });
    w->ads->ShowInterstitalAd();
    w->runner->Step(1);
    ASSERT_EQ(w->Showing(), AdFormat::Interstitial);
    // During the countdown the button does not exist at all, so there is nothing to press.
    EXPECT_EQ(w->Provider()->CloseButton(), nullptr);
    w->TapCentre();
    EXPECT_EQ(w->gameTaps, 0);  // the game below gets nothing
    w->runner->StepSeconds(4.5);
    EXPECT_EQ(w->Provider()->CloseButton(), nullptr);
    // 4.5 + 0.6 = 5.1 s, just past the 5 s countdown.
    w->runner->StepSeconds(0.6);
    ASSERT_NE(w->Provider()->CloseButton(), nullptr);
    EXPECT_TRUE(AdNetworkManager::IsAdvertOnScreen());
    w->Tap(*w->Provider()->CloseButton());
    w->runner->Step(2);
    EXPECT_FALSE(AdNetworkManager::IsAdvertOnScreen());
    EXPECT_EQ(dismissed, 1);
    // A few more frames would reveal a dismissal reported twice.
    w->runner->Step(5);
    EXPECT_EQ(dismissed, 1);
    w->TapCentre();
    // Exactly one: the tap made while the card was up was swallowed, not kept for later.
    EXPECT_EQ(w->gameTaps, 1);
}

TEST(AdCardTest, HouseAdvertsTakeTurnsAndTheirTextsRead) {
    TempFolder dir;
    AdWorld w(dir.path);
    ASSERT_TRUE(w.WaitReady());
    std::vector<std::string> headlines;
    for (int i = 0; i < 3; ++i) {
        w.ads->ShowInterstitalAd();
        w.runner->Step(1);
        ASSERT_NE(w.Provider()->Card(), nullptr);
        engine::Node* headline = w.Provider()->Card()->Find("Creative/Headline");
        ASSERT_NE(headline, nullptr);
        headlines.push_back(headline->GetComponent<engine::Text>()->GetText());
        // Every text of the card against the backdrop it sits on.
        std::vector<engine::Text*> texts;
        w.Provider()->Card()->GetComponentsInChildren(texts);
        for (engine::Text* t : texts) {
            if (t->GetText().empty()) continue;
            engine::Node* n = &t->GetNode();
            // Used when no parent gives a colour: the text is then measured against black.
            engine::Color behind{0, 0, 0, 1};
            // Climbs from the text to the nearest surface behind it. At each parent its own image
            // counts first, then a child named Backdrop; the first match wins.
            for (engine::Node* p = n->Parent(); p; p = p->Parent()) {
                // An image with alpha 0.9 or less lets what is below shine through, so the search
                // goes on past it.
                if (auto* img = p->GetComponent<engine::Image>(); img && img->GetColor().a > 0.9f) {
                    behind = img->GetColor();
                    break;
                }
                // A text that is itself on the Backdrop node must not be measured against itself.
                if (engine::Node* back = p->FindChild("Backdrop"); back && back != n) {
                    behind = back->GetComponent<engine::Image>()->GetColor();
                    break;
                }
            }
            EXPECT_GE(UiBuild::ContrastRatio(t->GetColor(), behind), 4.5f) << t->GetText();
        }
        ASSERT_TRUE(w.CloseAdvert());
        // The next round needs a loaded advert, otherwise no card would appear.
        ASSERT_TRUE(w.WaitReady());
    }
    EXPECT_NE(headlines[0], headlines[1]);
    EXPECT_NE(headlines[1], headlines[2]);
    // Comparing the first with the third as well rules out two adverts that merely alternate.
    EXPECT_NE(headlines[0], headlines[2]);
}

// "Try it" on the rotate-mode house advert leads to the piece to try, once the advert is gone;
// a tap on the advert while it covers the game does nothing below it.
TEST(AdCardTest, TryItLeadsToTheRotatePieceOnceTheAdvertIsGone) {
    TempFolder dir;
    AdSettings settings;
    settings.Set("ad_rewarded_seconds", "15");
    AdWorld w(dir.path);
    PopupPurchaseRotate::Register(*w.popups);
    ASSERT_TRUE(w.WaitReady());
    w.ads->ShowRewardAVIAd([](bool) {});
    w.runner->Step(1);
    ASSERT_EQ(AdCard::SubjectOf(1), AdCard::Subject::RotateMode);  // the first rewarded card
    engine::Node* action = w.Provider()->Card()->Find("Creative/Action");
    ASSERT_NE(action, nullptr);
    w.Tap(*action);
    w.runner->Step(2);
    EXPECT_FALSE(w.popups->IsOpendPopupObject(GamePopup::PopupPurchaseRotateMode));
    w.runner->StepSeconds(15.2);
    ASSERT_TRUE(w.CloseAdvert(0.1));
    w.runner->Step(2);
    auto* offer = dynamic_cast<PopupPurchaseRotate*>(w.popups->CurrentPopup.Get());
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->desc->GetText(), PopupPurchaseRotate::TRY_TEXT);
    EXPECT_EQ(w.gameTaps, 0);
}

}  // namespace
