/*
 * Stands between the game and one advert adapter: callers ask for adverts here, and Update, once a
 * frame, turns what the adapter reports into results. AdNetworkInit must come first, as it makes
 * the adapter; without one no advert is shown. Rewards and dismissed interstitials are held until
 * Update, so the game's handlers run outside the SDK's callbacks. Two conditions are kept apart:
 * NoAds stops the whole service, while IsPlayerAdFree stops banner and interstitials but leaves
 * rewarded adverts.
 */
#include "monetisation/AdNetworkManager.h"

#include <utility>

#include "engine/App.h"
#include "engine/Clock.h"
#include "monetisation/AdCard.h"
#include "monetisation/AdFreeStatus.h"
#include "monetisation/AdNetworkMediation.h"
#include "platform/DesktopAdProvider.h"
#include "shell/PopupManager.h"
#include "shell/UIManager.h"
#include "tables/Settings.h"

std::int64_t AdNetworkManager::Now() {
    // Unscaled time keeps the waits running when game time is slowed or paused. Without a clock
    // the time stays 0 and the loading timeout cannot run out.
    const engine::Clock* clock = ServiceRegistry::Clock();
    return clock ? clock->UnscaledTimeTicks() : 0;
}

std::unique_ptr<IAdNetwork> AdNetworkManager::MakeDesktopNetwork(AdNetworkManager& manager) {
    engine::World* world = manager.GetWorld();
    if (!world) return nullptr;
    auto& provider = platform::DesktopAdProvider::Create(*world, &AdCard::Build);
    manager.desktop = &provider;
    // The adapter fetches the provider through this weak pointer and gets null once the provider
    // is gone, instead of a dangling pointer.
    engine::Weak<platform::DesktopAdProvider> weak(&provider);
    auto mediation =
        std::make_unique<AdNetworkMediation>([weak]() -> platform::AdSdk* { return weak.Get(); });
    const auto& settings = tables::Settings::Instance();
    mediation->SdkKey = settings.Get("ad_sdk_key");
    mediation->InterstitialAdUnitId = settings.Get("ad_interstitial_unit", "");
    mediation->RewardedAdUnitId = settings.Get("ad_rewarded_unit", "");
    mediation->BannerAdUnitId = settings.Get("ad_banner_unit", "");
    // Empty ids in the settings still name three distinct units on the desktop.
    if (mediation->InterstitialAdUnitId.empty()) mediation->InterstitialAdUnitId = "desktop-interstitial";
    if (mediation->RewardedAdUnitId.empty()) mediation->RewardedAdUnitId = "desktop-rewarded";
    if (mediation->BannerAdUnitId.empty()) mediation->BannerAdUnitId = "desktop-banner";
    return mediation;
}

void AdNetworkManager::AdNetworkInit() {
    // Later calls end here, so NoAds and the settings are read once and the adapter is not
    // replaced.
    if (isInit) return;
    isInit = true;
    if (engine::App* app = engine::App::CurrentOrNull())
        NoAds = app->GetObscuredPrefs().GetInt(NO_ADS_KEY, 0) != 0;
    const auto& settings = tables::Settings::Instance();
    // At least one second, so that a setting of 0 or less cannot close the loading popup almost at
    // once.
    if (settings.Has("ad_loading_timeout_s"))
        loadingTimeoutSeconds = std::max(1, settings.GetInt("ad_loading_timeout_s", 8));
    adNetwork = networkFactory ? networkFactory(*this) : MakeDesktopNetwork(*this);
    // Only the mediation adapter has these hooks. They are set before Init, because the SDK's
    // start-up handler asks isAdFree before it makes the banner.
    if (auto* mediation = dynamic_cast<AdNetworkMediation*>(adNetwork.get())) {
        engine::Weak<AdNetworkManager> weakSelf(this);
        // Only raises a flag; Update tells the listeners after it has dealt with the rewarded
        // advert and the loading popup.
        mediation->onInterstitialDismissed = [weakSelf] {
            if (AdNetworkManager* m = weakSelf.Get()) m->interstitialDismissed = true;
        };
        mediation->isAdFree = [] { return IsPlayerAdFree(); };
    }
    if (adNetwork && !NoAds) adNetwork->Init();
}

void AdNetworkManager::ShowRewardAVIAd(std::function<void(bool)> closeHandler) {
    // Stored before the checks, so it replaces the previous handler even when no advert is shown.
    eventAdClose = std::move(closeHandler);
    if (!adNetwork || NoAds) return;
    if (adNetwork->IsRewardedVideoReady()) {
        UIManager::Instance().ShowLoading();
        loadingOpen = true;
        loadingSince = Now();
        adNetwork->ShowRewardedVideo();
    } else {
        adNetwork->RequestRewardedVideo();
    }
}

void AdNetworkManager::ShowInterstitalAd() {
    if (NoAds || !adNetwork || IsPlayerAdFree()) return;
    // An interstitial that is not ready is only requested: this call shows nothing, and the caller
    // has to ask again later.
    if (adNetwork->IsInterstitialReady())
        adNetwork->ShowInterstitial();
    else
        adNetwork->RequestInterstitial();
}

