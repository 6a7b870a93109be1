#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/Routine.h"
#include "shell/EventArg.h"
#include "shell/Popup.h"

class AdViewController;

// The pacing of a run apart from the levels themselves: the interstitial counters (level starts,
// resets, time away), the country the advert conditions depend on, and the daily checks at
// start (the subscription offer, then the daily reward).
class SessionPacing {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    SessionPacing(std::function<TimePoint()> now, std::function<int()> totalCompletedLevels);
    ~SessionPacing();
    SessionPacing(const SessionPacing&) = delete;
    SessionPacing& operator=(const SessionPacing&) = delete;

    std::unique_ptr<AdViewController> adViewController;
    std::string countryCode;
    TimePoint lastSessionTime{};

    // The advert service with its conditions, and the stored country code when there is one.
    void Init();
    // No country code is known yet: CountryRequest looks it up.
    [[nodiscard]] bool NeedsCountryLookup() const;
    // Looks the country up once through the geolocation service (a setting).
    engine::Routine CountryRequest();
    // Two frames after start: the subscription offer for players past the advert start level,
    // then the daily reward.
    engine::Routine SubscriptionCheck();
    void ShowDailyRewardPopup();
    // The subscription offer opened by the game itself: at most once a calendar day and never
    // while or right after an advert shows. False when it did not open.
    bool OpenSubscriptionOffer(PopupClosed onClosed);
    // The local date ("yyyy-MM-dd") the game last opened the offer by itself.
    static constexpr const char* OFFER_SHOWN_PREF = "subscribe_offer_shown_date";

    void CountLevelStart();
    void CountReset();
    void CheckInterstitial();
    void OnAppPause();
    // Back after longer than the advert service's stay: an interstitial may show.
    void OnAppResume();

private:
    [[nodiscard]] bool OfferShownToday() const;
    static bool Open(PopupType type, const EventData& data, PopupClosed onClosed);
    std::function<TimePoint()> now;
    std::function<int()> totalCompletedLevels;
};
