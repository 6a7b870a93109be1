#pragma once

#include "level/HoldingLayout.h"

// What the board needs to know about the level it is set up for, from whoever starts the level.
struct BoardConfig {
    // The holding area's grid in cells.
    int holdingWidth = HoldingLayout::WIDTH;
    int holdingHeight = HoldingLayout::HEIGHT;
    // Pieces start turned and a tap in the holding area turns one (rotate-mode packs only).
    bool rotateMode = false;
    // Shifts the piece colours from level to level (the level's index).
    int colorIndex = 0;
    // No drag, tap or hint: a completed level shown read-only.
    bool inputLock = false;
};
