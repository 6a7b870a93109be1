/*
 * Lays out the pieces that are off the board on a small hexagon grid, and brings them back there.
 * CreateGrid builds the cells and a fresh HoldingLayout; Arrange then hangs each piece, centres
 * the result and sends the pieces home. The layout decides which cells are covered, the CellTile
 * grid mirrors that for lookups, and each piece's marker node remembers its resting place.
 * CreateGrid must come before Arrange, and Initialize before both, as it makes the layers and the
 * tile pool. Overlaps are tinted from screen positions, so that step follows any move.
 */
#include "board/HoldingArea.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "board/BoardLook.h"
#include "board/BoardPieces.h"
#include "board/PieceFlights.h"
#include "board/PieceInHand.h"
#include "board/ShownLevel.h"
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

// Looks the layer up by name first, so calling this again for the same parent reuses the node.
engine::Node& EnsureLayer(engine::Node& parent, const char* name) {
    if (engine::Node* n = parent.FindChild(name)) return *n;
    engine::Node& n = parent.CreateChild(name);
    n.Stretch();
    return n;
}

// Which tiles of the resting pieces overlap: a tile is dimmed when a tile of one of the first
// half of the resting pieces (another piece) lies within OVERLAP_PIXELS; of that piece, the first
// such tile is dimmed as well. The tiles of that first half go into buckets of OVERLAP_PIXELS, so
// each tile looks at the nine buckets around it only.
class OverlapFinder {
public:
    // Screen positions are used because pieces hang under different parent nodes, so their local
    // positions cannot be compared. The half is rounded up: 5 resting pieces put the tiles of the
    // first 3 into buckets.
    explicit OverlapFinder(const std::vector<ShapeObject*>& resting)
        : half(static_cast<std::size_t>(std::ceil(static_cast<double>(resting.size()) * 0.5))),
          screen(resting.size()),
          seenAt(half, SIZE_MAX),
          firstClose(half, 0) {
        for (std::size_t i = 0; i < resting.size(); ++i) {
            screen[i].reserve(resting[i]->tiles.size());
            for (Tile* t : resting[i]->tiles) screen[i].push_back(t->GetNode().LocalToScreen({0.0f, 0.0f}));
        }
        for (std::size_t j = 0; j < half; ++j)
            for (std::size_t k = 0; k < screen[j].size(); ++k) {
                const engine::Vec2 p = screen[j][k];
                buckets[Key(BucketOf(p.x), BucketOf(p.y))].push_back({j, k, p});
            }
    }

    // Calls dim(piece, tile) for every tile to dim (a tile may come more than once).
    template <class Dim>
    void ForEachOverlap(Dim dim) {
        // The stamp runs on across pieces, so each tile searched has its own number. Use a finder
        // for one pass only, as TintOverlaps does: a second pass would start at 0 again while
        // seenAt still holds the old stamps.
        std::size_t stamp = 0;
        for (std::size_t i = 0; i < screen.size(); ++i)
            for (std::size_t k = 0; k < screen[i].size(); ++k, ++stamp) {
                FindClose(i, screen[i][k], stamp);
                if (hitPieces.empty()) continue;
                dim(i, k);
                // One tile may be close to several pieces; each of them gets its own first close
                // tile dimmed.
                for (std::size_t piece : hitPieces) dim(piece, firstClose[piece]);
            }
    }

private:
    // piece and tile are indexes into the resting list and that piece's tiles; at is the tile's
    // screen position.
    struct Entry {
        std::size_t piece;
        std::size_t tile;
        engine::Vec2 at;
    };
    // Packs both bucket numbers into one key, bx in the upper 32 bits and by in the lower. Without
    // the mask, a negative by would spread its sign bits over bx.
    static std::int64_t Key(std::int64_t bx, std::int64_t by) { return (bx << 32) ^ (by & 0xffffffff); }
    // floor rather than a plain cast keeps all buckets equally wide: -3 goes to bucket -1 and 3 to
    // bucket 0, where a cast would put both into 0.
    static std::int64_t BucketOf(float v) {
        return static_cast<std::int64_t>(std::floor(v / OVERLAP_PIXELS));
    }

