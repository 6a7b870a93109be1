#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One line of a leaderboard: place (1 = best), display name, score.
struct LeaderboardLine {
    int rank = 0;
    std::string name;
    long score = 0;
};

// What the leaderboard view shows for one period ("today" or "all").
struct LeaderboardPage {
    bool online = false;  // false: no server answered; only the player's own line is known
    std::string period;
    std::vector<LeaderboardLine> lines;
    std::optional<LeaderboardLine> own;
};

// The game-services platform as the level session uses it: sign-in, score submission to a
// leaderboard id and the platform's leaderboard view. Answers arrive on the main thread, later
// or at once; a phone build swaps the implementation.
class GameServices {
public:
    using Answer = std::function<void(bool success)>;

    virtual ~GameServices() = default;
    virtual void Activate() = 0;
    [[nodiscard]] virtual bool IsSignedIn() const = 0;
    virtual void Authenticate(Answer onAnswer) = 0;
    virtual void ReportScore(long score, const std::string& leaderboardId, Answer onAnswer) = 0;
    virtual void ShowLeaderboardUI(const std::string& leaderboardId) = 0;
};

}  // namespace platform
