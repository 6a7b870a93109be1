#pragma once

#include <optional>
#include <vector>

#include "board/CellPos.h"

// What a level's save record holds for the board, by piece number: the board cell of each
// piece's Anchor (none while it rests), each piece's turn count, and the pieces shown as hints.
struct BoardRecord {
    std::vector<std::optional<CellPos>> placed;
    std::vector<int> turns;
    std::vector<int> hints;
};
