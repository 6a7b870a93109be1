#pragma once

#include <memory>
#include <vector>

#include "board/ShapeObject.h"

class BoardCells;
class BoardPieces;
struct BoardLook;
struct ShownLevel;

// The hints on the board: a copy of a piece drawn faintly on its solution cells, pulsing. Hints
// are not moves: the piece itself stays where it is, and undo leaves its hint.
class HintLayer {
public:
    HintLayer(const ShownLevel& level, const BoardLook& look, BoardCells& cells, BoardPieces& pieces);

    // Shows the hint of a piece of the level (nothing on a board shown read-only).
    void Show(int shapeIndex);
    // The level is solved: the hints go out with it.
    void HideAll();
    void Clear();
    // Shows or hides the colour-blind marks as the pieces do.
    void ApplyMarks();

    [[nodiscard]] const std::vector<std::unique_ptr<ShapeObject>>& All() const { return hintShapeObjects; }

private:
    const ShownLevel& level;
    const BoardLook& look;
    BoardCells& cells;
    BoardPieces& pieces;
    std::vector<std::unique_ptr<ShapeObject>> hintShapeObjects;
};
