#include "board/GameArea.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "board/GameEvents.h"
#include "board/HintPulse.h"
#include "board/PieceColors.h"
#include "board/PieceMarks.h"
#include "board/Tile.h"
#include "engine/App.h"
#include "engine/Clock.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "engine/VisibilityGroup.h"
#include "engine/World.h"
#include "level/HexGeometry.h"
#include "shell/GameEventManager.h"
#include "shell/SoundManager.h"

namespace {

// Piece tiles sit a little inside their outlines.
constexpr float PIECE_TILE_SCALE = 0.93f;
// The colour-blind mark's side on a 256 x 222 tile.
constexpr float MARK_SIDE = 120.0f;

engine::Vec2 ToVec(HexGeometry::Vec2 v) {
    return {v.x, v.y};
}

// The centre of a node expressed in another node's local space.
}  // namespace

// --- construction --------------------------------------------------------------------------------

void GameArea::Initialize() {
    if (initialized) return;
    initialized = true;
    shapeObjects.clear();
    shapeObjectBackgrounds.clear();
    hintShapeObjects.clear();
    gridTiles.clear();

    engine::Node& ownNode = GetNode();
    engine::Node& pools = ObjectPool::CreatePoolContainer(ownNode, "pool_container");
    poolContainer = &pools;
    // Each pool keeps its idle objects in its own folder, so that taking one out stays cheap.
    auto makePool = [&pools](const ObjectPool::Template& prefab,
                             const char* name) -> std::unique_ptr<ObjectPool> {
        if (!prefab) return nullptr;
        return std::make_unique<ObjectPool>(prefab, 1, pools.CreateChild(name), PoolBehaviour::CanvasGroup);
    };
    const TilePrefabs& p = hexagonHorizontalTilePrefabs;
    tilePool = makePool(p.tilePrefab, "tiles");
    emptyGridTilePool = makePool(p.emptyGridTilePrefab, "empty_grid_tiles");
    blockGridTilePool = makePool(p.blockGridTilePrefab, "block_grid_tiles");
    borderGridTilePool = makePool(p.borderGridTilePrefab, "border_grid_tiles");
    outlineTilePool = makePool(p.outlineTilePrefab, "outline_tiles");
    markerGridTilePool = makePool(p.markerPrefab, "marker_grid_tiles");

    // Missing scene layers are made here so that a bare board still works.
    auto ensure = [&ownNode](engine::Weak<engine::Node>& slot, const char* name) {
        if (slot.Get()) return;
        engine::Node& n = ownNode.CreateChild(name);
        n.Stretch();
        slot = &n;
    };
    ensure(gridContainer, "grid_container");
    ensure(shapeMarkerBackTileContainer, "shape_marker_back_container");
    ensure(shapeMarkerTileContainer, "shape_marker_container");

    engine::Node& grid = *gridContainer.Get();
    auto layer = [&grid](const char* name) -> engine::Node* {
        engine::Node& n = grid.CreateChild(name);
        n.Stretch();
        return &n;
    };
    borderTileContainer = layer("border_tile_container");
    emptyTileContainer = layer("empty_tile_container");
    placedHintsContainer = layer("placed_hints_container");
    placedShapesContainer = layer("placed_shapes_container");

    RegisterHandlers();
}

void GameArea::RegisterHandlers() {
    // The event bus may come up after the board (a scene built before its first frame): then the
    // board registers on its first update.
    if (handlerRegistered || !GameEventManager::Instance()) return;
    GameEventManager::Listen(GameEvents::ACTIVE_LEVEL_COMPLETED,
                             EventHandler::Bind(this, &GameArea::OnActiveLevelCompleted));
    handlerRegistered = true;
}

void GameArea::OnDestroy() {
    if (handlerRegistered)
        if (GameEventManager* bus = GameEventManager::Instance()) {
            bus->UnRegisterEventHandler(GameEvents::ACTIVE_LEVEL_COMPLETED,
                                        EventHandler::Bind(this, &GameArea::OnActiveLevelCompleted));
        }
}

