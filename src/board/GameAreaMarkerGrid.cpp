// The holding area of the board: the hidden marker grid, the first-fit layout of the pieces with
// a free ring around each, the centring of the layout, the flight home and the overlap tint.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <unordered_map>

#include "board/GameArea.h"
#include "board/Tile.h"
#include "engine/Ease.h"
#include "engine/Image.h"
#include "engine/Tweens.h"
#include "level/HexGeometry.h"

namespace {

constexpr float MARKER_SCALE = HexGeometry::MARKER_SHAPE_SCALE;
constexpr float HOME_FLIGHT_SECONDS = 0.2f;
// Tiles of two resting pieces closer than this on screen overlap.
constexpr float OVERLAP_PIXELS = 10.0f;
// The layout is centred with a column pitch slightly under the true 0.75.
constexpr float TRIM_COLUMN_FACTOR = 0.74f;

}  // namespace

// Rebuilds the holding layout and its grid cells, while the tile nodes in markerTiles are kept
// from the previous call and reused by slot.
void GameArea::CreateMarkerGrid(LevelData& /*levelData*/) {
    markerGridTiles.clear();
    engine::Node* layer = shapeMarkerTileContainer.Get();
    if (!layer) return;
    const HexGeometry::Vec2 size = HexGeometry::MARKER_TILE_SIZE;
    // A fresh layout holds no pieces, so UpdateMarkerGrid has to hang them again afterwards.
    holding = HoldingLayout(config.holdingWidth, config.holdingHeight);
    const int rows = holding.Height();
    const int cols = holding.Width();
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
            // Slots count row by row: with 5 columns, cell (2, 1) is slot 1 * 5 + 2 = 7. When the
            // column count changes, a node may therefore serve another cell, which is why its
            // name, scale and position are set anew below.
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
                // Scales the node from its own size to the marker tile size; a zero size keeps
                // scale 1 rather than dividing by zero.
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
    // The spare nodes must go back to the pool before the resize below drops the only handles used
    // here to reach them.
    for (std::size_t i = used; i < markerTiles.size(); ++i)
        if (engine::Node* spare = markerTiles[i].Get(); spare && markerGridTilePool)
            markerGridTilePool->ReturnObjectToPool(*spare);
    if (markerTiles.size() > used) markerTiles.resize(used);
    // The centre is taken over all cells, even those without a node, and subtracted so that the
    // grid lies around the layer's origin.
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
    return holding.CanHang(so.shape->cellPositions, *anchor, cellPos);
}

// The neighbours are refreshed too, because hanging a piece also changes whether the cells around
// it are usable. A covered cell stays placeable, and placedShape tells whose it is.
void GameArea::SyncMarkerCells(const std::vector<CellPos>& cells) {
    auto sync = [this](const CellPos& c) {
        GridTile* g = MarkerGridTileAt(c);
        if (!g) return;
        const std::optional<int> piece = holding.CoveredBy(c);
        g->placedShape = piece ? FindShapeObject(*piece) : nullptr;
        g->placeable = piece || holding.IsUsable(c);
    };
    for (const CellPos& c : cells) {
        sync(c);
        for (const CellPos& n : HexGeometry::Neighbours(c, holding.Width(), holding.Height())) sync(n);
    }
}

void GameArea::MoveShapeToMarkerGrid(ShapeObject& so, const CellPos& gridCellPos) {
    engine::Node* layer = shapeMarkerTileContainer.Get();
    engine::Node* container = so.Container();
    GridTile* target = MarkerGridTileAt(gridCellPos);
    if (!layer || !container || !target) return;
    // Parent and scale are set before measuring, since the anchor tile's origin in the layer
    // depends on both. Moving the container by the difference then puts the anchor tile exactly on
    // the target cell's tile.
    container->SetParent(layer, true);
    container->SetLocalScale(MARKER_SCALE);
    if (so.RotateAnchorTile)
        if (engine::Node* targetTile = target->tile.Get()) {
            const engine::Vec2 delta =
                targetTile->OriginIn(*layer) - so.RotateAnchorTile->GetNode().OriginIn(*layer);
            container->SetLocalPosition(container->LocalPosition() + delta);
        }
    ShapePlacedOnMarkerGrid(so, gridCellPos);
}

void GameArea::ShapePlacedOnMarkerGrid(ShapeObject& so, const CellPos& gridCellPos) {
    const std::optional<CellPos> anchor = so.shape ? so.shape->RotateAnchor() : std::nullopt;
    if (!anchor) return;
    const auto cells = holding.Map(so.shape->cellPositions, *anchor, gridCellPos);
    // Nothing is written to the marker cells unless the layout accepts the piece, so the two stay
    // in step.
    if (!cells || !holding.Hang(so.shape->cellPositions, *anchor, gridCellPos, so.shape->index)) return;
    SyncMarkerCells(*cells);
    // Mapped cells come in the order of cellPositions, so index i links a grid cell to the piece's
    // own cell lying on it.
    for (std::size_t i = 0; i < cells->size(); ++i)
        if (GridTile* g = MarkerGridTileAt((*cells)[i])) {
            g->placedShape = &so;
            g->placedShapeTilePos = so.shape->cellPositions[i];
        }
}

