#pragma once

// What one frame's check of the advert adapter found.
enum class AdNetworkState {
    None = 0,
    Closed = 1,    // a rewarded advert was closed without its reward
    Failed = 2,    // not produced
    Rewarded = 3,  // a rewarded advert earned its reward
};

// The advert adapter the game talks to; one implementation per mediation SDK.
class IAdNetwork {
public:
    virtual ~IAdNetwork() = default;

    virtual void Init() = 0;
    virtual void CreateBanner() = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    virtual void DestroyBanner() = 0;
    virtual void RequestInterstitial() = 0;
    virtual void ShowInterstitial() = 0;
    [[nodiscard]] virtual bool IsInterstitialReady() = 0;
    virtual void RequestRewardedVideo() = 0;
    virtual void ShowRewardedVideo() = 0;
    [[nodiscard]] virtual bool IsRewardedVideoReady() = 0;
    // Consumes the flags the SDK's events set since the last frame.
    [[nodiscard]] virtual AdNetworkState UpdateCheckState() = 0;

    // A rewarded advert is on screen (between its display and its close).
    [[nodiscard]] virtual bool IsRewardedVideoShowing() const { return false; }
    // The banner was asked to show (it may still be waiting for a fill).
    [[nodiscard]] virtual bool IsBannerVisible() const { return false; }
    // Runs the adapter's timed steps (the scheduled reloads); called once a frame.
    virtual void Tick() {}
};
