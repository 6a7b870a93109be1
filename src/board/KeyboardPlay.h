#pragma once

#include <optional>

#include "board/BoardReports.h"
#include "level/CellPos.h"

class BoardCells;
class BoardPieces;
class HoldingArea;
class PieceFlights;
class PieceInHand;
class ShapeObject;
struct ShownLevel;
namespace engine {
class Behaviour;
class Input;
}  // namespace engine

// Playing with the keyboard: Tab / Shift+Tab choose a resting piece, the arrows carry it over the
// board cell by cell (with the preview the pointer shows), Enter or Space drops it, R turns it
// (rotate packs), Escape sends it home. While a piece is chosen the device back key is held for
// it.
class KeyboardPlay {
public:
    struct Parts {
        ShownLevel& level;
        BoardCells& cells;
        HoldingArea& holding;
        const BoardPieces& pieces;
        PieceInHand& hand;
        const PieceFlights& flights;
        const BoardReports& reports;
    };
    KeyboardPlay(engine::Behaviour& owner, const Parts& parts);

    // The board is shown and open to input (no hidden screen or group above it, no popup open);
    // otherwise it lets go of the keyboard and of its chosen piece.
    [[nodiscard]] bool TakesKeys(engine::Input& input);
    // Reads the keys of this frame (the board is open for play).
    void ReadKeys(engine::Input& input);

    // Chooses the next (step 1) or previous (-1) resting piece in holding order; a piece carried
    // over the board goes home first. False when no piece rests.
    bool Choose(int step);
    // Moves the chosen piece one cell over the board (lifting it from home on the first move).
    bool Move(int dx, int dy);
    // Drops the chosen piece where it is carried; false (and it stays carried) when it does not fit.
    bool Drop();
    // Turns the chosen piece a sixth (rotate packs); a carried piece is turned at home and carried
    // on from the same cell where it still lies on the board.
    bool Turn();
    // Sends the chosen piece home (flying, unless told otherwise) and lets it go.
    bool SendHome(bool animate = true);
    // Lets go of the chosen piece of a board that is being cleared.
    void Forget();

    [[nodiscard]] ShapeObject* Chosen() const { return keyboardPiece; }
    // The board cell of the chosen piece's Anchor while it is carried over the board.
    [[nodiscard]] const std::optional<CellPos>& Cell() const { return keyboardCell; }

private:
    [[nodiscard]] bool ReceivesKeys() const;
    bool Lift(ShapeObject& shapeObject);
    // Draws the carried piece above its cell and the preview on the cell when it fits there.
    void Float();

    engine::Behaviour& owner;
    Parts parts;
    ShapeObject* keyboardPiece = nullptr;
    std::optional<CellPos> keyboardCell;
};
