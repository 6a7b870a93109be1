#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <optional>

#include "economy/RewardedAdvert.h"
#include "engine/Signal.h"
#include "monetisation/AdCard.h"
#include "monetisation/IAdNetwork.h"
#include "shell/MonoSingleton.h"

namespace platform {
class DesktopAdProvider;
}

// The advert service the game calls: rewarded adverts for a reward (it is also the running app's
// RewardedAdvert, which the advert-paid gifts ask), interstitials for the pacing, the banner. Once a
// frame it collects the adapter's state, closes the loading popup and delivers the reward of a
// watched advert (once), and tells the listeners of a closed interstitial.
//
//   AdNetworkManager::Instance().ShowRewardAVIAd([](bool earned) { if (earned) GiveCoins(); });
class AdNetworkManager : public MonoSingleton<AdNetworkManager>, public RewardedAdvert {
public:
    // Makes the adapter; by default the mediation adapter over the desktop test adverts.
    using NetworkFactory = std::function<std::unique_ptr<IAdNetwork>(AdNetworkManager&)>;

    static constexpr const char* NO_ADS_KEY = "NoAds";
    static constexpr const char* EARLY_CLOSE_TITLE = "No reward this time";
    static constexpr const char* EARLY_CLOSE_MESSAGE =
        "The reward needs the whole video. Watch it to the end to collect it.";

    bool interstitialDismissed = false;
    engine::Signal<> OnInterstitialDismissed;
    std::function<void(bool)> eventAdClose;
    std::unique_ptr<IAdNetwork> adNetwork;
    bool NoAds = false;
    bool isInit = false;
    // Rewarded adverts the player closed before their end (each told so).
    int earlyCloses = 0;

    NetworkFactory networkFactory;
    // Longest wait (seconds) with the loading popup open and no advert on screen; from the
    // setting "ad_loading_timeout_s".
    double loadingTimeoutSeconds = 8.0;

    // Called once when the UI manager starts.
    void AdNetworkInit();
    // Shows a rewarded advert if one is ready (under the loading popup), else starts a load and
    // shows nothing. closeHandler replaces the previous one; it is called with true, once, when a
    // shown advert was watched to the end, and never otherwise.
    void ShowRewardAVIAd(std::function<void(bool)> closeHandler);
    void ShowRewarded(std::function<void(bool)> closeHandler) override {
        ShowRewardAVIAd(std::move(closeHandler));
    }
    void ShowInterstitalAd();
    void ShowBanner();
    void CreateBanner();
    void HideBanner();
    void DestoryBanner();

    // A house advert's call to action: it leads there at once, or once the full-screen advert
    // showing it has gone.
    void OnHouseAdvertAction(AdCard::Subject subject);

    // Canvas height the banner takes at the bottom of the screen (0 when none is shown).
    [[nodiscard]] float BannerSpace() const;
    // A full-screen advert covers the game (input below it is blocked; the back key should wait).
    [[nodiscard]] static bool IsAdvertOnScreen();
    // The desktop test adverts in use (null with another provider or before AdNetworkInit).
    [[nodiscard]] platform::DesktopAdProvider* DesktopProvider() const;

    ~AdNetworkManager() override;
    void Update() override;
    void OnDestroy() override;

    // The default adapter: the mediation adapter with the unit ids and key from the settings
    // ("ad_sdk_key", "ad_interstitial_unit", "ad_rewarded_unit", "ad_banner_unit") over a new
    // desktop provider drawing the house adverts.
    static std::unique_ptr<IAdNetwork> MakeDesktopNetwork(AdNetworkManager& manager);

protected:
    void OnAttached() override;

private:
    [[nodiscard]] static std::int64_t Now();
    void CloseLoading();
    void ShowEarlyCloseNotice();

    engine::Weak<platform::DesktopAdProvider> desktop;
    bool loadingOpen = false;
    bool loadingSawAdvert = false;
    std::optional<AdCard::Subject> houseAction;
    std::int64_t loadingSince = 0;
};
