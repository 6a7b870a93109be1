#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "board/CellTile.h"
#include "engine/Node.h"
#include "engine/Object.h"
#include "engine/Vec2.h"
#include "level/CellPos.h"
#include "level/HoldingLayout.h"
#include "shell/ObjectPool.h"

class BoardPieces;
class PieceFlights;
class PieceInHand;
class ShapeObject;
struct BoardLook;
struct ShownLevel;

// The holding area under the board: a hidden grid of marker cells on which the pieces rest, laid
// out first fit with a free ring around each and centred; each piece's home spot, the way home
// (at once or flying), the turn of a resting piece, and the tint of resting pieces that overlap.
// Two layers: the silhouettes behind, the marker cells and the resting pieces in front.
class HoldingArea {
public:
    HoldingArea(const ShownLevel& level, const BoardLook& look, BoardPieces& pieces, PieceFlights& flights,
                const PieceInHand& hand);

    // Finds or makes the two layers under the board's node and the marker cell pool.
    void Initialize(engine::Node& boardNode, engine::Node& pools);
    [[nodiscard]] engine::Node* Front() const { return shapeMarkerTileContainer.Get(); }
    [[nodiscard]] engine::Node* Back() const { return shapeMarkerBackTileContainer.Get(); }

    // The marker grid of the level's holding size (its cells are kept from one grid to the next).
    void CreateGrid();
    // Hangs every piece on its first-fit cell, centres the layout, and sends the pieces and their
    // silhouettes home.
    void Arrange();
    void Clear() { markerGridTiles.clear(); }

    // Whether a piece could hang with its turning anchor on the marker cell.
    [[nodiscard]] bool CanHangAt(const ShapeObject& shapeObject, const CellPos& cellPos) const;
    // Sends a piece (or a silhouette) home: at once, or flying there.
    void SendHome(ShapeObject& shapeObject, bool animate, bool isBackground = false);
    // Redraws a resting piece with the turn its rules hold, re-hung at its home cell.
    void ShowTurn(ShapeObject& shapeObject);
    // Dims the tiles of resting pieces that lie over another resting piece.
    void TintOverlaps();
    // The resting piece whose home spot is nearest to a screen point.
    [[nodiscard]] ShapeObject* NearestHome(engine::Vec2 screen) const;
    // The extent of the cells the pieces cover, in the layers' own space; none when none rests.
    [[nodiscard]] std::optional<engine::RectF> RestingBounds() const;

    [[nodiscard]] const HoldingLayout& Rules() const { return holding; }
    [[nodiscard]] const std::vector<std::vector<CellTile>>& Cells() const { return markerGridTiles; }
    [[nodiscard]] CellTile* At(const CellPos& cell);

private:
    // The marker cell tile of a slot of the grid, kept from the last grid or taken from the pool.
    engine::Node* MarkerTile(std::size_t slot, engine::Node& layer);
    void HangAt(ShapeObject& shapeObject, const CellPos& gridCellPos);
    void SyncMarkerCells(const std::vector<CellPos>& cells);
    void Trim();

    const ShownLevel& level;
    const BoardLook& look;
    BoardPieces& pieces;
    PieceFlights& flights;
    const PieceInHand& hand;
    engine::Weak<engine::Node> shapeMarkerTileContainer;
    engine::Weak<engine::Node> shapeMarkerBackTileContainer;
    std::unique_ptr<ObjectPool> markerGridTilePool;
    HoldingLayout holding;
    std::vector<std::vector<CellTile>> markerGridTiles;
    // The marker cell tiles in use, kept from one grid to the next.
    std::vector<engine::Weak<engine::Node>> markerTiles;
};
