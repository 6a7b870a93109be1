/*
 * Drives an advert SDK with one banner, one interstitial and one rewarded unit, and turns its
 * events into states that the manager polls. Init installs the start-up handler; once the SDK
 * reports ready, the adapter makes the banner, registers the other handlers and starts the first
 * loads. Those handlers mostly set flags and reload times: Tick sends the reloads that are due and
 * UpdateCheckState consumes the flags, so both need calling every frame. The SDK is fetched anew
 * for each use and may be null, in which case nothing is sent.
 */
#include "monetisation/AdNetworkMediation.h"

#include <cmath>

#include "engine/Clock.h"
#include "platform/AdSdk.h"
#include "shell/ServiceRegistry.h"

AdNetworkMediation::AdNetworkMediation(SdkAccess access) : sdk(std::move(access)) {}

AdNetworkMediation::~AdNetworkMediation() {
    // The handlers point at this adapter.
    if (platform::AdSdk* s = sdk ? sdk() : nullptr) s->events = {};
}

std::int64_t AdNetworkMediation::Now() {
    const engine::Clock* clock = ServiceRegistry::Clock();
    // Without a clock the time stands at 0, so scheduled reloads do not come due.
    return clock ? clock->UnscaledTimeTicks() : 0;
}

double AdNetworkMediation::ReloadDelaySeconds(int retryAttempt) {
    // Doubles with each attempt: 0 gives 1 second, 1 gives 2, 3 gives 8. Negative attempts count
    // as 0.
    return std::ldexp(1.0, retryAttempt < 0 ? 0 : retryAttempt);
}

std::int64_t AdNetworkMediation::DueAfter(int retryAttempt) {
    // The delay has no upper limit; past a century it saturates instead of overflowing.
    const double seconds = std::min(ReloadDelaySeconds(retryAttempt), 3.2e9);
    // The cap first bites at attempt 32, where 2^32 seconds (about 4.29e9) exceeds 3.2e9.
    return Now() + static_cast<std::int64_t>(seconds * engine::Clock::TICKS_PER_SECOND);
}

void AdNetworkMediation::Init() {
    platform::AdSdk* s = sdk ? sdk() : nullptr;
    if (!s) return;
    // Installed before InitializeSdk, so the event is not missed even if the SDK raises it during
    // that call. The handler captures this, which is why the destructor empties the events.
    s->events.sdkInitialized = [this] {
        // Must be set first, because CreateBanner returns early while it is false.
        IsSdkInitialized = true;
        if (!(isAdFree && isAdFree())) CreateBanner();
        // Handlers are registered before each first load, so that its outcome cannot arrive
        // unheard. An ad-free player gets no banner, but the loads still start.
        RegisterInterstitialEvents();
        RequestInterstitial();
        RegisterRewardedEvents();
        RequestRewardedVideo();
    };
    s->SetSdkKey(SdkKey);
    s->InitializeSdk();
}

// --- banner ---------------------------------------------------------------------------------------

void AdNetworkMediation::CreateBanner() {
    platform::AdSdk* s = sdk ? sdk() : nullptr;
    if (!s || !IsSdkInitialized) return;
    // Calling this again replaces the banner rather than adding a second one.
    s->DestroyBanner(BannerAdUnitId);  // a unit without a banner is ignored
    s->CreateBanner(BannerAdUnitId, platform::AdSdk::BannerPosition::BottomCenter);
    s->SetBannerBackgroundColor(BannerAdUnitId, {0, 0, 0, 1});
    s->ShowBanner(BannerAdUnitId);
    bannerCreated = true;
    bannerVisible = true;
}

void AdNetworkMediation::ShowBanner() {
    platform::AdSdk* s = sdk ? sdk() : nullptr;
    // A banner that was never created, or has been destroyed, is not made here; that takes
    // CreateBanner.
    if (!s || !bannerCreated) return;
    s->ShowBanner(BannerAdUnitId);
    bannerVisible = true;
}

