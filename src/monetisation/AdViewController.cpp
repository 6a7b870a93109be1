/*
 * Decides at each check whether an interstitial should be asked for now. Init has to run first: it
 * replaces the thresholds of -1, which even a counter of 0 exceeds, and hooks up the dismissal
 * listener. The level flow raises the public counters, CheckInterstitialShow compares them with
 * the thresholds, and ShowInterstitial passes the request on and restarts the pacing.
 */
#include "monetisation/AdViewController.h"

#include "board/GamePopups.h"
#include "economy/DateTimeText.h"
#include "engine/App.h"
#include "monetisation/AdFreeStatus.h"
#include "monetisation/AdNetworkManager.h"
#include "server/GameOptions.h"
#include "shell/PopupManager.h"

AdViewController::AdViewController() {
    adStamp = Now();
}

// The listener captures this, so it must be removed before the object goes. An id of 0 means none
// was added, and the registry lookup copes with a manager that is no longer registered.
AdViewController::~AdViewController() {
    if (dismissedListener == 0) return;
    if (AdNetworkManager* ads = ServiceRegistry::Get<AdNetworkManager>())
        ads->OnInterstitialDismissed.RemoveListener(dismissedListener);
}

AdViewController::TimePoint AdViewController::Now() const {
    return now ? now() : std::chrono::system_clock::now();
}

void AdViewController::Init() {
    lobbyToGameCountThr = GameOptions::GetOptionValue(GameOptions::INTERSTITIAL_COUNT_LOBBY_TO_GAME);
    gameToLobbyCountThr = GameOptions::GetOptionValue(GameOptions::INTERSTITIAL_COUNT_GAME_TO_LOBBY);
    startLevel = GameOptions::GetOptionValue(GameOptions::INTERSTITIAL_START_LEVEL);
    playCountThr = GameOptions::GetOptionValue(GameOptions::INTERSTITIAL_COUNT_PER_GAME);
    elapsedTimeThr = GameOptions::GetOptionValue(GameOptions::INTERSTITIAL_COUNT_PER_SEC);
    resetCountThr = GameOptions::GetOptionValue(GameOptions::INTERSTITIAL_COUNT_PER_RESTART_GAME);
    missCountThr = GameOptions::GetOptionValue(GameOptions::REWARD_COUNT_PER_MISS);
    sleepStay = GameOptions::GetOptionValue(GameOptions::INTERSTITIAL_SLEEP_STAY);
    adStamp = Now();
    if (engine::App* app = engine::App::CurrentOrNull())
        DidIntersitialProvidedToday = app->GetPrefs().GetString(LAST_PROVIDED_PREF, "") == Today();
    // The id test keeps a repeated Init from adding a second listener, which would count each
    // dismissal twice.
    if (engine::App::CurrentOrNull() && dismissedListener == 0)
        dismissedListener = AdNetworkManager::Instance().OnInterstitialDismissed.AddListener(
            [this] { OnInterstitialDismissed(); });
}

bool AdViewController::AdFree() const {
    return IsPlayerAdFree() || (isAdFree && isAdFree());
}

// Looks for a start level under the base key plus "_" and the code. Call it after Init, which
// overwrites startLevel with the general value; without a country key that value stays.
void AdViewController::UpdateADConditionByCountryCode(const std::string& contryCode) {
    std::string key = std::string(GameOptions::INTERSTITIAL_START_LEVEL) + "_" + contryCode;
    if (GameOptions::IsOptionKeyExist(key)) startLevel = GameOptions::GetOptionValue(key);
}

void AdViewController::CheckInterstitialShow(bool force) {
    int completed = totalCompletedLevels ? totalCompletedLevels() : 0;
    if (completed < startLevel) return;
    if (AdFree()) return;
    // Each condition is checked after the earlier ones acted: a show resets the counters.
    if (force) ShowInterstitial();
    // Whole seconds are compared strictly: with a threshold of 60, 60.9 s counts as 60 and shows
    // nothing, while 61 s does.
    auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Now() - adStamp).count();
    if (elapsed > elapsedTimeThr) ShowInterstitial();
    if (lobbyToGameCount > lobbyToGameCountThr) ShowInterstitial();
    if (playCount > playCountThr) ShowInterstitial();
    if (gameToLobbyCount > gameToLobbyCountThr) ShowInterstitial();
    if (resetCount > resetCountThr) ShowInterstitial();
    if (missCount > missCountThr) ShowInterstitial();
}

// Pacing restarts with the request itself, without waiting to learn whether an advert appeared.
void AdViewController::ShowInterstitial() {
    adStamp = Now();
    ++interstitialsShown;
    if (showInterstitialAd)
        showInterstitialAd();
    else if (AdNetworkManager* ads = ServiceRegistry::Get<AdNetworkManager>())
        ads->ShowInterstitalAd();
    lobbyToGameCount = 0;
    playCount = 0;
    gameToLobbyCount = 0;
    resetCount = 0;
}

void AdViewController::OnInterstitialDismissed() {
    // An offer straight after an advert lands under a tap meant for the game: the subscription is
    // offered at start (once a day) and from the VIP button, never here.
    interstitialsDismissed += 1;
}

std::string AdViewController::Today() const {
    return DateTimeText::Format(Now()).substr(0, 10);  // "yyyy-MM-dd"
}
