#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "board/CellTile.h"
#include "engine/Node.h"
#include "engine/Object.h"
#include "engine/Vec2.h"
#include "level/CellPos.h"
#include "shell/ObjectPool.h"

class ShapeObject;
class LevelData;
struct BoardField;
struct BoardLook;
struct ShownLevel;

// The board's cells: the tile and plate of every cell in the board's layers, where a piece lies on
// them, the mapping between points and cells, and the fit of the board and the resting pieces to
// the playing field. Blocked cells (the obstacles of the board's own text) are drawn as blocks.
//
// Layers (children of the grid container, in drawing order): the plates, the empty cells, the
// hints, and the placed pieces with the blocks.
class BoardCells {
public:
    BoardCells(ShownLevel& level, const BoardLook& look);

    // Finds or makes the grid container under the board's node, its layers and the cell pools.
    void Initialize(engine::Node& boardNode, engine::Node& pools);
    // The tiles of every cell of the level; the pieces are not placed yet.
    void Create(const LevelData& levelData);
    // Hands every cell back to its pool.
    void Clear();

    [[nodiscard]] engine::Node* Grid() const { return gridContainer.Get(); }
    [[nodiscard]] engine::Node* BorderLayer() const { return borderTileContainer.Get(); }
    [[nodiscard]] engine::Node* EmptyLayer() const { return emptyTileContainer.Get(); }
    [[nodiscard]] engine::Node* HintsLayer() const { return placedHintsContainer.Get(); }
    [[nodiscard]] engine::Node* PlacedLayer() const { return placedShapesContainer.Get(); }
    [[nodiscard]] ObjectPool* EmptyPool() const { return emptyGridTilePool.get(); }
    [[nodiscard]] ObjectPool* BlockPool() const { return blockGridTilePool.get(); }

    [[nodiscard]] engine::Vec2 TileSize(const LevelData& levelData) const;
    // The scale the board's tiles are drawn at (a piece lifted over the board takes it).
    [[nodiscard]] std::optional<engine::Vec2> TileScale() const;
    [[nodiscard]] CellTile* At(const CellPos& cell);
    // The cells a piece covers with its cell anchorPos on gridCellPos (null where a cell has no
    // tile); none when it leaves the board.
    [[nodiscard]] std::optional<std::vector<CellTile*>> ShapeCells(const ShapeObject& shapeObject,
                                                                   const CellPos& anchorPos,
                                                                   const CellPos& gridCellPos);
    // The cell whose tile is nearest to a point of the grid container's space (first wins a tie).
    [[nodiscard]] CellTile* Nearest(engine::Vec2 gridLocal);
    // The centre of a cell (one without a tile as well) in the given node's space.
    [[nodiscard]] std::optional<engine::Vec2> CellCentreIn(const CellPos& cell, const engine::Node& space);
    // The centre of a piece's first tile (or of its container) in the given node's space.
    [[nodiscard]] static engine::Vec2 FirstTileIn(const ShapeObject& shapeObject, const engine::Node& space);

    // Draws a piece on the board with its first tile on gridCellPos; a piece of the level is
    // placed in the rules as well, a hint or a preview only drawn there.
    void Place(ShapeObject& shapeObject, const CellPos& gridCellPos);
    // Takes a piece off the board through the cell it was picked up at.
    void Lift(ShapeObject& shapeObject, const CellPos& pickedCell);

    // Sizes the board's box and scales and places the holding layers so that both fit the
    // playing field of boardNode; resting is the resting pieces' extent at their natural size in
    // the holding layers' space (none when no piece rests).
    void FitToField(engine::Node& boardNode, const BoardField& field, const LevelData& levelData,
                    const std::optional<engine::RectF>& resting,
                    std::initializer_list<engine::Node*> holdingLayers);
    // The board's node has another size than the one its level was laid out for.
    [[nodiscard]] bool FieldChanged(const engine::Node& boardNode) const {
        return boardNode.Size() != fittedSize;
    }

private:
    [[nodiscard]] const CellTile* FirstDrawn() const;
    // The tile and the plate of one cell, drawn at a place of the grid before it is centred.
    CellTile MakeCell(const CellPos& at, bool normal, engine::Vec2 size, engine::Vec2 position);

    ShownLevel& level;
    const BoardLook& look;
    engine::Weak<engine::Node> gridContainer;
    engine::Weak<engine::Node> borderTileContainer;
    engine::Weak<engine::Node> emptyTileContainer;
    engine::Weak<engine::Node> placedHintsContainer;
    engine::Weak<engine::Node> placedShapesContainer;
    std::unique_ptr<ObjectPool> emptyGridTilePool;
    std::unique_ptr<ObjectPool> blockGridTilePool;
    std::unique_ptr<ObjectPool> borderGridTilePool;
    std::vector<std::vector<std::optional<CellTile>>> gridTiles;
    engine::Vec2 fittedSize{};
};
