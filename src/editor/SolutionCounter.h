#pragma once

#include "board/LevelData.h"

// Counts the ways a level's pieces, moved but never turned, cover every coverable cell of its
// board exactly once. Two pieces of the same outline swapped count as different ways. The count
// stops at `cap`, and the search at `stepLimit` placements tried, so it answers quickly on any
// board; `complete` says whether the number is exact.
//
// Pure: needs only the level model, so the content tools can grade levels with it too.
class SolutionCounter {
public:
    struct Result {
        int solutions = 0;
        bool complete = true;  // false when the cap or the step limit ended the search
    };

    [[nodiscard]] static Result Count(const LevelData& level, int cap = 100, long long stepLimit = 2'000'000);
};
