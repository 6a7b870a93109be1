#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/Object.h"

namespace platform {
class GameServicesDesktop;
}

// The level session's handle on the game-services platform. It forwards to the desktop layer
// (platform::GameServicesDesktop, made on Activate beside the scene), wires that layer's view to
// the leaderboard popup, and keeps what the session asks of it in plain sight: whether the player
// is signed in, the last score reported per board, and how often the view was opened.
class LocalGameServices {
public:
    bool activated = false;
    bool signedIn = false;
    std::map<std::string, long> scores;
    int leaderboardViewsOpened = 0;

    LocalGameServices();
    ~LocalGameServices();
    LocalGameServices(const LocalGameServices&) = delete;
    LocalGameServices& operator=(const LocalGameServices&) = delete;

    void Activate();
    void Authenticate(const std::function<void(bool success)>& onAnswer);
    void ReportScore(long score, const std::string& leaderboardId,
                     const std::function<void(bool success)>& onAnswer);
    // Opens the leaderboard view of the board named by the setting "leaderboard_id".
    void ShowLeaderboardUI();

    // The layer, or null before Activate (or once the scene is gone).
    [[nodiscard]] platform::GameServicesDesktop* Layer() const;

    // The board used while the setting "leaderboard_id" is empty.
    static constexpr const char* DEFAULT_LEADERBOARD_ID = "main";
    // Preference: the name popup was offered once already.
    static constexpr const char* PREF_NAME_ASKED = "gs_name_asked";

private:
    engine::Weak<platform::GameServicesDesktop> layer;
};
