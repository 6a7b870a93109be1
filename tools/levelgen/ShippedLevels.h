#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BoardShapes.h"

// The levels built so far, so that a new one does not repeat them: no level ships twice in any
// pack (the same cut of the same board, whatever numbers its pieces carry; a rotate pack's level
// counts too, turned or not), and no level looks like the one just before it in its pack (the
// same outline cut into pieces of the same sizes). Grids hold level-text codes, as the generator
// gives them: 0 blank, 1 block, k >= 2 a cell of piece k - 2.
class ShippedLevels {
public:
    // The next level opens a pack: no level stands before it.
    void StartPack() { previous.reset(); }
    [[nodiscard]] bool Repeats(const BoardTypes& grid) const;
    void Add(const BoardTypes& grid);

    // The same record with no level standing before the next one: a level is built against it to
    // see which board it takes when the level before it does not stand in its way.
    [[nodiscard]] ShippedLevels WithoutPrevious() const;
    // Also count a level that looks like `grid` as a repeat: a level drawn again steers clear of
    // the level after it, so that one keeps its own board.
    void AvoidLookOf(const BoardTypes& grid) { avoided = LookOf(grid); }

private:
    struct Look {
        BoardTypes outline;      // 0 blank, 1 block, 2 coverable
        std::vector<int> sizes;  // piece sizes, smallest first
        bool operator==(const Look&) const = default;
    };
    static std::string KeyOf(const BoardTypes& grid);
    static Look LookOf(const BoardTypes& grid);

    std::set<std::string> shipped;
    std::optional<Look> previous;
    std::optional<Look> avoided;
};
