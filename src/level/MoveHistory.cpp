/*
 * Keeps the newest moves up to the limit by erasing from the front, and offers the last one for
 * undo after a trial on the given board.
 */
#include "level/MoveHistory.h"

#include <iterator>

#include "level/BoardState.h"

void MoveHistory::Restore(std::vector<BoardMove> saved) {
    moves = std::move(saved);
    if (moves.size() > BoardRecord::MAX_UNDO_STEPS)
        moves.erase(moves.begin(), moves.end() - static_cast<std::ptrdiff_t>(BoardRecord::MAX_UNDO_STEPS));
}

void MoveHistory::Record(const BoardMove& move) {
    moves.push_back(move);
    if (moves.size() > BoardRecord::MAX_UNDO_STEPS) moves.erase(moves.begin());
}

std::optional<BoardMove> MoveHistory::TakeBackLast(const BoardState& board) {
    if (moves.empty()) return std::nullopt;
    const BoardMove move = moves.back();
    // Revert works on a copy, so the caller's board still has the returned move on it.
    BoardState check = board;
    if (!check.Revert(move)) {
        moves.clear();
        return std::nullopt;
    }
    moves.pop_back();
    return move;
}