engine::Vec2 GameArea::GetHexagonTileSize(const LevelData& levelData) const {
    const engine::Node* grid = gridContainer.Get();
    const engine::Vec2 size = grid ? grid->Size() : engine::Vec2{};
    return ToVec(HexGeometry::HexagonTileSize({size.x, size.y}, levelData, maxCellSize));
}

bool GameArea::SetupLevel(LevelData& levelData, const BoardRecord& record, LevelData* obstacleData,
                          const BoardConfig& boardConfig) {
    // A level that cannot be parsed leaves the board as it was: the caller says why.
    if (!levelData.ParseLevelFile() || (obstacleData && !obstacleData->ParseLevelFile())) return false;
    if (!initialized) Initialize();
    Clear();
    config = boardConfig;
    marksShown = PieceMarks::Enabled();
    activeLevelData = &levelData;
    activeObstacleData = obstacleData;

    // The rules first: turns (rotate packs only) and the saved placements that still fit.
    board = BoardState(levelData, obstacleData);
    const std::vector<int> refused = board.Restore(record.placed, record.turns, config.rotateMode);

    // The pieces come to rest first: the board's size depends on the room they leave.
    CreateMarkerGrid(levelData);
    CreateShapes(levelData, obstacleData);
    UpdateMarkerGrid();
    FitToField(levelData);
    CreateGrid(levelData);
    history.Restore(record.moves);
    for (int hint : record.hints) DisplayHint(hint);
    for (const BoardState::Piece& piece : board.Pieces())
        if (piece.placedAt)
            if (ShapeObject* so = FindShapeObject(piece.index)) MoveShapeToGrid(*so, *piece.placedAt);
    CheckCollidedTileExist();
    // A stored placement the board refused leaves its piece at home; the record must say so too.
    for (int index : refused)
        if (ShapeObject* so = FindShapeObject(index)) shapePlaced.Invoke(*so->shape, std::nullopt);
    return true;
}

void GameArea::ReturnShapeObjectTiles(ShapeObject& so) {
    for (Tile* t : so.tiles) {
        engine::KillTweens(t->GetNode());
        if (tilePool) tilePool->ReturnObjectToPool(t->GetNode());
    }
    for (Tile* o : so.outlines)
        if (outlineTilePool) outlineTilePool->ReturnObjectToPool(o->GetNode());
    so.tiles.clear();
    so.outlines.clear();
    so.RotateAnchorTile = nullptr;
}

void GameArea::DestroyShapeObject(ShapeObject& so, bool destroyMarker) {
    if (engine::Node* c = so.Container()) {
        engine::KillTweens(*c);
        c->Destroy();
    }
    if (destroyMarker)
        if (engine::Node* m = so.shapeContainerMarker.Get()) m->Destroy();
    so.tileContainer.Reset();
}

void GameArea::Clear() {
    // A press or drag of the old board ends with it.
    if (dragCoroutine.IsRunning()) StopRoutine(dragCoroutine);
    dragCoroutine.Reset();
    pressPending = false;
    isPointerActive = false;
    activeShapeObject = nullptr;
    keyboardPiece = nullptr;
    keyboardCell.reset();
    if (engine::World* world = GetWorld()) world->GetInput().HoldBackKey(false);

    // Tiles leave their containers first, so that destroying a container never takes a pooled
    // tile with it.
    for (auto* list : {&shapeObjects, &shapeObjectBackgrounds, &hintShapeObjects})
        for (auto& so : *list) ReturnShapeObjectTiles(*so);
    if (activeShapeObjectPlacement) ReturnShapeObjectTiles(*activeShapeObjectPlacement);
    // Marker cells are kept for the next grid (CreateMarkerGrid reuses them); the rest go back.
    for (ObjectPool* pool : {tilePool.get(), emptyGridTilePool.get(), blockGridTilePool.get(),
                             borderGridTilePool.get(), outlineTilePool.get()})
        if (pool) pool->ReturnAllObjectsToPool();

    for (auto& so : shapeObjects) DestroyShapeObject(*so, true);
    for (auto& so : shapeObjectBackgrounds) DestroyShapeObject(*so, true);
    for (auto& so : hintShapeObjects) DestroyShapeObject(*so, false);
    if (activeShapeObjectPlacement) DestroyShapeObject(*activeShapeObjectPlacement, false);
    activeShapeObjectPlacement.reset();

    shapeObjects.clear();
    shapeObjectBackgrounds.clear();
    hintShapeObjects.clear();
    pieceShapes.clear();
    pieceByIndex.clear();
    gridTiles.clear();
    markerGridTiles.clear();
    // A flight home that was cut short never reaches its end, so its flag is cleared here.
    flightsInAir = 0;
    animating = false;
}

