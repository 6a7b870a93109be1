#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

// Interstitial pacing: counters raised by the level flow and thresholds from the game options
// decide when an interstitial is due; the advert service shows it. A closed interstitial may be
// followed by the subscription offer, once a day.
class AdViewController {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    // The day ("yyyy-MM-dd", local) on which the subscription offer last followed an interstitial.
    static constexpr const char* LAST_PROVIDED_PREF = "lastDateTimeInterstitialProvided";

    bool DidIntersitialProvidedToday = false;
    TimePoint adStamp{};
    int lobbyToGameCount = 0;
    int playCount = 0;
    int gameToLobbyCount = 0;
    int resetCount = 0;
    int missCount = 0;
    int startLevel = -1;
    int elapsedTimeThr = -1;
    int lobbyToGameCountThr = -1;
    int playCountThr = -1;
    int gameToLobbyCountThr = -1;
    int resetCountThr = -1;
    int missCountThr = -1;
    int sleepStay = 60;

    // What the pacing reads from the game; all optional.
    std::function<TimePoint()> now;             // wall clock (system clock when unset)
    std::function<int()> totalCompletedLevels;  // 0 when unset
    std::function<bool()> isAdFree;             // besides the player's own ad-free status
    std::function<void()> showInterstitialAd;   // replaces the advert service's show call
    // Interstitials asked for since creation.
    int interstitialsShown = 0;
    // Interstitials closed since creation.
    int interstitialsDismissed = 0;

    AdViewController();
    ~AdViewController();
    AdViewController(const AdViewController&) = delete;
    AdViewController& operator=(const AdViewController&) = delete;

    // Reads the thresholds from the game options and listens for closed interstitials.
    void Init();
    void UpdateADConditionByCountryCode(const std::string& contryCode);
    void CheckInterstitialShow(bool force);
    void ShowInterstitial();
    void OnInterstitialDismissed();
    [[nodiscard]] int SleepStay() const { return sleepStay; }

private:
    [[nodiscard]] TimePoint Now() const;
    [[nodiscard]] std::string Today() const;
    [[nodiscard]] bool AdFree() const;

    std::size_t dismissedListener = 0;
};
