#pragma once

#include <string>
#include <vector>

#include "generator/GeneratorRandom.h"

// Board outlines for generated levels: rows of cell types (0 blank, 1 block, 2 coverable).
// A board spec is "family COLSxROWS", e.g. "hexagon 7x7"; the families are
//   rect      every cell
//   corners   the four corners cut off (one or two cells each)
//   hexagon   a hexagon of cells (odd widths give a true hexagon)
//   ring      a hexagon with its middle taken out
//   holes     a rectangle with a few mirrored holes
//   blocks    a rectangle with a few mirrored fixed blocks
//   cross     a rectangle without its four corner blocks
//   diamond   columns growing toward the middle and shrinking again
//   frame     a rectangle around a blank middle
// Random choices (which corners, where the holes go) come from `random`; the coverable cells
// always form one connected area.
using BoardTypes = std::vector<std::vector<int>>;

// The board, or an empty grid when the spec is not understood.
[[nodiscard]] BoardTypes MakeBoard(const std::string& spec, GeneratorRandom& random);
[[nodiscard]] int CoverableCells(const BoardTypes& board);
[[nodiscard]] bool IsConnected(const BoardTypes& board);