// The order matters: pieces are hung and their markers put where they hang, the trim then shifts
// the markers, and only after that are backgrounds and pieces brought to the markers' final
// places.
void GameArea::UpdateMarkerGrid() {
    engine::Node* layer = shapeMarkerTileContainer.Get();
    if (!layer) return;
    for (auto& so : shapeObjects) {
        engine::Node* marker = so->shapeContainerMarker.Get();
        if (marker) marker->SetParent(layer, false);
        const std::optional<CellPos> anchor = so->shape ? so->shape->RotateAnchor() : std::nullopt;
        if (!anchor) continue;
        // The layout decides the cell; the piece is then drawn hanging there.
        const std::optional<CellPos> found = holding.HangFirstFit(so->shape->cellPositions, *anchor, so->shape->index);
        // A piece that finds no room keeps its marker where it was, and the last loop still sends
        // it there.
        if (!found) continue;
        const CellPos cell = *found;
        MoveShapeToMarkerGrid(*so, cell);
        if (marker)
            if (engine::Node* c = so->Container()) marker->SetLocalPosition(c->OriginIn(*layer));
        so->markerCellPosition = cell;
    }
    TrimMarkerGrid();
    for (auto& bg : shapeObjectBackgrounds) MoveToShapeMarker(*bg, false, true);
    for (auto& so : shapeObjects) MoveToShapeMarker(*so, false, false);
}

// Shifts tiles and markers by half the difference of the side margins and half the top margin.
// With left 1, right 3 and top 2, that is 0.74 of a tile width to the right and one tile height
// up. Containers are not moved here; the caller brings them to the markers afterwards.
void GameArea::TrimMarkerGrid() {
    const HoldingLayout::Margins m = holding.FreeMargins();
    const int top = m.top, left = m.left, right = m.right;

    const HexGeometry::Vec2 cell = HexGeometry::MARKER_TILE_SIZE;
    const engine::Vec2 shift{static_cast<float>(right - left) * TRIM_COLUMN_FACTOR * cell.x * 0.5f,
                             static_cast<float>(top) * cell.y * 0.5f};
    for (auto& row : markerGridTiles)
        for (auto& g : row)
            if (engine::Node* t = g.tile.Get()) t->SetLocalPosition(t->LocalPosition() + shift);
    for (auto& so : shapeObjects)
        if (engine::Node* marker = so->shapeContainerMarker.Get()) marker->SetLocalPosition(marker->LocalPosition() + shift);
}

void GameArea::MoveToShapeMarker(ShapeObject& so, bool animate, bool isBackGround) {
    engine::Node* container = so.Container();
    engine::Node* marker = so.shapeContainerMarker.Get();
    if (!container || !marker) return;
    // Keeps the piece where it is on screen, so its local position becomes the distance left to
    // the marker, and the way home is always to (0, 0).
    container->SetParent(marker, true);
    engine::KillTweens(*container);
    container->SetRotation(0.0f);
    // Whatever happens now replaces a flight still under way, which must end with it.
    if (so.flying) EndFlight(so);
    if (!animate) {
        container->SetLocalPosition({0.0f, 0.0f});
        container->SetLocalScale(MARKER_SCALE);
    } else {
        BeginFlight(so);
        engine::TweenLocalPosition(*container, {0.0f, 0.0f}, HOME_FLIGHT_SECONDS)
            .SetEase(engine::Ease::OutCirc);
        // The callback keeps a bare pointer, so the piece must outlive the tween or have its
        // tweens killed first.
        ShapeObject* flyer = &so;
        engine::TweenScale(*container, MARKER_SCALE, HOME_FLIGHT_SECONDS)
            .SetEase(engine::Ease::OutCirc)
            .OnComplete([this, flyer] {
                // The flag check keeps one flight from being counted down twice.
                if (flyer->flying) EndFlight(*flyer);
                CheckCollidedTileExist();
            });
    }
    // Set at once, even when the flight has only begun, so the piece already counts as resting for
    // the overlap check.
    so.isOnGrid = false;
    // A background is first laid on its marker, then moved to the back layer without changing its
    // place on screen.
    if (isBackGround)
        if (engine::Node* back = shapeMarkerBackTileContainer.Get()) container->SetParent(back, true);
}

void GameArea::BeginFlight(ShapeObject& so) {
    so.flying = true;
    ++flightsInAir;
    animating = true;
}

// Input waits for the last flight: with two pieces in the air, the first landing leaves the count
// at 1 and animating stays true.
void GameArea::EndFlight(ShapeObject& so) {
    so.flying = false;
    flightsInAir = std::max(0, flightsInAir - 1);
    animating = flightsInAir > 0;
}

