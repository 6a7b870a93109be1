/*
 * Lays out a hexagonal board from pooled tile nodes, maps between cells and positions, and puts
 * pieces on and off the cells. Initialize has to run first, since it makes the pools and layers;
 * FitToField sets the container size that TileSize reads, and Create builds the cells at that
 * size. Clear hands the nodes back before another Create. The grid of optional cells is the shared
 * state: lookups read it, Place writes the piece and its shape cell into it, and Lift uses those
 * to find the same cells again. Place and Lift also update the level's logical board.
 */
#include "board/BoardCells.h"

#include <algorithm>

#include "board/BoardLook.h"
#include "board/ShapeObject.h"
#include "board/ShownLevel.h"
#include "board/Tile.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "level/HexGeometry.h"

namespace {

engine::Vec2 ToVec(HexGeometry::Vec2 v) {
    return {v.x, v.y};
}

// Only a newly made child is stretched; one that already exists keeps the layout it was given.
engine::Node& EnsureChild(engine::Node& parent, const char* name) {
    if (engine::Node* n = parent.FindChild(name)) return *n;
    engine::Node& n = parent.CreateChild(name);
    n.Stretch();
    return n;
}

// One cell's tile or plate from its pool, at the cell's size and place.
engine::Node* PlaceCellNode(ObjectPool* pool, engine::Node* layer, engine::Vec2 size, engine::Vec2 at) {
    if (!pool || !layer) return nullptr;
    engine::Node& n = pool->GetObject(*layer);
    const engine::Vec2 native = n.Size();
    n.SetRotation(0.0f);
    // The scale turns the node's own size into the wanted one: a tile 100 wide shown at 50 gets
    // 0.5. A zero size falls back to 1 to avoid dividing by zero.
    n.SetLocalScale({native.x > 0 ? size.x / native.x : 1.0f, native.y > 0 ? size.y / native.y : 1.0f});
    n.SetLocalPosition(at);
    return &n;
}

// The board's size for a tile size: columns overlap by a quarter, odd columns drop half a row.
engine::Vec2 BoardExtent(engine::Vec2 tile, const LevelData& level) {
    const float cols = static_cast<float>(level.XCells());
    const float rows = static_cast<float>(level.YCells());
    if (cols <= 0 || rows <= 0) return {};
    // For 3 columns and 4 rows this gives 0.75 * 2 + 1 = 2.5 tile widths and 4.5 tile heights; a
    // single column has no dropped neighbour and needs no extra half row.
    return {tile.x * (0.75f * (cols - 1) + 1.0f), tile.y * (rows + (cols > 1 ? 0.5f : 0.0f))};
}

}  // namespace

BoardCells::BoardCells(ShownLevel& shown, const BoardLook& boardLook) : level(shown), look(boardLook) {}

void BoardCells::Initialize(engine::Node& boardNode, engine::Node& pools) {
    auto makePool = [&pools](const ObjectPool::Template& prefab,
                             const char* name) -> std::unique_ptr<ObjectPool> {
        // A look without this prefab gets no pool, and PlaceCellNode then answers null, so the
        // cells exist without that node.
        if (!prefab) return nullptr;
        return std::make_unique<ObjectPool>(prefab, 1, pools.CreateChild(name), PoolBehaviour::CanvasGroup);
    };
    emptyGridTilePool = makePool(look.prefabs.emptyGridTilePrefab, "empty_grid_tiles");
    blockGridTilePool = makePool(look.prefabs.blockGridTilePrefab, "block_grid_tiles");
    borderGridTilePool = makePool(look.prefabs.borderGridTilePrefab, "border_grid_tiles");

    // A bare board (not made by the board's own builder) gets its container here.
    engine::Node& grid = EnsureChild(boardNode, "grid_container");
    gridContainer = &grid;
    // These layers are created without looking for existing ones, so a second Initialize would add
    // another set.
    auto layer = [&grid](const char* name) -> engine::Node* {
        engine::Node& n = grid.CreateChild(name);
        n.Stretch();
        return &n;
    };
    borderTileContainer = layer("border_tile_container");
    emptyTileContainer = layer("empty_tile_container");
    placedHintsContainer = layer("placed_hints_container");
    placedShapesContainer = layer("placed_shapes_container");
}

// The result follows the container's current size. Nearest and CellCentreIn call this again after
// Create, so they agree with the drawn tiles only while that size is unchanged.
engine::Vec2 BoardCells::TileSize(const LevelData& levelData) const {
    const engine::Node* grid = gridContainer.Get();
    const engine::Vec2 size = grid ? grid->Size() : engine::Vec2{};
    return ToVec(HexGeometry::HexagonTileSize({size.x, size.y}, levelData, look.maxCellSize));
}

