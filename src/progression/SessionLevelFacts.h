#pragma once

#include "economy/LevelFacts.h"

// The level session's answers to the quests and the daily missions, read from the session front
// at the moment they are asked (so they never outlive it).
class SessionLevelFacts final : public LevelFacts {
public:
    // Registers the facts in the running app once (they live as long as it).
    static void Install();

    [[nodiscard]] int CompletedInTimeCount(int seconds) const override;
    [[nodiscard]] int CompletedPackCount() const override;
    [[nodiscard]] int FurthestCompletedIndex(int packNumber) const override;
    [[nodiscard]] std::optional<Moves> LevelMoves(int globalLevel) const override;
    [[nodiscard]] std::vector<LevelData*> PackLevels(int packNumber) const override;
    [[nodiscard]] std::vector<LevelData*> PlainPackLevels() const override;
    void PlayLevel(LevelData& level, std::function<void()> onSolved) override;
};
