#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "economy/StatusRow.h"

class LevelData;
class LevelFacts;
namespace engine {
class Node;
}  // namespace engine

// One of the five daily missions: a level of the day whose piece count lies in the mission's
// range, open once the player has completed needStar levels, cleared for the rest of the
// calendar day once that level is solved.
class DailyMissionListItem : public StatusRow {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    enum class State { LOCKED = 0, PLAYABLE = 1, CLEARED = 2 };

    static constexpr int MISSION_COUNT = 5;
    // Piece-count ranges, row = itemIndex - 1.
    static constexpr int sizeMinMax[MISSION_COUNT][2] = {{4, 5}, {5, 6}, {6, 7}, {7, 9}, {10, 11}};

    State CurrentState = State::LOCKED;
    int itemIndex = 1;
    int needStar = 0;

    static engine::Node& Build(engine::Node& parent, int itemIndex, int needStar);

    void UpdateItem();
    void OnClickItem();

    // --- rules -----------------------------------------------------------------------------------
    [[nodiscard]] static std::string StoredKey(int itemIndex);
    // Cleared today: a stored clearing time on today's calendar day (or later).
    [[nodiscard]] static bool IsClearedOn(std::optional<TimePoint> clearedAt, TimePoint now);
    // The candidate of the day: (day of the year) mod count; none without candidates.
    [[nodiscard]] static std::optional<std::size_t> PickCandidate(std::size_t count, int dayOfYear);
    // Every level of the non-rotate packs, bundle by bundle, whose piece count lies in [min, max].
    [[nodiscard]] static std::vector<LevelData*> Candidates(const LevelFacts& levels, int minPieces,
                                                            int maxPieces);
    // Stores the clearing, counts it and tells the quests.
    static void OnMissionCleared(int itemIndex);
    // What the player sees when no level fits the range.
    static constexpr const char* NO_LEVEL_TITLE = "MISSION_POPUP_UNAVAILABLE_TITLE";
    static constexpr const char* NO_LEVEL_DESC = "MISSION_POPUP_UNAVAILABLE_DESC";
    // A locked row's state: "needs {0} stars".
    static constexpr const char* NEEDS_STARS = "MISSION_NEEDS_STARS";

private:
    static void ShowInfo(const std::string& titleKey, const std::string& titleFallback, const std::string& descKey,
                         const std::string& descFallback, int value);
};
