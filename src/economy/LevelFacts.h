#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "shell/ServiceRegistry.h"

class LevelData;

// What the quests and the daily missions read of the levels, the packs and the player's progress
// through them, and the one thing a mission asks of the session: to play a level. Packs go by
// their number (their table id), levels by their global number. The level session registers its
// answers in the running app (progression/SessionLevelFacts); without them there are no levels
// and nothing is completed. The count of completed levels is PlayFacts's.
class LevelFacts {
public:
    virtual ~LevelFacts() = default;

    // The moves of a level's stored record: made, and the fewest the level can be solved in.
    struct Moves {
        int made = 0;
        int fewest = 0;
    };

    // Levels completed within that many seconds.
    [[nodiscard]] virtual int CompletedInTimeCount(int seconds) const = 0;
    // Packs completed to their last level (the crowns).
    [[nodiscard]] virtual int CompletedPackCount() const = 0;
    // The 0-based index of the furthest completed level of a pack; -1 when none is.
    [[nodiscard]] virtual int FurthestCompletedIndex(int packNumber) const = 0;
    // The stored record of a level; none when it has none.
    [[nodiscard]] virtual std::optional<Moves> LevelMoves(int globalLevel) const = 0;
    // The levels of a pack in their order; empty for a pack that is not installed.
    [[nodiscard]] virtual std::vector<LevelData*> PackLevels(int packNumber) const = 0;
    // Every level of the packs that are not rotate-mode packs, bundle by bundle.
    [[nodiscard]] virtual std::vector<LevelData*> PlainPackLevels() const = 0;
    // Starts the level on the game screen; onSolved runs when the player solves it.
    virtual void PlayLevel(LevelData& level, std::function<void()> onSolved) = 0;

    // The running app's facts, or null.
    [[nodiscard]] static LevelFacts* Current() { return ServiceRegistry::Get<LevelFacts>(); }
};