    // The pieces with a tile close to p, each with its first such tile (stamped, so that nothing
    // is cleared between tiles).
    void FindClose(std::size_t piece, engine::Vec2 p, std::size_t stamp) {
        hitPieces.clear();
        const std::int64_t bx = BucketOf(p.x), by = BucketOf(p.y);
        // A bucket is as wide as the overlap distance, so a tile close enough is at most one
        // bucket away in each direction.
        for (std::int64_t dy = -1; dy <= 1; ++dy)
            for (std::int64_t dx = -1; dx <= 1; ++dx) {
                auto it = buckets.find(Key(bx + dx, by + dy));
                if (it == buckets.end()) continue;
                for (const Entry& e : it->second) {
                    // A piece is not compared with itself, and tiles exactly OVERLAP_PIXELS apart
                    // do not overlap.
                    if (e.piece == piece || engine::Vec2::Distance(p, e.at) >= OVERLAP_PIXELS) continue;
                    if (seenAt[e.piece] != stamp) {
                        seenAt[e.piece] = stamp;
                        firstClose[e.piece] = e.tile;
                        hitPieces.push_back(e.piece);
                    } else {
                        // Buckets are visited by place, not by tile number, so a later bucket can
                        // still hold an earlier tile of the same piece.
                        firstClose[e.piece] = std::min(firstClose[e.piece], e.tile);
                    }
                }
            }
    }

    // Must stay declared before seenAt and firstClose: members are initialised in declaration
    // order, and both take their size from it.
    std::size_t half;
    std::vector<std::vector<engine::Vec2>> screen;
    std::unordered_map<std::int64_t, std::vector<Entry>> buckets;
    // Filled with SIZE_MAX at the start, since stamp 0 belongs to the first tile and must not look
    // already seen.
    std::vector<std::size_t> seenAt;
    std::vector<std::size_t> firstClose;
    std::vector<std::size_t> hitPieces;
};

}  // namespace

HoldingArea::HoldingArea(const ShownLevel& shown, const BoardLook& boardLook, BoardPieces& boardPieces,
                         PieceFlights& pieceFlights, const PieceInHand& inHand)
    : level(shown), look(boardLook), pieces(boardPieces), flights(pieceFlights), hand(inHand) {}

// Without a marker prefab there is no pool: the grid still gets its cells, but MarkerTile then has
// no node to give them.
void HoldingArea::Initialize(engine::Node& boardNode, engine::Node& pools) {
    if (look.prefabs.markerPrefab)
        markerGridTilePool = std::make_unique<ObjectPool>(
            look.prefabs.markerPrefab, 1, pools.CreateChild("marker_grid_tiles"), PoolBehaviour::CanvasGroup);
    shapeMarkerBackTileContainer = &EnsureLayer(boardNode, "shape_marker_back_container");
    shapeMarkerTileContainer = &EnsureLayer(boardNode, "shape_marker_container");
}

// A slot keeps its node from one grid to the next; a new one is taken from the pool only if the
// slot is empty or its node is gone. Null means there is no pool to take from.
engine::Node* HoldingArea::MarkerTile(std::size_t slot, engine::Node& layer) {
    engine::Node* n = slot < markerTiles.size() ? markerTiles[slot].Get() : nullptr;
    if (n || !markerGridTilePool) return n;
    n = &markerGridTilePool->GetObject(layer);
    if (slot >= markerTiles.size()) markerTiles.resize(slot + 1);
    markerTiles[slot] = n;
    return n;
}