void AdNetworkMediation::HideBanner() {
    platform::AdSdk* s = sdk ? sdk() : nullptr;
    if (!s || !bannerCreated) return;
    s->HideBanner(BannerAdUnitId);
    bannerVisible = false;
}

void AdNetworkMediation::DestroyBanner() {
    platform::AdSdk* s = sdk ? sdk() : nullptr;
    if (s && bannerCreated) s->DestroyBanner(BannerAdUnitId);
    // The flags are cleared even when the SDK is already gone, so no banner space is reserved for
    // it.
    bannerCreated = false;
    bannerVisible = false;
}

// --- interstitial -----------------------------------------------------------------------------------

void AdNetworkMediation::RegisterInterstitialEvents() {
    platform::AdSdk* s = sdk ? sdk() : nullptr;
    if (!s) return;
    // A successful load brings the delay back to its start. The next failure or hide raises the
    // attempt to 1, so the reload comes after 2 seconds.
    s->events.interstitialLoaded = [this](const std::string&) { interstitialRetryAttempt = 0; };
    s->events.interstitialLoadFailed = [this](const std::string&, int) {
        readyInterstitalClosed = true;
        ++interstitialRetryAttempt;
        ScheduleInterstitialReload();
    };
    s->events.interstitialDisplayFailed = [this](const std::string&, int) {
        ++interstitialRetryAttempt;
        ScheduleInterstitialReload();
    };
    // Adverts are used up by being shown, so a hide also schedules a load. The reload time is set
    // before the callback runs.
    s->events.interstitialHidden = [this](const std::string&) {
        ++interstitialRetryAttempt;
        ScheduleInterstitialReload();
        if (onInterstitialDismissed) onInterstitialDismissed();
    };
}

void AdNetworkMediation::ScheduleInterstitialReload() {
    // There is one reload time per format: a later event overwrites a pending one instead of
    // queuing a second load.
    interstitialReloadAt = DueAfter(interstitialRetryAttempt);
}

void AdNetworkMediation::RequestInterstitial() {
    if (platform::AdSdk* s = sdk ? sdk() : nullptr) s->LoadInterstitial(InterstitialAdUnitId);
}

void AdNetworkMediation::ShowInterstitial() {
    // Checked again here, so a direct call with nothing loaded starts a load instead of a show.
    if (IsInterstitialReady()) {
        if (platform::AdSdk* s = sdk ? sdk() : nullptr) s->ShowInterstitial(InterstitialAdUnitId);
    } else {
        RequestInterstitial();
    }
}

bool AdNetworkMediation::IsInterstitialReady() {
    platform::AdSdk* s = sdk ? sdk() : nullptr;
    return s && s->IsInterstitialReady(InterstitialAdUnitId);
}

// --- rewarded --------------------------------------------------------------------------------------

void AdNetworkMediation::RegisterRewardedEvents() {
    platform::AdSdk* s = sdk ? sdk() : nullptr;
    if (!s) return;
    s->events.rewardedLoaded = [this](const std::string&) { rewardedRetryAttempt = 0; };
    s->events.rewardedLoadFailed = [this](const std::string&, int) {
        ++rewardedRetryAttempt;
        ScheduleRewardedReload();
    };
    s->events.rewardedDisplayFailed = [this](const std::string&, int) {
        // The failure is kept in its own flag, so that UpdateCheckState reports Failed and the
        // early-close notice is not shown for an advert that never appeared.
        rewardedDisplayed = false;
        rewardedDisplayFailed = true;
        ++rewardedRetryAttempt;
        ScheduleRewardedReload();
    };
    s->events.rewardedDisplayed = [this](const std::string&) { rewardedDisplayed = true; };
    s->events.rewardedClicked = [](const std::string&) {};
    // A hide does not yet say whether the reward was earned. It starts the wait that
    // UpdateCheckState measures from rewardedHiddenAt.
    s->events.rewardedHidden = [this](const std::string&) {
        rewardedDisplayed = false;
        readyRewardedVideoClosed = true;
        rewardedHiddenAt = Now();
        ++rewardedRetryAttempt;
        ScheduleRewardedReload();
    };
    // May arrive before or after the hide; the flag alone reports nothing until the advert has
    // closed.
    s->events.rewardReceived = [this](const std::string&) { readyRewardedVideoReward = true; };
}