void GameArea::CreateGrid(LevelData& levelData) {
    const engine::Vec2 size = GetHexagonTileSize(levelData);
    const int rows = levelData.YCells();
    const int cols = levelData.XCells();
    const auto& types = levelData.GridCellTypes();
    gridTiles.assign(static_cast<std::size_t>(rows), {});
    std::vector<HexGeometry::Vec2> positions;
    for (int y = 0; y < rows; ++y) {
        auto& row = gridTiles[static_cast<std::size_t>(y)];
        row.reserve(static_cast<std::size_t>(cols));
        for (int x = 0; x < cols; ++x) {
            const LevelData::CellType type = types[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            if (type == LevelData::CellType::Blank) {
                row.emplace_back(std::nullopt);
                continue;
            }
            const bool normal = type == LevelData::CellType::Normal;
            GridTile cell;
            cell.cellPos = {x, y};
            cell.placeable = normal;
            const auto hexPos = HexGeometry::HexagonTilePosition(x, y, {size.x, size.y});
            positions.push_back(hexPos);
            auto place = [&](ObjectPool* pool, engine::Node* layer) -> engine::Node* {
                if (!pool || !layer) return nullptr;
                engine::Node& n = pool->GetObject(*layer);
                const engine::Vec2 native = n.Size();
                n.SetRotation(0.0f);
                n.SetLocalScale(
                    {native.x > 0 ? size.x / native.x : 1.0f, native.y > 0 ? size.y / native.y : 1.0f});
                n.SetLocalPosition(ToVec(hexPos));
                return &n;
            };
            engine::Node* tile = place(normal ? emptyGridTilePool.get() : blockGridTilePool.get(),
                                       normal ? emptyTileContainer.Get() : placedShapesContainer.Get());
            engine::Node* border = place(borderGridTilePool.get(), borderTileContainer.Get());
            cell.tile = tile;
            cell.tileBorder = border;
            if (tile)
                if (auto* debugText = tile->GetComponentInChildren<engine::Text>(true))
                    debugText->SetText(cell.cellPos.ToString() + "\n");
            row.emplace_back(cell);
        }
    }
    const engine::Vec2 centre = ToVec(HexGeometry::GridCentre(positions, {size.x, size.y}));
    for (auto& row : gridTiles)
        for (auto& cell : row) {
            if (!cell) continue;
            if (engine::Node* t = cell->tile.Get()) t->SetLocalPosition(t->LocalPosition() - centre);
            if (engine::Node* b = cell->tileBorder.Get()) b->SetLocalPosition(b->LocalPosition() - centre);
        }
}

void GameArea::CreateShapes(LevelData& levelData, LevelData* /*obstacleData*/) {
    const int n = board.LevelPieceCount();
    const int total = static_cast<int>(board.Pieces().size());
    if (total == 0) return;
    const std::vector<int> order = HoldingLayout::HoldingOrder(n, total - n, levelData.LevelIndex());
    pieceByIndex.assign(static_cast<std::size_t>(total), nullptr);

    engine::Node* markers = shapeMarkerTileContainer.Get();
    for (int k : order) {
        const BoardState::Piece& model = *board.Find(k);
        if (model.cells.empty()) continue;
        // The drawn copy of the piece: its number, solution and current cells as the rules hold them.
        LevelData::Shape& s = pieceShapes.emplace_back();
        s.index = model.index;
        s.originCellPositions = model.solution;
        s.SetCells(model.cells);
        s.SetRotateCount(model.turns);
        auto piece = CreateShape(levelData, s, true, model.obstacle);
        // Silhouettes never show an outline, so they get none.
        auto silhouette = CreateShape(levelData, s, true, model.obstacle, 0, nullptr, false);
        piece->backGround = silhouette.get();
        engine::Node& marker = markers->CreateChild("shape_marker");
        marker.SetSize({0.0f, 0.0f});
        silhouette->SetToBackground();
        piece->shapeContainerMarker = &marker;
        silhouette->shapeContainerMarker = &marker;
        piece->Init();
        pieceByIndex[static_cast<std::size_t>(k)] = piece.get();
        shapeObjects.push_back(std::move(piece));
        shapeObjectBackgrounds.push_back(std::move(silhouette));
    }
}

std::unique_ptr<ShapeObject> GameArea::CreateShape(LevelData& /*levelData*/, LevelData::Shape& shape,
                                                   bool isActiveShape, bool isObstacle, int /*shapeLength*/,
                                                   engine::Node* parent, bool withOutlines) {
    auto so = std::make_unique<ShapeObject>();
    so->shape = &shape;
    so->isActiveShape = isActiveShape;
    so->isObstacle = isObstacle;
    BuildShape(*so, parent ? *parent : *shapeMarkerTileContainer.Get(), withOutlines);
    return so;
}

void GameArea::BuildShape(ShapeObject& so, engine::Node& parent, bool withOutlines) {
    engine::Node& container = parent.CreateChild("tile_container");
    container.SetSize({0.0f, 0.0f});
    so.tileContainer = &container;
    const auto& cells = so.shape->cellPositions;
    if (outlineTilePool && withOutlines)
        for (std::size_t i = 0; i < cells.size(); ++i) {
            engine::Node& n = outlineTilePool->GetObject(container);
            n.SetRotation(0.0f);
            n.SetLocalScale(1.0f);
            if (Tile* t = n.GetComponent<Tile>()) so.outlines.push_back(t);
        }
    if (tilePool)
        for (std::size_t i = 0; i < cells.size(); ++i) {
            engine::Node& n = tilePool->GetObject(container);
            n.SetRotation(0.0f);
            n.SetLocalScale(PIECE_TILE_SCALE);
            if (Tile* t = n.GetComponent<Tile>()) so.tiles.push_back(t);
        }
    if (!so.tiles.empty()) so.tileSize = so.tiles.front()->GetNode().Size();
    so.UpdatePosition();
    const int anchor = so.shape->RotateAnchorIndex();
    so.RotateAnchorTile = (anchor >= 0 && static_cast<std::size_t>(anchor) < so.tiles.size())
                              ? so.tiles[static_cast<std::size_t>(anchor)]
                              : nullptr;
    SetShapeTileColor(so);
    ApplyMarks(so);
    so.SetOutline(false);
}

void GameArea::ApplyMarks(ShapeObject& so) {
    const bool on = marksShown;
    const engine::Sprite* mark =
        on && so.shape ? PieceMarks::SpriteFor(PieceColors::SlotFor(so.shape->index, config.colorIndex))
                       : nullptr;
    for (Tile* t : so.tiles) {
        engine::Node& tile = t->GetNode();
        engine::Node* markNode = tile.FindChild("mark");
        if (!markNode) {
            if (!mark) continue;
            // Made once per pooled tile and kept with it.
            markNode = &tile.CreateChild("mark");
            markNode->SetSize({MARK_SIDE, MARK_SIDE});
            markNode->AddComponent<engine::Image>().SetRaycastTarget(false);
        }
        markNode->SetActive(mark != nullptr);
        if (auto* image = markNode->GetComponent<engine::Image>()) image->SetSprite(mark);
    }
}

void GameArea::RefreshMarks() {
    if (PieceMarks::Enabled() == marksShown) return;
    marksShown = !marksShown;
    for (auto* list : {&shapeObjects, &shapeObjectBackgrounds, &hintShapeObjects})
        for (auto& so : *list) ApplyMarks(*so);
    if (activeShapeObjectPlacement) ApplyMarks(*activeShapeObjectPlacement);
}

void GameArea::SetShapeTileColor(ShapeObject& so) {
    const engine::Sprite* sprite = nullptr;
    if (!tileImages.empty()) {
        const int i = PieceColors::SlotFor(so.shape->index, config.colorIndex);
        sprite = tileImages[static_cast<std::size_t>(i) % tileImages.size()];
    }
    for (Tile* t : so.tiles)
        if (t->tileBkg) {
            t->tileBkg->SetColor(engine::Color::White());
            t->tileBkg->SetSprite(sprite);
        }
}

ShapeObject* GameArea::FindShapeObject(int shapeIndex) const {
    if (shapeIndex < 0 || static_cast<std::size_t>(shapeIndex) >= pieceByIndex.size()) return nullptr;
    return pieceByIndex[static_cast<std::size_t>(shapeIndex)];
}

// --- mapping -------------------------------------------------------------------------------------

GameArea::GridTile* GameArea::GridTileAt(const CellPos& c) {
    if (c.y < 0 || c.x < 0 || static_cast<std::size_t>(c.y) >= gridTiles.size()) return nullptr;
    auto& row = gridTiles[static_cast<std::size_t>(c.y)];
    if (static_cast<std::size_t>(c.x) >= row.size() || !row[static_cast<std::size_t>(c.x)]) return nullptr;
    return &*row[static_cast<std::size_t>(c.x)];
}

GameArea::GridTile* GameArea::MarkerGridTileAt(const CellPos& c) {
    if (c.y < 0 || c.x < 0 || static_cast<std::size_t>(c.y) >= markerGridTiles.size()) return nullptr;
    auto& row = markerGridTiles[static_cast<std::size_t>(c.y)];
    if (static_cast<std::size_t>(c.x) >= row.size()) return nullptr;
    return &row[static_cast<std::size_t>(c.x)];
}

std::optional<std::vector<GameArea::GridTile*>> GameArea::GetShapeGridTiles(const ShapeObject& so,
                                                                            const CellPos& anchorPos,
                                                                            const CellPos& gridCellPos) {
    if (!activeLevelData || !so.shape) return std::nullopt;
    const int cols = gridTiles.empty() ? 0 : static_cast<int>(gridTiles.front().size());
    auto cells = HexGeometry::MapShapeOntoGrid(so.shape->cellPositions, anchorPos, gridCellPos, cols,
                                               static_cast<int>(gridTiles.size()));
    if (!cells) return std::nullopt;
    std::vector<GridTile*> out;
    out.reserve(cells->size());
    for (const CellPos& c : *cells) out.push_back(GridTileAt(c));
    return out;
}

std::optional<std::vector<GameArea::GridTile*>> GameArea::GetShapeMarkerGridTiles(
    const ShapeObject& so, const CellPos& anchorPos, const CellPos& gridCellPos) {
    if (!so.shape) return std::nullopt;
    const int rows = static_cast<int>(markerGridTiles.size());
    const int cols = rows ? static_cast<int>(markerGridTiles.front().size()) : 0;
    auto cells = HexGeometry::MapShapeOntoGrid(so.shape->cellPositions, anchorPos, gridCellPos, cols, rows);
    if (!cells) return std::nullopt;
    std::vector<GridTile*> out;
    out.reserve(cells->size());
    for (const CellPos& c : *cells) out.push_back(MarkerGridTileAt(c));
    return out;
}

GameArea::GridTile* GameArea::NearestGridTile(engine::Vec2 local) {
    if (gridTiles.empty() || !activeLevelData) return nullptr;
    // Tiles sit at their grid positions less the grid's centre: undo that, then round.
    engine::Vec2 offset{};
    const engine::Vec2 size = GetHexagonTileSize(*activeLevelData);
    const HexGeometry::Layout hexLayout{{size.x, size.y}, false};
    bool found = false;
    for (auto& row : gridTiles) {
        for (auto& cell : row)
            if (cell && cell->tile.Get()) {
                const auto p = HexGeometry::CellPosition(hexLayout, cell->cellPos);
                offset = cell->tile->LocalPosition() - engine::Vec2{p.x, p.y};
                found = true;
                break;
            }
        if (found) break;
    }
    if (!found) return nullptr;
    const int rows = static_cast<int>(gridTiles.size());
    const int cols = static_cast<int>(gridTiles.front().size());
    const auto cell = HexGeometry::NearestCell(hexLayout, {local.x - offset.x, local.y - offset.y}, cols, rows,
                                               [this](const CellPos& c) {
                                                   const GridTile* g = GridTileAt(c);
                                                   return g && g->tile.Get();
                                               });
    return cell ? GridTileAt(*cell) : nullptr;
}

// --- placing -------------------------------------------------------------------------------------

engine::Vec2 GameArea::FirstTileIn(const ShapeObject& so, const engine::Node& space) const {
    if (Tile* t = so.FirstTile()) return t->GetNode().OriginIn(space);
    if (engine::Node* c = so.Container()) return c->OriginIn(space);
    return {};
}

bool GameArea::CanPlaceActiveShapeOnGridAt(const ShapeObject& so, const CellPos& cellPos) {
    if (!so.shape || so.shape->cellPositions.empty() || !activeLevelData) return false;
    // The piece being dragged is off the board while it is held, so its own cells are free.
    const BoardState::Piece* model = board.Find(so.shape->index);
    if (!model || model->placedAt) return false;
    return board.CanPlace(so.shape->index, cellPos);
}

engine::Vec2 GameArea::FirstTileAtTarget(const ShapeObject& so, const engine::Node& space) const {
    const engine::Node* container = so.Container();
    const engine::Node* parent = container ? container->Parent() : nullptr;
    if (!parent) return FirstTileIn(so, space);
    const engine::Vec2 shift =
        GetNode().LocalToWorld(targetPosition) - parent->LocalToWorld(container->LocalPosition());
    return space.WorldToLocal(space.LocalToWorld(FirstTileIn(so, space)) + shift);
}

std::optional<CellPos> GameArea::TryGetValidGridCellPos(const ShapeObject& so) {
    engine::Node* grid = gridContainer.Get();
    engine::Node* layer = emptyTileContainer.Get();
    if (!grid || !layer) return std::nullopt;
    if (!grid->ContainsLocalPoint(FirstTileAtTarget(so, *grid))) return std::nullopt;
    GridTile* nearest = NearestGridTile(FirstTileAtTarget(so, *layer));
    if (!nearest || !CanPlaceActiveShapeOnGridAt(so, nearest->cellPos)) return std::nullopt;
    return nearest->cellPos;
}

void GameArea::MoveShapeToGrid(ShapeObject& so, const CellPos& gridCellPos) {
    engine::Node* layer = so.isActiveShape ? placedShapesContainer.Get() : placedHintsContainer.Get();
    engine::Node* container = so.Container();
    GridTile* target = GridTileAt(gridCellPos);
    engine::Node* targetTile = target ? target->tile.Get() : nullptr;
    if (!layer || !container || !targetTile) return;
    engine::KillTweens(*container);
    container->SetParent(layer, true);
    container->SetRotation(0.0f);
    container->SetLocalScale(targetTile->LocalScale());
    const engine::Vec2 delta = targetTile->OriginIn(*layer) - FirstTileIn(so, *layer);
    container->SetLocalPosition(container->LocalPosition() + delta);
    if (so.isActiveShape) ShapePlacedOnGrid(so, gridCellPos);
}

void GameArea::ShapePlacedOnGrid(ShapeObject& so, const CellPos& gridCellPos) {
    board.Place(so.shape->index, gridCellPos);
    auto cells = GetShapeGridTiles(so, so.shape->Anchor(), gridCellPos);
    if (!cells) return;
    for (std::size_t i = 0; i < cells->size(); ++i)
        if (GridTile* g = (*cells)[i]) {
            g->placedShape = &so;
            g->placedShapeTilePos = so.shape->cellPositions[i];
        }
    so.isOnGrid = true;
}

void GameArea::RemoveShapeFromGrid(ShapeObject& so, const CellPos& gridCellPos) {
    GridTile* pressed = GridTileAt(gridCellPos);
    if (!pressed) return;
    auto cells = GetShapeGridTiles(so, pressed->placedShapeTilePos, gridCellPos);
    if (so.shape) board.Remove(so.shape->index);
    if (!cells) return;
    for (GridTile* g : *cells)
        if (g && g->placedShape == &so) g->placedShape = nullptr;
}