void HoldingArea::CreateGrid() {
    markerGridTiles.clear();
    engine::Node* layer = shapeMarkerTileContainer.Get();
    if (!layer) return;
    const HexGeometry::Vec2 size = HexGeometry::MARKER_TILE_SIZE;
    // A new layout replaces the old one, and with it the record of which pieces hung where.
    holding = HoldingLayout(level.config.holdingWidth, level.config.holdingHeight);
    const int rows = holding.Height();
    const int cols = holding.Width();
    markerGridTiles.assign(static_cast<std::size_t>(rows), {});
    std::vector<HexGeometry::Vec2> positions;
    positions.reserve(static_cast<std::size_t>(rows * cols));
    for (int y = 0; y < rows; ++y) {
        auto& row = markerGridTiles[static_cast<std::size_t>(y)];
        row.reserve(static_cast<std::size_t>(cols));
        for (int x = 0; x < cols; ++x) {
            CellTile& cell = row.emplace_back();
            cell.cellPos = {x, y};
            cell.placeable = true;
            const auto p = HexGeometry::HexagonTilePosition(x, y, size);
            // Recorded even for a cell that gets no node, so the centre worked out below is that
            // of the whole grid.
            positions.push_back(p);
            engine::Node* n = MarkerTile(static_cast<std::size_t>(y * cols + x), *layer);
            if (!n) continue;
            n->SetName(std::to_string(x) + ", " + std::to_string(y));
            const engine::Vec2 native = n->Size();
            // Scales the node from its own size to the marker tile size; a side of zero keeps
            // scale 1 instead of dividing by zero.
            n->SetLocalScale(
                {native.x > 0 ? size.x / native.x : 1.0f, native.y > 0 ? size.y / native.y : 1.0f});
            // Set outright, not added: a reused node still carries the centring and trimming of
            // the previous grid.
            n->SetLocalPosition({p.x, p.y});
            cell.tile = n;
        }
    }
    // A smaller grid than the last one hands its spare cells back.
    const std::size_t used = static_cast<std::size_t>(rows * cols);
    // Going from 8 by 5 to 6 by 5 cells returns slots 30 to 39. This has to happen before the
    // resize, which drops the references to them.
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

// Rows come first in the grid, so y is checked and used before x. Null means outside the grid.
CellTile* HoldingArea::At(const CellPos& c) {
    if (c.y < 0 || c.x < 0 || static_cast<std::size_t>(c.y) >= markerGridTiles.size()) return nullptr;
    auto& row = markerGridTiles[static_cast<std::size_t>(c.y)];
    if (static_cast<std::size_t>(c.x) >= row.size()) return nullptr;
    return &row[static_cast<std::size_t>(c.x)];
}

// Only asks the layout, using the cells and anchor the piece has in its present turn; nothing is
// moved or recorded.
bool HoldingArea::CanHangAt(const ShapeObject& so, const CellPos& cellPos) const {
    if (!so.shape) return false;
    const std::optional<CellPos> anchor = so.shape->RotateAnchor();
    if (!anchor) return false;
    return holding.CanHang(so.shape->cellPositions, *anchor, cellPos);
}

void HoldingArea::SyncMarkerCells(const std::vector<CellPos>& cells) {
    auto sync = [this](const CellPos& c) {
        CellTile* g = At(c);
        if (!g) return;
        const std::optional<int> piece = holding.CoveredBy(c);
        g->placedShape = piece ? pieces.Find(*piece) : nullptr;
        // The optional is tested for being present, not for its value, so piece 0 also counts as
        // covering the cell.
        g->placeable = piece || holding.IsUsable(c);
    };
    for (const CellPos& c : cells) {
        sync(c);
        // Neighbours are refreshed too, so their placeable flag follows what the layout now
        // answers for them.
        for (const CellPos& n : HexGeometry::Neighbours(c, holding.Width(), holding.Height())) sync(n);
    }
}

void HoldingArea::HangAt(ShapeObject& so, const CellPos& gridCellPos) {
    engine::Node* layer = shapeMarkerTileContainer.Get();
    engine::Node* container = so.Container();
    CellTile* target = At(gridCellPos);
    if (!layer || !container || !target) return;
    container->SetParent(layer, true);
    // The scale is set before measuring, because it changes how far the anchor tile lies from the
    // container's origin.
    container->SetLocalScale(MARKER_SCALE);
    if (so.RotateAnchorTile)
        if (engine::Node* targetTile = target->tile.Get()) {
            // Both origins are taken in the layer's coordinates, so the difference moves the whole
            // container until its anchor tile lies on the target tile.
            const engine::Vec2 delta =
                targetTile->OriginIn(*layer) - so.RotateAnchorTile->GetNode().OriginIn(*layer);
            container->SetLocalPosition(container->LocalPosition() + delta);
        }
    const std::optional<CellPos> anchor = so.shape ? so.shape->RotateAnchor() : std::nullopt;
    if (!anchor) return;
    const auto cells = holding.Map(so.shape->cellPositions, *anchor, gridCellPos);
    if (!cells || !holding.Hang(so.shape->cellPositions, *anchor, gridCellPos, so.shape->index)) return;
    SyncMarkerCells(*cells);
    // Mapped cells keep the order of cellPositions, so index i pairs a grid cell with the piece's
    // own cell lying on it.
    for (std::size_t i = 0; i < cells->size(); ++i)
        if (CellTile* g = At((*cells)[i])) {
            g->placedShape = &so;
            g->placedShapeTilePos = so.shape->cellPositions[i];
        }
}

// Runs in three passes: hang every piece, trim, then send everything home. Trimming needs the
// margins left by all the pieces together, and it moves the markers, so the containers are put
// onto them only afterwards.
void HoldingArea::Arrange() {
    engine::Node* layer = shapeMarkerTileContainer.Get();
    if (!layer) return;
    for (const auto& so : pieces.All()) {
        engine::Node* marker = so->shapeContainerMarker.Get();
        if (marker) marker->SetParent(layer, false);
        const std::optional<CellPos> anchor = so->shape ? so->shape->RotateAnchor() : std::nullopt;
        if (!anchor) continue;
        // The layout decides the cell; the piece is then drawn hanging there.
        const std::optional<CellPos> found =
            holding.HangFirstFit(so->shape->cellPositions, *anchor, so->shape->index);
        // A piece with no free spot gets no new cell here but is still sent to its marker below.
        if (!found) continue;
        HangAt(*so, *found);
        // The marker takes over the place where the hung container's origin ended up, which is
        // what SendHome later returns to.
        if (marker)
            if (engine::Node* c = so->Container()) marker->SetLocalPosition(c->OriginIn(*layer));
        so->markerCellPosition = *found;
    }
    Trim();
    for (const auto& bg : pieces.Silhouettes()) SendHome(*bg, false, true);
    for (const auto& so : pieces.All()) SendHome(*so, false, false);
}

// Moves the cells and markers by half the free margin so that the used part sits in the middle.
// With 2 free columns on the right, none on the left and tiles 100 wide, the shift is 2 * 0.74 *
// 100 * 0.5 = 74 to the right; one free row at the top moves everything up by half a tile.
void HoldingArea::Trim() {
    const HoldingLayout::Margins m = holding.FreeMargins();
    const HexGeometry::Vec2 cell = HexGeometry::MARKER_TILE_SIZE;
    const engine::Vec2 shift{static_cast<float>(m.right - m.left) * TRIM_COLUMN_FACTOR * cell.x * 0.5f,
                             static_cast<float>(m.top) * cell.y * 0.5f};
    for (auto& row : markerGridTiles)
        for (auto& g : row)
            if (engine::Node* t = g.tile.Get()) t->SetLocalPosition(t->LocalPosition() + shift);
    for (const auto& so : pieces.All())
        if (engine::Node* marker = so->shapeContainerMarker.Get())
            marker->SetLocalPosition(marker->LocalPosition() + shift);
}

// Does nothing without both a container and a marker. Otherwise the container becomes a child of
// its marker, so home is simply local position zero at marker scale.
void HoldingArea::SendHome(ShapeObject& so, bool animate, bool isBackground) {
    engine::Node* container = so.Container();
    engine::Node* marker = so.shapeContainerMarker.Get();
    if (!container || !marker) return;
    container->SetParent(marker, true);
    // Old tweens are stopped before the new position and scale are set, or they would go on
    // pulling the container elsewhere.
    engine::KillTweens(*container);
    container->SetRotation(0.0f);
    // Whatever happens now replaces a flight still under way, which must end with it.
    if (so.flying) flights.End(so);
    if (!animate) {
        container->SetLocalPosition({0.0f, 0.0f});
        container->SetLocalScale(MARKER_SCALE);
    } else {
        flights.Begin(so);
        engine::TweenLocalPosition(*container, {0.0f, 0.0f}, HOME_FLIGHT_SECONDS)
            .SetEase(engine::Ease::OutCirc);
        ShapeObject* flyer = &so;
        // Both tweens last equally long, so one callback is enough to end the flight. It holds
        // plain pointers to this object and the piece, so both must still exist when it runs.
        // Tints are redone only then, as they depend on where the tiles have landed.
        engine::TweenScale(*container, MARKER_SCALE, HOME_FLIGHT_SECONDS)
            .SetEase(engine::Ease::OutCirc)
            .OnComplete([this, flyer] {
                if (flyer->flying) flights.End(*flyer);
                TintOverlaps();
            });
    }
    // Cleared at once, even while the piece is still flying, so TintOverlaps already counts it
    // among the resting pieces unless it is in the hand.
    so.isOnGrid = false;
    if (isBackground)
        if (engine::Node* back = shapeMarkerBackTileContainer.Get()) container->SetParent(back, true);
}

// The piece must have a shape and be known to the board state, since the result of Find is used
// directly. The cells and turns shown come from that state.
void HoldingArea::ShowTurn(ShapeObject& so) {
    const BoardState::Piece& model = *level.board.Find(so.shape->index);
    so.ShowCells(model.cells, model.turns);
    engine::Node* marker = so.shapeContainerMarker.Get();
    engine::Node* markers = shapeMarkerTileContainer.Get();
    if (so.markerCellPosition && marker && markers) {
        // Hangs the turned piece by its anchor on the same marker cell. The container's origin may
        // end up elsewhere, so the marker is moved to it before SendHome puts the piece there
        // without a flight.
        HangAt(so, *so.markerCellPosition);
        if (engine::Node* c = so.Container()) marker->SetLocalPosition(c->OriginIn(*markers));
        SendHome(so, false, false);
    }
    if (ShapeObject* bg = so.backGround) {
        bg->UpdatePosition();
        // The silhouette is not a child of the marker, so it has to be moved along separately.
        if (engine::Node* c = bg->Container(); c && marker) c->SetPosition(marker->Position());
    }
    TintOverlaps();
}

// Measures to the markers, not the pieces, so a piece lying on the board can be found by its empty
// home. There is no distance limit; on a tie the earlier piece wins.
ShapeObject* HoldingArea::NearestHome(engine::Vec2 screen) const {
    const engine::Node* markers = shapeMarkerTileContainer.Get();
    if (!markers) return nullptr;
    const engine::Vec2 p = markers->ScreenToLocal(screen);
    ShapeObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const auto& so : pieces.All()) {
        const engine::Node* marker = so->shapeContainerMarker.Get();
        if (!marker) continue;
        const float d = engine::Vec2::Distance(marker->OriginIn(*markers), p);
        if (d < bestDistance) {
            bestDistance = d;
            best = so.get();
        }
    }
    return best;
}

