#pragma once

#include "level/BoardConfig.h"
#include "level/BoardState.h"
#include "level/LevelData.h"

// The level a board shows, shared by the board's parts: its texts (none between levels), how it
// is played, and the rules of its pieces, which every part asks and the drops and turns change.
struct ShownLevel {
    LevelData* level = nullptr;
    LevelData* obstacles = nullptr;
    BoardConfig config;
    BoardState board;
};
