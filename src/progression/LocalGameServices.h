#pragma once

#include <functional>
#include <map>
#include <string>

// The game-services platform (sign-in and a leaderboard), kept on the device: signing in
// succeeds unless switched off, scores are kept per leaderboard id for the run, and opening the
// leaderboard view is counted. Answers come back at once.
class LocalGameServices {
public:
    bool activated = false;
    bool signedIn = false;
    // Whether a sign-in attempt succeeds.
    bool signInSucceeds = true;
    std::map<std::string, long> scores;
    int leaderboardViewsOpened = 0;

    void Activate() { activated = true; }
    void Authenticate(const std::function<void(bool success)>& onAnswer) {
        signedIn = activated && signInSucceeds;
        if (onAnswer) onAnswer(signedIn);
    }
    void ReportScore(long score, const std::string& leaderboardId,
                     const std::function<void(bool success)>& onAnswer) {
        bool ok = signedIn && !leaderboardId.empty();
        if (ok) scores[leaderboardId] = score;
        if (onAnswer) onAnswer(ok);
    }
    void ShowLeaderboardUI() { ++leaderboardViewsOpened; }
};
