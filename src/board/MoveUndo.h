#pragma once

#include <optional>
#include <vector>

#include "level/BoardRecord.h"
#include "level/CellPos.h"
#include "level/MoveHistory.h"

class BoardCells;
class HoldingArea;
class BoardPieces;
class PieceFlights;
class ShapeObject;
struct ShownLevel;

// Taking moves back: the moves of the level, and the undo of the last one with the flights the
// pieces make in play (a drop flies home or to where the piece lay, a piece sent home flies back
// to its cell, a turn turns back). Hints are not moves.
class MoveUndo {
public:
    struct Parts {
        ShownLevel& level;
        BoardCells& cells;
        HoldingArea& holding;
        const BoardPieces& pieces;
        PieceFlights& flights;
    };
    explicit MoveUndo(const Parts& parts);

    void Restore(const std::vector<BoardMove>& moves) { history.Restore(moves); }
    void Record(const BoardMove& move) { history.Record(move); }
    [[nodiscard]] const std::vector<BoardMove>& Moves() const { return history.Moves(); }
    [[nodiscard]] bool Empty() const { return history.Empty(); }

    // The piece a move was taken back for, and the board cell it is going back to (none: home).
    struct TakenBack {
        ShapeObject* piece = nullptr;
        std::optional<CellPos> at;
    };
    // Takes back the last move in the rules and starts drawing it; none (and the history is
    // dropped) when the history no longer fits the board, as a damaged record may not.
    std::optional<TakenBack> TakeBack();

private:
    // Places the piece on the board, then glides it there from where it is drawn now.
    void FlyToGrid(ShapeObject& shapeObject, const CellPos& gridCellPos);
    // Turns the piece back in the rules and eases it into its old orientation.
    void TurnBack(ShapeObject& shapeObject, int turns);

    Parts parts;
    MoveHistory history;
};
