#pragma once

#include <optional>
#include <vector>

#include "engine/Node.h"
#include "engine/Object.h"
#include "engine/Vec2.h"
#include "level/CellPos.h"
#include "level/LevelData.h"

class Tile;

// One drawn piece: its tiles and outlines in a "tile_container", its home spot in the holding
// area and its silhouette. A piece and its silhouette share one Shape.
class ShapeObject {
public:
    // The piece tile template size; tiles are laid out at this size and the container is scaled.
    engine::Vec2 tileSize{256.0f, 222.0f};
    LevelData::Shape* shape = nullptr;
    engine::Weak<engine::Node> tileContainer;
    engine::Weak<engine::Node> shapeContainerMarker;
    std::optional<CellPos> markerCellPosition;
    Tile* RotateAnchorTile = nullptr;
    std::vector<Tile*> tiles;
    std::vector<Tile*> outlines;
    bool isOnGrid = false;
    bool isActiveShape = true;
    bool isObstacle = false;
    // On its way home (the board clears it when the flight ends or is cut short).
    bool flying = false;
    ShapeObject* backGround = nullptr;

    ShapeObject() = default;
    ShapeObject(const ShapeObject&) = delete;
    ShapeObject& operator=(const ShapeObject&) = delete;

    // Hints draw a copy of the solution that the object owns itself.
    void OwnShape(LevelData::Shape copy);

    [[nodiscard]] engine::Node* Container() const { return tileContainer.Get(); }
    // The tile of cellPositions[0] (the reference for placing on the board).
    [[nodiscard]] Tile* FirstTile() const { return tiles.empty() ? nullptr : tiles.front(); }

    // Looks of a real piece: decorations on, outlines off.
    void Init();
    // Looks of a silhouette: dark base pictures, no decorations.
    void SetToBackground();
    void SetOutline(bool visible);

    // Turns the piece count sixth-turns clockwise (rotateCount unchanged) and re-lays it.
    void Rotate(int count);
    // Brings the piece to value sixth-turns from the level text's orientation.
    void RotateTo(int value);
    // Shows the piece with the given cells and turn count (as the board's rules hold them).
    void ShowCells(const std::vector<CellPos>& cells, int turns);
    // Re-lays tiles and outlines from the current cells, then centres them.
    void UpdatePosition();
    // Sizes the container to its tiles and centres them on its origin.
    void ArrangeAnchoredPosition();
    // Places one tile inside the piece for a cell of the board.
    void PositionHexagonTile(engine::Node& tileRect, const CellPos& cell, bool isVertHexagons = false) const;

private:
    std::optional<LevelData::Shape> ownedShape;
    void RefreshRotateAnchorTile();
};
