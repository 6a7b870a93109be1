#pragma once

#include <chrono>
#include <functional>
#include <string>

// Interstitial pacing: counters raised by the level flow and thresholds from the game options
// decide when an interstitial is due. This version keeps the pacing rules; showing the advert is
// handed to a hook (the ad service, when one is wired), and every show is counted.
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
    std::function<bool()> isAdFree;             // false when unset
    std::function<void()> showInterstitialAd;   // the ad service's show call
    // Interstitials asked for since creation.
    int interstitialsShown = 0;

    AdViewController();

    // Reads the thresholds from the game options.
    void Init();
    void UpdateADConditionByCountryCode(const std::string& contryCode);
    void CheckInterstitialShow(bool force);
    void ShowInterstitial();
    void OnInterstitialDismissed();
    [[nodiscard]] int SleepStay() const { return sleepStay; }

private:
    [[nodiscard]] TimePoint Now() const;
    [[nodiscard]] std::string Today() const;
};
