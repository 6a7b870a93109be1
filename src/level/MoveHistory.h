#pragma once

#include <optional>
#include <vector>

#include "level/BoardRecord.h"

class BoardState;

// The moves made on one level, oldest first, as undo takes them back: drops, moves home and
// turns. Bounded to BoardRecord::MAX_UNDO_STEPS; past that the oldest move goes.
class MoveHistory {
public:
    // Starts from a saved list (the newest moves of a longer one).
    void Restore(std::vector<BoardMove> saved);
    void Record(const BoardMove& move);
    void Clear() { moves.clear(); }
    [[nodiscard]] bool Empty() const { return moves.empty(); }
    [[nodiscard]] const std::vector<BoardMove>& Moves() const { return moves; }

    // The last move when taking it back leads to a board the rules accept. A history that does
    // not lead to this board (a damaged record) is of no use: it is dropped and none answered.
    [[nodiscard]] std::optional<BoardMove> TakeBackLast(const BoardState& board);

private:
    std::vector<BoardMove> moves;
};
