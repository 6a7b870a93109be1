#pragma once

#include <functional>
#include <string>

#include "engine/Color.h"

namespace platform {

// The calls the game makes on an advert-mediation SDK, and the events the SDK raises. A desktop
// build implements it with DesktopAdProvider (test adverts drawn over the game); a phone build
// binds the platform's mediation SDK behind the same calls.
//
// Contract: every event is raised on the main thread, between frames or during a frame's update,
// never from inside one of the calls below (a binding whose SDK calls back on its own thread posts
// the events through the app's main-thread queue). Unit ids are opaque texts from the settings.
class AdSdk {
public:
    enum class BannerPosition { BottomCenter, TopCenter };

    // Event handlers; an empty one is not called. "Registering for an event" sets its handler.
    struct Events {
        std::function<void()> sdkInitialized;

        std::function<void(const std::string& unit)> interstitialLoaded;
        std::function<void(const std::string& unit, int errorCode)> interstitialLoadFailed;
        std::function<void(const std::string& unit, int errorCode)> interstitialDisplayFailed;
        std::function<void(const std::string& unit)> interstitialDisplayed;
        std::function<void(const std::string& unit)> interstitialHidden;

        std::function<void(const std::string& unit)> rewardedLoaded;
        std::function<void(const std::string& unit, int errorCode)> rewardedLoadFailed;
        std::function<void(const std::string& unit, int errorCode)> rewardedDisplayFailed;
        std::function<void(const std::string& unit)> rewardedDisplayed;
        std::function<void(const std::string& unit)> rewardedClicked;
        std::function<void(const std::string& unit)> rewardedHidden;
        std::function<void(const std::string& unit)> rewardReceived;
    };

    // Error codes carried by the failure events.
    static constexpr int ERROR_NO_FILL = 204;
    static constexpr int ERROR_NOT_READY = -5201;
    static constexpr int ERROR_ALREADY_SHOWING = -5202;
    static constexpr int ERROR_NOT_INITIALIZED = -5203;

    virtual ~AdSdk() = default;

    Events events;

    virtual void SetSdkKey(const std::string& key) = 0;
    // Starts the SDK; sdkInitialized follows (at once or later).
    virtual void InitializeSdk() = 0;
    [[nodiscard]] virtual bool IsInitialized() const = 0;

    // --- banner ----------------------------------------------------------------------------------
    virtual void CreateBanner(const std::string& unit, BannerPosition position) = 0;
    virtual void SetBannerBackgroundColor(const std::string& unit, engine::Color color) = 0;
    virtual void ShowBanner(const std::string& unit) = 0;
    virtual void HideBanner(const std::string& unit) = 0;
    // Ignores a unit without a banner.
    virtual void DestroyBanner(const std::string& unit) = 0;

    // --- full-screen adverts -------------------------------------------------------------------
    // A load while one is in flight or one is ready for the unit is ignored.
    virtual void LoadInterstitial(const std::string& unit) = 0;
    [[nodiscard]] virtual bool IsInterstitialReady(const std::string& unit) const = 0;
    virtual void ShowInterstitial(const std::string& unit) = 0;
    virtual void LoadRewardedAd(const std::string& unit) = 0;
    [[nodiscard]] virtual bool IsRewardedAdReady(const std::string& unit) const = 0;
    virtual void ShowRewardedAd(const std::string& unit) = 0;
};

}  // namespace platform