// A blocked cell is still a real cell with a tile, but it is not placeable and its tile goes into
// the placed shapes layer. Either node may be null when its pool or layer is absent.
CellTile BoardCells::MakeCell(const CellPos& at, bool normal, engine::Vec2 size, engine::Vec2 position) {
    CellTile cell;
    cell.cellPos = at;
    cell.placeable = normal;
    engine::Node* tile =
        PlaceCellNode(normal ? emptyGridTilePool.get() : blockGridTilePool.get(),
                      normal ? emptyTileContainer.Get() : placedShapesContainer.Get(), size, position);
    cell.tile = tile;
    cell.tileBorder = PlaceCellNode(borderGridTilePool.get(), borderTileContainer.Get(), size, position);
    if (tile)
        if (auto* debugText = tile->GetComponentInChildren<engine::Text>(true))
            debugText->SetText(cell.cellPos.ToString() + "\n");
    return cell;
}

void BoardCells::Create(const LevelData& levelData) {
    const engine::Vec2 size = TileSize(levelData);
    const int rows = levelData.YCells();
    const int cols = levelData.XCells();
    const auto& types = levelData.GridCellTypes();
    // This drops the old cells without returning their nodes to the pools, which is why Clear
    // comes before a rebuild.
    gridTiles.assign(static_cast<std::size_t>(rows), {});
    std::vector<HexGeometry::Vec2> positions;
    for (int y = 0; y < rows; ++y) {
        auto& row = gridTiles[static_cast<std::size_t>(y)];
        row.reserve(static_cast<std::size_t>(cols));
        for (int x = 0; x < cols; ++x) {
            const LevelData::CellType type = types[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            if (type == LevelData::CellType::Blank) {
                // Blank cells still take a slot, so that a cell's x remains its index in the row.
                row.emplace_back(std::nullopt);
                continue;
            }
            const auto hexPos = HexGeometry::HexagonTilePosition(x, y, {size.x, size.y});
            // Blank cells add no position, so the centre is worked out from the existing cells
            // alone. It is known only after the whole grid has been walked, hence the second pass
            // that shifts the nodes.
            positions.push_back(hexPos);
            row.emplace_back(MakeCell({x, y}, type == LevelData::CellType::Normal, size, ToVec(hexPos)));
        }
    }
    // The board is centred on the grid container's origin.
    const engine::Vec2 centre = ToVec(HexGeometry::GridCentre(positions, {size.x, size.y}));
    for (auto& row : gridTiles)
        for (auto& cell : row) {
            if (!cell) continue;
            if (engine::Node* t = cell->tile.Get()) t->SetLocalPosition(t->LocalPosition() - centre);
            if (engine::Node* b = cell->tileBorder.Get()) b->SetLocalPosition(b->LocalPosition() - centre);
        }
}

// Cell pointers handed out by At, ShapeCells or Nearest point into gridTiles and are invalid after
// this.
void BoardCells::Clear() {
    for (ObjectPool* pool : {emptyGridTilePool.get(), blockGridTilePool.get(), borderGridTilePool.get()})
        if (pool) pool->ReturnAllObjectsToPool();
    gridTiles.clear();
}

// --- mapping -------------------------------------------------------------------------------------

CellTile* BoardCells::At(const CellPos& c) {
    // Negative coordinates are turned away before the casts, which would make them huge unsigned
    // values. Blank cells answer null just like cells off the grid.
    if (c.y < 0 || c.x < 0 || static_cast<std::size_t>(c.y) >= gridTiles.size()) return nullptr;
    auto& row = gridTiles[static_cast<std::size_t>(c.y)];
    if (static_cast<std::size_t>(c.x) >= row.size() || !row[static_cast<std::size_t>(c.x)]) return nullptr;
    return &*row[static_cast<std::size_t>(c.x)];
}

// Gives the lookups a reference tile. Any drawn one serves, because Create gives all tiles the
// same size and shifts them by the same centre.
const CellTile* BoardCells::FirstDrawn() const {
    for (const auto& row : gridTiles)
        for (const auto& cell : row)
            if (cell && cell->tile.Get()) return &*cell;
    return nullptr;
}

std::optional<engine::Vec2> BoardCells::TileScale() const {
    const CellTile* first = FirstDrawn();
    if (!first) return std::nullopt;
    return first->tile->LocalScale();
}

// Finds the grid cells the shape covers when its cell anchorPos lies on gridCellPos. Entries are
// null where a mapped cell is blank, so callers test each one.
std::optional<std::vector<CellTile*>> BoardCells::ShapeCells(const ShapeObject& so, const CellPos& anchorPos,
                                                             const CellPos& gridCellPos) {
    if (!level.level || !so.shape) return std::nullopt;
    const int cols = gridTiles.empty() ? 0 : static_cast<int>(gridTiles.front().size());
    auto cells = HexGeometry::MapShapeOntoGrid(so.shape->cellPositions, anchorPos, gridCellPos, cols,
                                               static_cast<int>(gridTiles.size()));
    if (!cells) return std::nullopt;
    std::vector<CellTile*> out;
    out.reserve(cells->size());
    for (const CellPos& c : *cells) out.push_back(At(c));
    return out;
}

CellTile* BoardCells::Nearest(engine::Vec2 local) {
    const CellTile* first = FirstDrawn();
    if (!first || !level.level) return nullptr;
    // Tiles sit at their grid positions less the grid's centre: undo that, then round.
    const engine::Vec2 size = TileSize(*level.level);
    const HexGeometry::Layout hexLayout{{size.x, size.y}, false};
    const auto p = HexGeometry::CellPosition(hexLayout, first->cellPos);
    // The offset is the shift Create applied. If the layout puts the first tile at x = 60 and it
    // is drawn at -40, the offset is -100, and a point at local x = 10 is looked up at 110.
    const engine::Vec2 offset = first->tile->LocalPosition() - engine::Vec2{p.x, p.y};
    const int rows = static_cast<int>(gridTiles.size());
    const int cols = static_cast<int>(gridTiles.front().size());
    const auto cell = HexGeometry::NearestCell(hexLayout, {local.x - offset.x, local.y - offset.y}, cols,
                                               rows, [this](const CellPos& c) {
                                                   // Only cells with a tile can be chosen. Blocked
                                                   // cells have one as well, so a caller that wants to
                                                   // place something still has to check placeable.
                                                   const CellTile* g = At(c);
                                                   return g && g->tile.Get();
                                               });
    return cell ? At(*cell) : nullptr;
}

std::optional<engine::Vec2> BoardCells::CellCentreIn(const CellPos& cell, const engine::Node& space) {
    if (CellTile* g = At(cell); g && g->tile.Get()) return g->tile.Get()->OriginIn(space);
    const CellTile* first = FirstDrawn();
    if (!level.level || !first) return std::nullopt;
    // A cell without a tile: its place relative to a tile of the board.
    const engine::Vec2 size = TileSize(*level.level);
    const auto a = HexGeometry::HexagonTilePosition(cell.x, cell.y, {size.x, size.y});
    const auto b = HexGeometry::HexagonTilePosition(first->cellPos.x, first->cellPos.y, {size.x, size.y});
    const engine::Node& tile = *first->tile.Get();
    // Subtracting two layout positions cancels the board's centring shift, so this also works for
    // blank cells and for positions outside the grid.
    const engine::Vec2 local = tile.LocalPosition() + engine::Vec2{a.x - b.x, a.y - b.y};
    // The sum is in the space of the tile's parent, so it goes through that parent to world space
    // before entering the requested one.
    return space.WorldToLocal(tile.Parent()->LocalToWorld(local));
}

engine::Vec2 BoardCells::FirstTileIn(const ShapeObject& so, const engine::Node& space) {
    if (Tile* t = so.FirstTile()) return t->GetNode().OriginIn(space);
    if (engine::Node* c = so.Container()) return c->OriginIn(space);
    return {};
}

// --- placing -------------------------------------------------------------------------------------

void BoardCells::Place(ShapeObject& so, const CellPos& gridCellPos) {
    // The active shape goes to the placed layer and is recorded on the board; any other is only
    // drawn in the hints layer and leaves the cells and the logical board alone.
    engine::Node* layer = so.isActiveShape ? placedShapesContainer.Get() : placedHintsContainer.Get();
    engine::Node* container = so.Container();
    CellTile* target = At(gridCellPos);
    engine::Node* targetTile = target ? target->tile.Get() : nullptr;
    if (!layer || !container || !targetTile) return;
    // A tween still running on the container could move it away again after it has been set in
    // place.
    engine::KillTweens(*container);
    container->SetParent(layer, true);
    container->SetRotation(0.0f);
    container->SetLocalScale(targetTile->LocalScale());
    // Measured only after rotation and scale are set, since both move the first tile relative to
    // the container. Both origins are taken in the layer, the container's new parent, so the
    // difference can be added to its local position: from (10, 20) to (40, 5) it is (30, -15).
    const engine::Vec2 delta = targetTile->OriginIn(*layer) - FirstTileIn(so, *layer);
    container->SetLocalPosition(container->LocalPosition() + delta);
    if (!so.isActiveShape) return;
    level.board.Place(so.shape->index, gridCellPos);
    auto cells = ShapeCells(so, so.shape->Anchor(), gridCellPos);
    if (!cells) return;
    for (std::size_t i = 0; i < cells->size(); ++i)
        if (CellTile* g = (*cells)[i]) {
            g->placedShape = &so;
            // Remembers which cell of the shape lies here, so Lift can start from any covered
            // cell. With shape cell (1, 0) on grid cell (4, 3), a press at (4, 3) maps the shape
            // from that pair and finds the same set. This relies on ShapeCells keeping the order
            // of cellPositions.
            g->placedShapeTilePos = so.shape->cellPositions[i];
        }
    so.isOnGrid = true;
}

// Undoes the records only: the container's parent and position and the isOnGrid flag stay as they
// are. A picked cell that is off the grid or blank changes nothing.
void BoardCells::Lift(ShapeObject& so, const CellPos& pickedCell) {
    CellTile* pressed = At(pickedCell);
    if (!pressed) return;
    auto cells = ShapeCells(so, pressed->placedShapeTilePos, pickedCell);
    if (so.shape) level.board.Remove(so.shape->index);
    if (!cells) return;
    // The pointer test leaves a cell alone if another piece holds it.
    for (CellTile* g : *cells)
        if (g && g->placedShape == &so) g->placedShape = nullptr;
}

// --- the field -----------------------------------------------------------------------------------

void BoardCells::FitToField(engine::Node& boardNode, const BoardField& field, const LevelData& levelData,
                            const std::optional<engine::RectF>& resting,
                            std::initializer_list<engine::Node*> holdingLayers) {
    // Shares the field between the board above and the resting pieces below. It resizes the
    // container but not existing cell nodes, so the cells have to be created after it to match the
    // new size.
    engine::Node* grid = gridContainer.Get();
    if (!grid) return;
    const engine::RectF r = boardNode.Rect();
    fittedSize = boardNode.Size();
    // The y axis points up here: r.y is the bottom edge, and the top margin is taken off r.y +
    // r.height.
    const float fieldTop = r.y + r.height - field.top;
    const float fieldBottom = r.y + field.bottom;
    const float fieldHeight = std::max(0.0f, fieldTop - fieldBottom);
    const float fieldWidth = std::max(0.0f, r.width - 2 * field.sides);
    const float centreX = r.x + r.width / 2;
    const engine::Vec2 pieces = resting ? resting->Size() : engine::Vec2{};

    // The board at the size it would have in the field with the pieces at their natural size.
    const float gap = resting ? field.gap : 0.0f;
    auto boardFor = [&](float boxHeight) {
        const auto tile = HexGeometry::HexagonTileSize({fieldWidth, std::max(1.0f, boxHeight)}, levelData,
                                                       look.maxCellSize);
        return BoardExtent({tile.x, tile.y}, levelData);
    };
    const engine::Vec2 natural = boardFor(fieldHeight * 0.5f);
    // One factor for both when they do not fit as they are.
    const float needed = natural.y + gap + pieces.y;
    float scale = 1.0f;
    // The gap is not scaled, so it is taken off first. With a field of 1000, a gap of 20, a board
    // of 500 and pieces of 600, 1120 is needed and the factor is 980 / 1100, about 0.89.
    if (needed > fieldHeight && needed > 0) scale = (fieldHeight - gap) / (natural.y + pieces.y);
    // This can only lower the factor further, when the pieces are still too wide for the field.
    if (pieces.x * scale > fieldWidth && pieces.x > 0) scale = fieldWidth / pieces.x;
    // Pieces are never enlarged, and the lower bound keeps the factor positive even when the gap
    // is larger than the field.
    scale = std::clamp(scale, 0.05f, 1.0f);

    // The board takes what the pieces leave; its box is trimmed to the board so that a drop just
    // below it is not taken for a drop on it.
    const float piecesHeight = pieces.y * scale;
    const float boardBox = std::max(1.0f, fieldHeight - gap - piecesHeight);
    const engine::Vec2 boardSize = boardFor(boardBox);
    // Leftover height is split in three: above the board, between board and pieces, and below the
    // pieces. A spare of 90 puts 30 in each place.
    const float spare = std::max(0.0f, fieldHeight - boardSize.y - gap - piecesHeight);
    const float boardTop = fieldTop - spare / 3;
    grid->SetSize({fieldWidth, std::min(boardBox, boardSize.y + 1.0f)});
    grid->SetLocalPosition({centreX, boardTop - boardSize.y / 2});

    const float piecesTop = boardTop - boardSize.y - gap - spare / 3;
    const engine::Vec2 target{centreX, piecesTop - piecesHeight / 2};
    const engine::Vec2 c = resting ? resting->Center() : engine::Vec2{};
    for (engine::Node* layer : holdingLayers) {
        if (!layer) continue;
        layer->SetLocalScale(scale);
        // A layer point p lands at position + p * scale, so the scaled centre is subtracted to
        // bring the pieces' centre onto the target. With centre y -300, scale 0.5 and target y
        // -400, the layer goes to -250, and -250 - 150 = -400.
        layer->SetLocalPosition({target.x - c.x * scale, target.y - c.y * scale});
    }
}