// Works out the tint from scratch: every piece's tiles turn white first, including those on the
// board or being carried, and then the overlapping ones are dimmed. It has to be called again
// whenever a piece moves or comes to rest.
void GameArea::CheckCollidedTileExist() {
    std::vector<ShapeObject*> resting;
    for (auto& so : shapeObjects) {
        for (Tile* t : so->tiles)
            if (t->tileBkg) t->tileBkg->SetColor(engine::Color::White());
        if (!so->isOnGrid && so.get() != activeShapeObject) resting.push_back(so.get());
    }
    // A tile of a resting piece is dimmed when a tile of one of the first half of the resting
    // pieces (another piece) lies within OVERLAP_PIXELS; of that piece, the first such tile is
    // dimmed as well. The tiles of that first half go into buckets of OVERLAP_PIXELS, so each
    // tile looks at the nine buckets around it only.
    const auto half = static_cast<std::size_t>(std::ceil(static_cast<double>(resting.size()) * 0.5));
    // piece and tile are indices into resting and that piece's tiles, not shape indices.
    struct Entry {
        std::size_t piece;
        std::size_t tile;
        engine::Vec2 at;
    };
    // Packs both bucket numbers into one key, bx in the upper 32 bits and by in the lower. The
    // mask stops a negative by from overwriting the upper half with its sign bits.
    auto key = [](std::int64_t bx, std::int64_t by) { return (bx << 32) ^ (by & 0xffffffff); };
    // Rounds down rather than towards zero, so -3 falls into bucket -1 and 3 into bucket 0;
    // truncating would make the bucket around zero twice as wide.
    auto bucketOf = [](float v) { return static_cast<std::int64_t>(std::floor(v / OVERLAP_PIXELS)); };
    std::unordered_map<std::int64_t, std::vector<Entry>> buckets;
    std::vector<std::vector<engine::Vec2>> screen(resting.size());
    for (std::size_t i = 0; i < resting.size(); ++i) {
        screen[i].reserve(resting[i]->tiles.size());
        for (Tile* t : resting[i]->tiles) screen[i].push_back(t->GetNode().LocalToScreen({0.0f, 0.0f}));
    }
    // With five resting pieces, half is 3: pieces 0 to 2 are entered here, while the search below
    // runs over the tiles of all five.
    for (std::size_t j = 0; j < half; ++j)
        for (std::size_t k = 0; k < screen[j].size(); ++k) {
            const engine::Vec2 p = screen[j][k];
            buckets[key(bucketOf(p.x), bucketOf(p.y))].push_back({j, k, p});
        }
    // Per tile: the pieces with a close tile, each with its first such tile (stamped, so that
    // nothing is cleared between tiles).
    std::vector<std::size_t> seenAt(half, SIZE_MAX);
    std::vector<std::size_t> firstClose(half, 0);
    std::vector<std::size_t> hitPieces;
    // Counts on across pieces, so every tile has its own number. A firstClose entry is valid only
    // while seenAt holds the current stamp, and the starting SIZE_MAX matches none.
    std::size_t stamp = 0;
    for (std::size_t i = 0; i < resting.size(); ++i)
        for (std::size_t k = 0; k < screen[i].size(); ++k, ++stamp) {
            const engine::Vec2 p = screen[i][k];
            hitPieces.clear();
            const std::int64_t bx = bucketOf(p.x), by = bucketOf(p.y);
            // Points closer than one bucket width differ by at most one bucket on each axis, as 9
            // and 11 do with buckets 0 and 1, so no close tile is missed.
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dx = -1; dx <= 1; ++dx) {
                    auto it = buckets.find(key(bx + dx, by + dy));
                    if (it == buckets.end()) continue;
                    for (const Entry& e : it->second) {
                        // Neighbouring buckets also hold tiles farther off, so the true distance
                        // decides; exactly OVERLAP_PIXELS apart does not count.
                        if (e.piece == i || engine::Vec2::Distance(p, e.at) >= OVERLAP_PIXELS) continue;
                        if (seenAt[e.piece] != stamp) {
                            seenAt[e.piece] = stamp;
                            firstClose[e.piece] = e.tile;
                            hitPieces.push_back(e.piece);
                        } else {
                            // Buckets are visited by position, not by tile number, so the lowest
                            // index has to be kept explicitly.
                            firstClose[e.piece] = std::min(firstClose[e.piece], e.tile);
                        }
                    }
                }
            if (hitPieces.empty()) continue;
            if (Tile* t = resting[i]->tiles[k]; t->tileBkg) t->tileBkg->SetColor(dimColor);
            // Each piece hit gets one tile dimmed for this tile; its other close tiles are dimmed
            // when the outer loop reaches them.
            for (std::size_t piece : hitPieces)
                if (Tile* u = resting[piece]->tiles[firstClose[piece]]; u->tileBkg) u->tileBkg->SetColor(dimColor);
        }
}