void AdNetworkManager::ShowBanner() {
    if (NoAds || !adNetwork || IsPlayerAdFree()) return;
    adNetwork->ShowBanner();
}

void AdNetworkManager::CreateBanner() {
    if (NoAds || !adNetwork || IsPlayerAdFree()) return;
    adNetwork->CreateBanner();
}

void AdNetworkManager::HideBanner() {
    if (adNetwork) adNetwork->HideBanner();
}

void AdNetworkManager::DestoryBanner() {
    if (adNetwork) adNetwork->DestroyBanner();
}

float AdNetworkManager::BannerSpace() const {
    // An ad-free player gets 0 at once, even before Update has hidden the banner.
    if (NoAds || !adNetwork || !adNetwork->IsBannerVisible() || IsPlayerAdFree()) return 0.0f;
    return platform::DesktopAdProvider::BANNER_HEIGHT;
}

bool AdNetworkManager::IsAdvertOnScreen() {
    AdNetworkManager* m = ServiceRegistry::Get<AdNetworkManager>();
    if (!m) return false;
    // Without the desktop provider only a rewarded advert counts, as that is all the adapter is
    // asked about here.
    if (platform::DesktopAdProvider* p = m->DesktopProvider()) return p->ShowingFormat().has_value();
    return m->adNetwork && m->adNetwork->IsRewardedVideoShowing();
}

platform::DesktopAdProvider* AdNetworkManager::DesktopProvider() const {
    return desktop.Get();
}

void AdNetworkManager::ShowEarlyCloseNotice() {
    ++earlyCloses;
    if (Plover::PopupManager::Exists())
        Plover::PopupManager::Instance().OpenCommonPopup(PopupType::PopupCommonInfo, EARLY_CLOSE_TITLE,
                                                         EARLY_CLOSE_MESSAGE);
}

void AdNetworkManager::OnHouseAdvertAction(AdCard::Subject subject) {
    houseAction = subject;
    // With nothing in the way the action runs now, as for a banner; otherwise Update runs it
    // later, and a further press before then replaces the subject. The exchange empties
    // houseAction before Lead, so one press leads once.
    if (!IsAdvertOnScreen() && !loadingOpen) AdCard::Lead(*std::exchange(houseAction, std::nullopt));
}

void AdNetworkManager::CloseLoading() {
    // Makes repeated calls within one frame harmless: the popup is hidden once.
    if (!loadingOpen) return;
    loadingOpen = false;
    loadingSawAdvert = false;
    UIManager::Instance().HideLoading();
}

void AdNetworkManager::Update() {
    if (!isInit || NoAds || !adNetwork) return;
    adNetwork->Tick();
    // The advert has gone: the loading popup goes with it, while its reward may still be on its way.
    if (loadingOpen && adNetwork->IsRewardedVideoShowing()) loadingSawAdvert = true;
    // The advert must have been seen first; otherwise the frames between the show call and its
    // appearance would already close the popup.
    if (loadingOpen && loadingSawAdvert && !adNetwork->IsRewardedVideoShowing()) CloseLoading();
    // Each result is handed over once, so a second caller elsewhere could swallow a reward.
    switch (adNetwork->UpdateCheckState()) {
        case AdNetworkState::Closed:
            CloseLoading();
            // Closed before its end: the player is told why nothing came.
            if (eventAdClose) ShowEarlyCloseNotice();
            break;
        case AdNetworkState::Failed:
            CloseLoading();
            break;
        case AdNetworkState::Rewarded: {
            CloseLoading();
            // One reward per watched advert: the handler is used up by it.
            auto handler = std::exchange(eventAdClose, {});
            // The handler has already left eventAdClose, so it can ask for another rewarded advert
            // without its new handler being wiped.
            if (handler) handler(true);
            break;
        }
        case AdNetworkState::None:
            break;
    }
    // The loading popup never outstays an advert that does not come.
    if (loadingOpen && !adNetwork->IsRewardedVideoShowing() &&
        double(Now() - loadingSince) / engine::Clock::TICKS_PER_SECOND > loadingTimeoutSeconds)
        CloseLoading();
    // After the advert and its loading popup are gone, so that nothing closes what it opens.
    if (houseAction && !IsAdvertOnScreen() && !loadingOpen) AdCard::Lead(*std::exchange(houseAction, std::nullopt));
    if (interstitialDismissed) {
        // Lowered before the listeners run, so that a dismissal during Invoke is kept for the next
        // frame.
        interstitialDismissed = false;
        OnInterstitialDismissed.Invoke();
    }
    // The ad-free status may arrive while the banner shows.
    if (adNetwork->IsBannerVisible() && IsPlayerAdFree()) adNetwork->HideBanner();
}

void AdNetworkManager::OnAttached() {
    MonoSingleton::OnAttached();
    ServiceRegistry::Set<RewardedAdvert>(this);
}

AdNetworkManager::~AdNetworkManager() {
    ServiceRegistry::Clear<RewardedAdvert>(this);
}

void AdNetworkManager::OnDestroy() {
    // The banner is removed through the adapter, so this has to come before the reset.
    if (adNetwork) adNetwork->DestroyBanner();
    adNetwork.reset();
}
