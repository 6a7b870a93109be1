#pragma once

#include <functional>
#include <optional>

#include "level/BoardRecord.h"
#include "level/CellPos.h"
#include "level/LevelData.h"

// What the board's parts tell the board: a move made, and a piece placed on the board at the cell
// of its Anchor or taken off it (none). The board keeps the history and tells its listeners; a
// placement report may complete the level (and scatter the board) before it returns.
struct BoardReports {
    std::function<void(const BoardMove&)> moved;
    std::function<void(const LevelData::Shape&, const std::optional<CellPos>&)> placed;
};
