// The holding area of the board: the hidden marker grid, the first-fit layout of the pieces with
// a free ring around each, the centring of the layout, the flight home and the overlap tint.
#include <algorithm>
#include <cmath>

#include "board/GameArea.h"
#include "board/HexGeometry.h"
#include "board/Tile.h"
#include "engine/Ease.h"
#include "engine/Image.h"
#include "engine/Tweens.h"

namespace {

constexpr float MARKER_SCALE = HexGeometry::MARKER_SHAPE_SCALE;
constexpr float HOME_FLIGHT_SECONDS = 0.2f;
// Tiles of two resting pieces closer than this on screen overlap.
constexpr float OVERLAP_PIXELS = 10.0f;
// The layout is centred with a column pitch slightly under the true 0.75.
constexpr float TRIM_COLUMN_FACTOR = 0.74f;

engine::Vec2 CentreIn(const engine::Node& node, const engine::Node& space) {
    return space.WorldToLocal(node.LocalToWorld({0.0f, 0.0f}));
}

}  // namespace

void GameArea::CreateMarkerGrid(LevelData& /*levelData*/) {
    markerGridTiles.clear();
    engine::Node* layer = shapeMarkerTileContainer.Get();
    if (!layer) return;
    const HexGeometry::Vec2 size = HexGeometry::MARKER_TILE_SIZE;
    const int rows = std::max(0, MARKER_BOARD_HEIGHT);
    const int cols = std::max(0, MARKER_BOARD_WIDTH);
    markerGridTiles.assign(static_cast<std::size_t>(rows), {});
    std::vector<HexGeometry::Vec2> positions;
    positions.reserve(static_cast<std::size_t>(rows * cols));
    for (int y = 0; y < rows; ++y) {
        auto& row = markerGridTiles[static_cast<std::size_t>(y)];
        row.reserve(static_cast<std::size_t>(cols));
        for (int x = 0; x < cols; ++x) {
            GridTile cell;
            cell.cellPos = {x, y};
            cell.placeable = true;
            const auto p = HexGeometry::HexagonTilePosition(x, y, size);
            positions.push_back(p);
            const std::size_t slot = static_cast<std::size_t>(y * cols + x);
            engine::Node* n = slot < markerTiles.size() ? markerTiles[slot].Get() : nullptr;
            if (!n && markerGridTilePool) {
                n = &markerGridTilePool->GetObject(*layer);
                if (slot >= markerTiles.size()) markerTiles.resize(slot + 1);
                markerTiles[slot] = n;
            }
            if (n) {
                n->SetName(std::to_string(x) + ", " + std::to_string(y));
                const engine::Vec2 native = n->Size();
                n->SetLocalScale(
                    {native.x > 0 ? size.x / native.x : 1.0f, native.y > 0 ? size.y / native.y : 1.0f});
                n->SetLocalPosition({p.x, p.y});
                cell.tile = n;
            }
            row.push_back(cell);
        }
    }
    // A smaller grid than the last one hands its spare cells back.
    const std::size_t used = static_cast<std::size_t>(rows * cols);
    for (std::size_t i = used; i < markerTiles.size(); ++i)
        if (engine::Node* spare = markerTiles[i].Get(); spare && markerGridTilePool)
            markerGridTilePool->ReturnObjectToPool(*spare);
    if (markerTiles.size() > used) markerTiles.resize(used);
    const HexGeometry::Vec2 c = HexGeometry::GridCentre(positions, size);
    for (auto& row : markerGridTiles)
        for (auto& cell : row)
            if (engine::Node* t = cell.tile.Get())
                t->SetLocalPosition(t->LocalPosition() - engine::Vec2{c.x, c.y});
}

bool GameArea::CanPlaceShapeOnGridAt(const ShapeObject& so, const CellPos& cellPos) const {
    if (!so.shape) return false;
    const std::optional<CellPos> anchor = so.shape->RotateAnchor();
    if (!anchor) return false;
    auto cells = const_cast<GameArea*>(this)->GetShapeMarkerGridTiles(so, *anchor, cellPos);
    if (!cells) return false;
    return std::all_of(cells->begin(), cells->end(),
                       [](const GridTile* g) { return g && g->CanPlaceShapeTile(); });
}

void GameArea::MoveShapeToMarkerGrid(ShapeObject& so, const CellPos& gridCellPos) {
    engine::Node* layer = shapeMarkerTileContainer.Get();
    engine::Node* container = so.Container();
    GridTile* target = MarkerGridTileAt(gridCellPos);
    if (!layer || !container || !target) return;
    container->SetParent(layer, true);
    container->SetLocalScale(MARKER_SCALE);
    if (so.RotateAnchorTile)
        if (engine::Node* targetTile = target->tile.Get()) {
            const engine::Vec2 delta =
                CentreIn(*targetTile, *layer) - CentreIn(so.RotateAnchorTile->GetNode(), *layer);
            container->SetLocalPosition(container->LocalPosition() + delta);
        }
    ShapePlacedOnMarkerGrid(so, gridCellPos);
}

void GameArea::ShapePlacedOnMarkerGrid(ShapeObject& so, const CellPos& gridCellPos) {
    const std::optional<CellPos> anchor = so.shape ? so.shape->RotateAnchor() : std::nullopt;
    if (!anchor) return;
    auto cells = GetShapeMarkerGridTiles(so, *anchor, gridCellPos);
    if (!cells) return;
    const int rows = static_cast<int>(markerGridTiles.size());
    const int cols = rows ? static_cast<int>(markerGridTiles.front().size()) : 0;
    for (std::size_t i = 0; i < cells->size(); ++i) {
        GridTile* g = (*cells)[i];
        if (!g) continue;
        g->placedShape = &so;
        g->placedShapeTilePos = so.shape->cellPositions[i];
        // A free ring around every piece keeps the resting pieces apart.
        for (const CellPos& n : HexGeometry::Neighbours(g->cellPos, cols, rows))
            if (GridTile* ring = MarkerGridTileAt(n); ring && !ring->placedShape) ring->placeable = false;
    }
}

