#pragma once

#include <optional>
#include <vector>

#include "level/CellPos.h"

// One move on the board, as undo takes it back: a piece went from one place and turn to another.
// A place is the board cell of the piece's Anchor, or none for its home in the holding area; a
// turn in the holding area keeps both places none and changes the turn count.
struct BoardMove {
    int piece = 0;
    std::optional<CellPos> from;
    std::optional<CellPos> to;
    int turnsFrom = 0;
    int turnsTo = 0;
    [[nodiscard]] bool operator==(const BoardMove&) const = default;
};

// What a level's save record holds for the board, by piece number: the board cell of each
// piece's Anchor (none while it rests), each piece's turn count, the pieces shown as hints, and
// the moves made so far (oldest first) for undo.
struct BoardRecord {
    // More steps than any real play needs; a longer list drops its oldest moves.
    static constexpr std::size_t MAX_UNDO_STEPS = 2000;

    std::vector<std::optional<CellPos>> placed;
    std::vector<int> turns;
    std::vector<int> hints;
    std::vector<BoardMove> moves;
};