void AdNetworkMediation::ScheduleRewardedReload() {
    rewardedReloadAt = DueAfter(rewardedRetryAttempt);
}

void AdNetworkMediation::RequestRewardedVideo() {
    if (platform::AdSdk* s = sdk ? sdk() : nullptr) s->LoadRewardedAd(RewardedAdUnitId);
}

void AdNetworkMediation::ShowRewardedVideo() {
    // Leaves the flags untouched when no advert is ready, so a reward still awaited from the last
    // one is not lost.
    if (!IsRewardedVideoReady()) return;
    // A reward still awaited for the last advert has had its chance: it must not count for this one.
    readyRewardedVideoClosed = false;
    // A reward left over from an earlier advert must not count for this one.
    readyRewardedVideoReward = false;
    if (platform::AdSdk* s = sdk ? sdk() : nullptr) s->ShowRewardedAd(RewardedAdUnitId);
}

bool AdNetworkMediation::IsRewardedVideoReady() {
    platform::AdSdk* s = sdk ? sdk() : nullptr;
    return s && s->IsRewardedAdReady(RewardedAdUnitId);
}

// --- frame -----------------------------------------------------------------------------------------

AdNetworkState AdNetworkMediation::UpdateCheckState() {
    // Reports at most one state per call, and a closed advert goes before a failed one. If the
    // reward comes two frames after the hide, the calls in between answer None and the next one
    // Rewarded; without it the answer turns to Closed once the wait is over.
    if (readyRewardedVideoClosed) {
        // The reward may follow the hide by a frame or more: "closed without reward" is decided
        // only when none came within the wait.
        const bool rewarded = readyRewardedVideoReward;
        const bool waited = double(Now() - rewardedHiddenAt) / engine::Clock::TICKS_PER_SECOND >= REWARD_WAIT_SECONDS;
        if (!rewarded && !waited) return AdNetworkState::None;
        // Both flags are cleared together, so one advert yields one result.
        readyRewardedVideoClosed = false;
        readyRewardedVideoReward = false;
        RequestRewardedVideo();
        return rewarded ? AdNetworkState::Rewarded : AdNetworkState::Closed;
    }
    if (rewardedDisplayFailed) {
        // Not produced: the manager stops waiting for it.
        rewardedDisplayFailed = false;
        return AdNetworkState::Failed;
    }
    if (readyInterstitalClosed) {
        // The failed load already has its reload scheduled after the growing delay; loading again
        // at once as well would retry every load time and make that delay meaningless.
        readyInterstitalClosed = false;
    }
    return AdNetworkState::None;
}

void AdNetworkMediation::Tick() {
    const std::int64_t now = Now();
    if (interstitialReloadAt && now >= *interstitialReloadAt) {
        // Cleared before the request, so that a load failing during the call can set a new time
        // that is not wiped afterwards.
        interstitialReloadAt.reset();
        RequestInterstitial();
    }
    if (rewardedReloadAt && now >= *rewardedReloadAt) {
        rewardedReloadAt.reset();
        RequestRewardedVideo();
    }
}

std::optional<double> AdNetworkMediation::InterstitialReloadIn() const {
    if (!interstitialReloadAt) return std::nullopt;
    // Turns negative when the reload is due but Tick has not yet run; no value means that none is
    // scheduled.
    return double(*interstitialReloadAt - Now()) / engine::Clock::TICKS_PER_SECOND;
}

std::optional<double> AdNetworkMediation::RewardedReloadIn() const {
    if (!rewardedReloadAt) return std::nullopt;
    return double(*rewardedReloadAt - Now()) / engine::Clock::TICKS_PER_SECOND;
}