// Grows a box by half a tile around the centre of each covered cell, in the cells' local
// coordinates. The limits start inside out, so low.x is still above high.x when nothing is
// covered, and that gives no bounds.
std::optional<engine::RectF> HoldingArea::RestingBounds() const {
    const engine::Vec2 half{HexGeometry::MARKER_TILE_SIZE.x / 2, HexGeometry::MARKER_TILE_SIZE.y / 2};
    engine::Vec2 low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    engine::Vec2 high{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    for (const auto& row : markerGridTiles)
        for (const CellTile& cell : row) {
            const engine::Node* t = cell.tile.Get();
            if (!t || !holding.CoveredBy(cell.cellPos)) continue;
            const engine::Vec2 at = t->LocalPosition();
            low = {std::min(low.x, at.x - half.x), std::min(low.y, at.y - half.y)};
            high = {std::max(high.x, at.x + half.x), std::max(high.y, at.y + half.y)};
        }
    if (low.x > high.x) return std::nullopt;
    return engine::RectF{low.x, low.y, high.x - low.x, high.y - low.y};
}

// All tiles go back to white first, including those of pieces on the board or in the hand, so no
// tint is left over from an earlier position. The colour is set rather than multiplied, so a tile
// reported twice looks the same.
void HoldingArea::TintOverlaps() {
    std::vector<ShapeObject*> resting;
    for (const auto& so : pieces.All()) {
        for (Tile* t : so->tiles)
            if (t->tileBkg) t->tileBkg->SetColor(engine::Color::White());
        if (!so->isOnGrid && so.get() != hand.Piece()) resting.push_back(so.get());
    }
    OverlapFinder(resting).ForEachOverlap([&](std::size_t piece, std::size_t tile) {
        if (Tile* t = resting[piece]->tiles[tile]; t->tileBkg) t->tileBkg->SetColor(look.overlapTint);
    });
}
