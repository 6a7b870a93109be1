/*
 * Decides when a run is interrupted by an advert, the subscription offer or the daily reward. Init
 * creates the advert controller; until then the counters and the resume check do nothing.
 * CountryRequest and SubscriptionCheck are routines that continue over several frames: one feeds
 * the country code to the controller, the other leads to the offer or the reward. Both use this
 * object after each wait, so it must outlive them.
 */
#include "progression/SessionPacing.h"
#include "server/ServerTime.h"

#include "economy/PopupDailyReward.h"
#include "monetisation/IAPManager.h"
#include "platform/Geolocation.h"

#include <nlohmann/json.hpp>

#include "board/GamePopups.h"
#include "economy/DateTimeText.h"
#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "monetisation/AdNetworkManager.h"
#include "monetisation/AdViewController.h"
#include "platform/HttpClient.h"
#include "server/GameOptions.h"
#include "shell/PopupManager.h"
#include "shell/PopupUtils.h"
#include "tables/Settings.h"

SessionPacing::SessionPacing(std::function<TimePoint()> now_, std::function<int()> totalCompletedLevels_)
    : now(std::move(now_)), totalCompletedLevels(std::move(totalCompletedLevels_)) {}

SessionPacing::~SessionPacing() = default;

// True only when the manager really returned a popup; the offer's once-a-day mark depends on that
// answer.
bool SessionPacing::Open(PopupType type, const EventData& data, PopupClosed onClosed) {
    return Plover::PopupManager::Instance().ShowByItself(type, data, std::move(onClosed)) != nullptr;
}

bool SessionPacing::OfferShownToday() const {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return false;
    // The setting holds a bare date, so midnight is added to make a full time for Parse. Text that
    // does not parse counts as not shown.
    const auto shown = DateTimeText::Parse(app->GetPrefs().GetString(OFFER_SHOWN_PREF, "") + " 00:00:00");
    // Only a later calendar day brings the offer again (a clock moved back does not).
    return shown && !PopupUtils::IsDifferentDay(*shown, ServerTime::LocalNow());
}

bool SessionPacing::OpenSubscriptionOffer(PopupClosed onClosed) {
    engine::App* app = engine::App::CurrentOrNull();
    // Never under a full-screen advert nor straight after one, and at most once a calendar day.
    if (!app || OfferShownToday() || AdNetworkManager::IsAdvertOnScreen()) return false;
    if (!Open(GamePopup::PopupSubscribe, {true}, std::move(onClosed))) return false;
    // Written only after the popup opened, so a showing that failed does not use up the day. The
    // first ten characters are the date part that OfferShownToday reads back.
    app->GetPrefs().SetString(OFFER_SHOWN_PREF, DateTimeText::Format(ServerTime::LocalNow()).substr(0, 10));
    return true;
}

void SessionPacing::Init() {
    adViewController = std::make_unique<AdViewController>();
    // The hooks are set before the controller's own Init, so they are ready if it calls them.
    adViewController->now = now;
    adViewController->totalCompletedLevels = totalCompletedLevels;
    adViewController->isAdFree = [] { return PlayerDataManager::Instance().ADFree(); };
    adViewController->Init();
    if (engine::App* app = engine::App::CurrentOrNull()) {
        // A code stored by an earlier CountryRequest applies at once and makes NeedsCountryLookup
        // false.
        const std::string code = app->GetPrefs().GetString("country-code", "");
        if (!code.empty()) {
            countryCode = code;
            adViewController->UpdateADConditionByCountryCode(code);
        }
    }
}

bool SessionPacing::NeedsCountryLookup() const {
    return countryCode.empty() && engine::App::CurrentOrNull() != nullptr;
}

void SessionPacing::CountLevelStart() {
    if (!adViewController) return;
    // Raised before the check, so the check already counts this start.
    adViewController->playCount += 1;
    CheckInterstitial();
}

void SessionPacing::CountReset() {
    if (!adViewController) return;
    adViewController->resetCount += 1;
    CheckInterstitial();
}

void SessionPacing::CheckInterstitial() {
    if (adViewController) adViewController->CheckInterstitialShow(false);
}

void SessionPacing::OnAppPause() {
    lastSessionTime = now();
}

void SessionPacing::OnAppResume() {
    if (!adViewController) return;
    // Whole seconds, cut down, and compared strictly: with a stay of 30, an absence of 30.9
    // seconds counts as 30 and asks for nothing, while 31 does.
    auto away = std::chrono::duration_cast<std::chrono::seconds>(now() - lastSessionTime).count();
    if (away > adViewController->SleepStay()) {
        adViewController->CheckInterstitialShow(true);
        // Moves the mark, so another resume without a pause in between measures from here.
        lastSessionTime = now();
    }
}

engine::Routine SessionPacing::CountryRequest() {
    const auto& settings = tables::Settings::Instance();
    // Offline ends the lookup without a request; the code stays empty, so a lookup is still
    // reported as needed.
    if (settings.GetBool("offline")) co_return;
    platform::Geolocation geo;
    if (!geo.Start({settings.Get("geolocation_endpoint"), settings.Get("geolocation_key")})) co_return;
    while (!geo.Poll()) co_await engine::NextFrame();
    // One try; a failed or malformed answer leaves the ad conditions as they are.
    if (!geo.CountryCode()) co_return;
    countryCode = *geo.CountryCode();
    if (engine::App* app = engine::App::CurrentOrNull())
        app->GetPrefs().SetString("country-code", countryCode);
    // Checked again because the lookup can finish without Init having created a controller.
    if (adViewController) adViewController->UpdateADConditionByCountryCode(countryCode);
}

engine::Routine SessionPacing::SubscriptionCheck() {
    co_await engine::NextFrame();
    co_await engine::NextFrame();
    // A subscriber gets the day's gift instead of the offer, once the store has answered. A store
    // that could not start answers from the last state it reported (and is asked again when it
    // starts), so a paying player is not taken for a new one.
    IAPManager* iap = &IAPManager::Instance();
    // Either flag ends the wait, so a store that fails to start does not hold the daily checks up
    // for good.
    engine::RoutineWait storeAnswered = engine::Until([iap] { return iap->IsStoreInitialized || iap->IsStoreInitFailed; });
    co_await storeAnswered;
    if (iap->CheckSubscription()) {
        co_await engine::NextFrame();
        if (!PlayerDataManager::Instance().IsFirstAppInstall) ShowDailyRewardPopup();
        co_return;
    }
    PlayerDataManager& player = PlayerDataManager::Instance();
    // On a first install neither popup opens; the subscriber's branch above keeps the same rule
    // for the reward.
    if (player.IsFirstAppInstall) co_return;
    // With the option at 10, a player with 9 completed levels gets neither the offer nor the
    // reward, and one with 10 gets both in turn.
    if (totalCompletedLevels() >= GameOptions::GetOptionValue(GameOptions::INTERSTITIAL_START_LEVEL, 10)) {
        const bool opened = OpenSubscriptionOffer([this](bool, const EventData&) { ShowDailyRewardPopup(); });
        // The reward normally waits for the offer to close. When the offer did not open, it has to
        // be shown from here.
        if (!opened) ShowDailyRewardPopup();
    }
}

void SessionPacing::ShowDailyRewardPopup() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return;
    if (PopupDailyReward::ClaimedToday()) return;
    Open(GamePopup::PopupDailyReward, {true}, {});
}
