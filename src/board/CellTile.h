#pragma once

#include "engine/Node.h"
#include "engine/Object.h"
#include "level/CellPos.h"

class ShapeObject;

// One drawn cell of the board or of the holding area: its tile, its plate, and the piece lying on
// it with the piece's own cell there.
struct CellTile {
    CellPos cellPos;
    bool placeable = false;
    engine::Weak<engine::Node> tile;
    engine::Weak<engine::Node> tileBorder;
    ShapeObject* placedShape = nullptr;
    CellPos placedShapeTilePos;
    [[nodiscard]] bool CanPlaceShapeTile() const { return placeable && placedShape == nullptr; }
};
