#pragma once

#include <memory>
#include <optional>

#include "board/ShapeObject.h"
#include "engine/Vec2.h"
#include "level/CellPos.h"

class BoardCells;
class BoardPieces;
struct BoardLook;
namespace engine {
class Node;
}

// The piece the player holds over the board, with the pointer or the keyboard: lifted at the
// board's scale under the board's node, heading for a target point it follows each fixed step,
// with the faint preview of where it would drop, and the cell it was picked up from.
class PieceInHand {
public:
    PieceInHand(BoardPieces& pieces, BoardCells& cells, const BoardLook& look);

    // Lifts a piece under the board's node at the board's scale and makes its preview (hidden).
    // finishTweens: a drop's bounce still running ends at its final size instead of where it is.
    void Take(ShapeObject& shapeObject, engine::Node& boardNode, const std::optional<CellPos>& from,
              bool finishTweens);
    // Shows the preview on a board cell, or hides it (none).
    void ShowPreview(const std::optional<CellPos>& cell);
    // The held piece is let go (it was dropped or sent home); its preview stays until released.
    void LetGo() { piece = nullptr; }
    void ReleasePreview();
    // Covers FOLLOW_SHARE of the way to the target.
    void Follow();
    void SetTarget(engine::Vec2 boardLocal) { target = boardLocal; }
    // Puts the held piece on its target at once.
    void JumpToTarget();

    [[nodiscard]] ShapeObject* Piece() const { return piece; }
    [[nodiscard]] ShapeObject* Preview() const { return preview.get(); }
    [[nodiscard]] engine::Vec2 Target() const { return target; }
    [[nodiscard]] const std::optional<CellPos>& From() const { return from; }

private:
    BoardPieces& pieces;
    BoardCells& cells;
    const BoardLook& look;
    ShapeObject* piece = nullptr;
    std::unique_ptr<ShapeObject> preview;
    // Where the held piece's container is heading, in the board node's space.
    engine::Vec2 target{};
    // Where the held piece was picked up (none: from home).
    std::optional<CellPos> from;
};
