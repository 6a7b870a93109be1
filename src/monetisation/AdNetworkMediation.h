#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "monetisation/IAdNetwork.h"

namespace platform {
class AdSdk;
}

// The adapter over the mediation SDK: it loads adverts, reloads failed ones after growing delays
// (2, 4, 8, 16 s ... on the frame loop) and turns the SDK's events into flags that the manager
// collects once a frame through UpdateCheckState. SDK events only set flags, move counters and
// schedule reloads.
class AdNetworkMediation final : public IAdNetwork {
public:
    // The SDK, or null once it is gone (every call then does nothing).
    using SdkAccess = std::function<platform::AdSdk*()>;

    int rewardedRetryAttempt = 0;
    int interstitialRetryAttempt = 0;
    bool IsSdkInitialized = false;
    bool readyRewardedVideoClosed = false;
    bool readyRewardedVideoReward = false;
    bool readyInterstitalClosed = false;
    std::string SdkKey;
    std::string InterstitialAdUnitId;
    std::string RewardedAdUnitId;
    std::string BannerAdUnitId;

    // Called when an interstitial was closed (the manager's dismissal flag).
    std::function<void()> onInterstitialDismissed;
    // Ad-free players get no banner; false when unset.
    std::function<bool()> isAdFree;

    // How long after a rewarded advert's "hidden" its reward may still arrive; only then is it
    // decided that it was closed without one.
    static constexpr double REWARD_WAIT_SECONDS = 0.5;

    explicit AdNetworkMediation(SdkAccess sdk);
    ~AdNetworkMediation() override;

    // The delay of a reload scheduled with the given (already raised) retry counter: 2^n seconds.
    [[nodiscard]] static double ReloadDelaySeconds(int retryAttempt);

    void Init() override;
    void CreateBanner() override;
    void ShowBanner() override;
    void HideBanner() override;
    void DestroyBanner() override;
    void RequestInterstitial() override;
    void ShowInterstitial() override;
    [[nodiscard]] bool IsInterstitialReady() override;
    void RequestRewardedVideo() override;
    void ShowRewardedVideo() override;
    [[nodiscard]] bool IsRewardedVideoReady() override;
    [[nodiscard]] AdNetworkState UpdateCheckState() override;
    [[nodiscard]] bool IsRewardedVideoShowing() const override { return rewardedDisplayed; }
    [[nodiscard]] bool IsBannerVisible() const override { return bannerVisible; }
    void Tick() override;

    // Seconds (unscaled clock) until the scheduled reload of each kind runs, if one is scheduled.
    [[nodiscard]] std::optional<double> InterstitialReloadIn() const;
    [[nodiscard]] std::optional<double> RewardedReloadIn() const;

private:
    [[nodiscard]] static std::int64_t Now();
    [[nodiscard]] static std::int64_t DueAfter(int retryAttempt);
    void RegisterInterstitialEvents();
    void RegisterRewardedEvents();
    void ScheduleInterstitialReload();
    void ScheduleRewardedReload();

    SdkAccess sdk;
    // Run times (unscaled ticks) of the scheduled reloads.
    std::optional<std::int64_t> interstitialReloadAt;
    std::optional<std::int64_t> rewardedReloadAt;
    bool bannerCreated = false;
    bool bannerVisible = false;
    bool rewardedDisplayed = false;
    bool rewardedDisplayFailed = false;
    std::int64_t rewardedHiddenAt = 0;
};