void GameArea::UpdateMarkerGrid() {
    engine::Node* layer = shapeMarkerTileContainer.Get();
    if (!layer) return;
    const int rows = static_cast<int>(markerGridTiles.size());
    const int cols = rows ? static_cast<int>(markerGridTiles.front().size()) : 0;
    for (auto& so : shapeObjects) {
        engine::Node* marker = so->shapeContainerMarker.Get();
        if (marker) marker->SetParent(layer, false);
        bool placed = false;
        // From the bottom row up, never in row 0 nor in the two last columns.
        for (int y = rows - 1; y >= 1 && !placed; --y)
            for (int x = 0; x < cols - 2 && !placed; ++x) {
                const CellPos cell{x, y};
                if (!CanPlaceShapeOnGridAt(*so, cell)) continue;
                MoveShapeToMarkerGrid(*so, cell);
                if (marker)
                    if (engine::Node* c = so->Container()) marker->SetLocalPosition(CentreIn(*c, *layer));
                so->markerCellPosition = cell;
                placed = true;
            }
    }
    TrimMarkerGrid();
    for (auto& bg : shapeObjectBackgrounds) MoveToShapeMarker(*bg, false, true);
    for (auto& so : shapeObjects) MoveToShapeMarker(*so, false, false);
}

void GameArea::TrimMarkerGrid() {
    const int rows = static_cast<int>(markerGridTiles.size());
    const int cols = rows ? static_cast<int>(markerGridTiles.front().size()) : 0;
    auto used = [this](int x, int y) {
        return markerGridTiles[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)].placedShape !=
               nullptr;
    };
    auto rowUsed = [&](int y) {
        for (int x = 0; x < cols; ++x)
            if (used(x, y)) return true;
        return false;
    };
    auto columnUsed = [&](int x) {
        for (int y = 0; y < rows; ++y)
            if (used(x, y)) return true;
        return false;
    };
    int top = 0;
    for (int y = 0; y < rows && !rowUsed(y); ++y) ++top;
    int right = 0;
    for (int x = cols - 1; x >= 1 && !columnUsed(x); --x) ++right;
    int left = 0;
    for (int x = 0; x < cols && !columnUsed(x); ++x) ++left;

    const HexGeometry::Vec2 cell = HexGeometry::MARKER_TILE_SIZE;
    const engine::Vec2 shift{static_cast<float>(right - left) * TRIM_COLUMN_FACTOR * cell.x * 0.5f,
                             static_cast<float>(top) * cell.y * 0.5f};
    for (auto& row : markerGridTiles)
        for (auto& g : row)
            if (engine::Node* t = g.tile.Get()) t->SetLocalPosition(t->LocalPosition() + shift);
    for (auto& so : shapeObjects)
        if (engine::Node* m = so->shapeContainerMarker.Get()) m->SetLocalPosition(m->LocalPosition() + shift);
}

void GameArea::MoveToShapeMarker(ShapeObject& so, bool animate, bool isBackGround) {
    engine::Node* container = so.Container();
    engine::Node* marker = so.shapeContainerMarker.Get();
    if (!container || !marker) return;
    container->SetParent(marker, true);
    engine::KillTweens(*container);
    container->SetRotation(0.0f);
    if (!animate) {
        container->SetLocalPosition({0.0f, 0.0f});
        container->SetLocalScale(MARKER_SCALE);
    } else {
        animating = true;
        engine::TweenLocalPosition(*container, {0.0f, 0.0f}, HOME_FLIGHT_SECONDS)
            .SetEase(engine::Ease::OutCirc);
        engine::TweenScale(*container, MARKER_SCALE, HOME_FLIGHT_SECONDS)
            .SetEase(engine::Ease::OutCirc)
            .OnComplete([this] {
                animating = false;
                CheckCollidedTileExist();
            });
    }
    so.isOnGrid = false;
    if (isBackGround)
        if (engine::Node* back = shapeMarkerBackTileContainer.Get()) container->SetParent(back, true);
}

void GameArea::CheckCollidedTileExist() {
    std::vector<ShapeObject*> resting;
    for (auto& so : shapeObjects) {
        for (Tile* t : so->tiles)
            if (t->tileBkg) t->tileBkg->SetColor(engine::Color::White());
        if (!so->isOnGrid && so.get() != activeShapeObject) resting.push_back(so.get());
    }
    const auto half = static_cast<std::size_t>(std::ceil(static_cast<double>(resting.size()) * 0.5));
    for (ShapeObject* p : resting)
        for (std::size_t j = 0; j < half; ++j) {
            ShapeObject* q = resting[j];
            if (q == p) continue;
            for (Tile* t : p->tiles) {
                const engine::Vec2 ts = t->GetNode().LocalToScreen({0.0f, 0.0f});
                for (Tile* u : q->tiles) {
                    if (engine::Vec2::Distance(ts, u->GetNode().LocalToScreen({0.0f, 0.0f})) >=
                        OVERLAP_PIXELS)
                        continue;
                    if (t->tileBkg) t->tileBkg->SetColor(dimColor);
                    if (u->tileBkg) u->tileBkg->SetColor(dimColor);
                    break;
                }
            }
        }
}
