#include "board/GameArea.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "board/HexGeometry.h"
#include "board/HintPulse.h"
#include "board/Tile.h"
#include "engine/App.h"
#include "engine/Clock.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "engine/VisibilityGroup.h"
#include "engine/World.h"
#include "progression/GameManager.h"
#include "progression/LevelSaveData.h"
#include "progression/PackInfo.h"
#include "shell/GameEventManager.h"
#include "shell/SoundManager.h"

namespace {

// Piece tiles sit a little inside their outlines.
constexpr float PIECE_TILE_SCALE = 0.93f;

engine::Vec2 ToVec(HexGeometry::Vec2 v) {
    return {v.x, v.y};
}

// The centre of a node expressed in another node's local space.
engine::Vec2 CentreIn(const engine::Node& node, const engine::Node& space) {
    return space.WorldToLocal(node.LocalToWorld({0.0f, 0.0f}));
}

engine::Color ParseHexColor(const std::string& text) {
    std::uint32_t v = 0;
    for (char c : text) {
        if (c == '#') continue;
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            v |= static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v |= static_cast<std::uint32_t>(c - 'A' + 10);
    }
    return engine::Color::FromHex(v);
}

}  // namespace

const std::vector<std::string> GameArea::SHAPE_COLOR_TEXTS = {"#ce280d", "#1a976b", "#983cc5", "#e45d1b",
                                                              "#0194c5", "#ce2486", "#f3b204", "#2b4fc1",
                                                              "#6ea827", "#7e40ff"};

void GameArea::PlaySound(const std::string& id) {
    if (SoundManager* sounds = SoundManager::Instance()) sounds->Play(id);
}

bool GameArea::IsRotateModePack() const {
    const GameManager* gm = GameManager::Instance();
    return gm && gm->ActivePackInfo && gm->ActivePackInfo->IsRotateModePack;
}

int GameArea::ColorLevelIndex() const {
    return colorLevelIndex;
}

void GameArea::UpdateColorLevelIndex() {
    // Looked up once per setup: the piece colours follow the level the session plays.
    if (const GameManager* gm = GameManager::Instance(); gm && gm->ActiveLevelData)
        colorLevelIndex = gm->ActiveLevelData->LevelIndex();
    else
        colorLevelIndex = activeLevelData ? activeLevelData->LevelIndex() : 0;
}

// --- construction --------------------------------------------------------------------------------

void GameArea::Start() {
    shapeColors.clear();
    for (const auto& text : SHAPE_COLOR_TEXTS) shapeColors.push_back(ParseHexColor(text));
}

void GameArea::Initialize() {
    if (initialized) return;
    initialized = true;
    if (shapeColors.empty()) Start();
    shapeObjects.clear();
    shapeObjectBackgrounds.clear();
    hintShapeObjects.clear();
    gridTiles.clear();

    engine::Node& node = GetNode();
    engine::Node& pools = ObjectPool::CreatePoolContainer(node, "pool_container");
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
    auto ensure = [&node](engine::Weak<engine::Node>& slot, const char* name) {
        if (slot.Get()) return;
        engine::Node& n = node.CreateChild(name);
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

    if (!handlerRegistered && GameEventManager::Instance()) {
        GameEventManager::Listen("ActiveLevelCompleted",
                                 EventHandler::Bind(this, &GameArea::OnActiveLevelCompleted));
        handlerRegistered = true;
    }
}

void GameArea::OnDestroy() {
    if (handlerRegistered)
        if (GameEventManager* bus = GameEventManager::Instance())
            bus->UnRegisterEventHandler("ActiveLevelCompleted",
                                        EventHandler::Bind(this, &GameArea::OnActiveLevelCompleted));
}

engine::Vec2 GameArea::GetHexagonTileSize(const LevelData& levelData) const {
    const engine::Node* grid = gridContainer.Get();
    const engine::Vec2 size = grid ? grid->Size() : engine::Vec2{};
    return ToVec(HexGeometry::HexagonTileSize({size.x, size.y}, levelData, maxCellSize));
}

void GameArea::SetupLevel(LevelData& levelData, const LevelSaveData& levelSaveData, LevelData* obstacleData) {
    if (!initialized) Initialize();
    const GameManager* gm = GameManager::Instance();
    if (inputLock) {
        inputLock = false;
    } else if (obstacleData) {
        inputLock = gm && gm->IsLevelCompleted(levelData);
    }
    Clear();
    activeLevelData = &levelData;
    activeObstacleData = obstacleData;
    UpdateColorLevelIndex();

    CreateGrid(levelData);
    CreateMarkerGrid(levelData);
    CreateShapes(levelData, obstacleData);

    const auto& placed = levelSaveData.placedCellPositions;
    std::vector<std::pair<ShapeObject*, CellPos>> moves;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        ShapeObject* so = FindShapeObject(static_cast<int>(i));
        if (!so) continue;
        so->RotateTo(i < levelSaveData.rotateCounts.size() ? levelSaveData.rotateCounts[i] : 0);
        if (placed[i]) moves.emplace_back(so, *placed[i]);
        if (so->backGround) so->backGround->UpdatePosition();
    }
    UpdateMarkerGrid();
    for (int hint : levelSaveData.hintsPlaced) DisplayHint(hint);
    for (auto& [so, cell] : moves) {
        // A record that does not fit this board (a damaged save) leaves the piece at home.
        if (CanPlaceActiveShapeOnGridAt(*so, cell)) MoveShapeToGrid(*so, cell);
    }
    CheckCollidedTileExist();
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
    gridTiles.clear();
    markerGridTiles.clear();
    // A flight home that was cut short never reaches its end, so its flag is cleared here.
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

void GameArea::CreateShapes(LevelData& levelData, LevelData* obstacleData) {
    auto& levelShapes = levelData.Shapes();
    const int n = static_cast<int>(levelShapes.size());
    const int m = obstacleData ? static_cast<int>(obstacleData->Shapes().size()) : 0;
    if (n + m == 0) return;
    const int startIndex = n > 0 ? levelData.LevelIndex() % n : 0;
    std::vector<int> order;
    for (int k = startIndex; k < n + m; ++k) order.push_back(k);
    for (int k = 0; k < startIndex; ++k) order.push_back(k);

    engine::Node* holding = shapeMarkerTileContainer.Get();
    for (int k : order) {
        const bool obstacle = k >= n;
        LevelData& owner = obstacle ? *obstacleData : levelData;
        LevelData::Shape& s = obstacle ? obstacleData->Shapes()[static_cast<std::size_t>(k - n)]
                                       : levelShapes[static_cast<std::size_t>(k)];
        auto piece = CreateShape(owner, s, true, obstacle, obstacle ? n : 0);
        // Silhouettes never show an outline, so they get none.
        auto silhouette = CreateShape(owner, s, true, obstacle, 0, nullptr, false);
        piece->backGround = silhouette.get();
        engine::Node& marker = holding->CreateChild("shape_marker");
        marker.SetSize({0.0f, 0.0f});
        silhouette->SetToBackground();
        piece->shapeContainerMarker = &marker;
        silhouette->shapeContainerMarker = &marker;
        piece->Init();
        shapeObjects.push_back(std::move(piece));
        shapeObjectBackgrounds.push_back(std::move(silhouette));
    }
}

std::unique_ptr<ShapeObject> GameArea::CreateShape(LevelData& /*levelData*/, LevelData::Shape& shape,
                                                   bool isActiveShape, bool isObstacle, int shapeLength,
                                                   engine::Node* parent, bool withOutlines) {
    auto so = std::make_unique<ShapeObject>();
    so->shape = &shape;
    so->isActiveShape = isActiveShape;
    so->isObstacle = isObstacle;
    // Obstacle pieces are numbered after the level's own pieces, in the shared data itself.
    if (isObstacle && shape.index < shapeLength) shape.index += shapeLength;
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
    so.SetOutline(false);
}

void GameArea::SetShapeTileColor(ShapeObject& so) {
    const engine::Sprite* sprite = nullptr;
    if (!tileImages.empty()) {
        const int colors =
            static_cast<int>(shapeColors.empty() ? SHAPE_COLOR_TEXTS.size() : shapeColors.size());
        int i = (so.shape->index + 4 * ColorLevelIndex()) % colors;
        if (i < 0) i += colors;
        sprite = tileImages[static_cast<std::size_t>(i) % tileImages.size()];
    }
    for (Tile* t : so.tiles)
        if (t->tileBkg) {
            t->tileBkg->SetColor(engine::Color::White());
            t->tileBkg->SetSprite(sprite);
        }
}

ShapeObject* GameArea::FindShapeObject(int shapeIndex) const {
    for (const auto& so : shapeObjects)
        if (so->shape && so->shape->index == shapeIndex) return so.get();
    return nullptr;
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
    GridTile* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (auto& row : gridTiles)
        for (auto& cell : row) {
            if (!cell) continue;
            const engine::Node* t = cell->tile.Get();
            if (!t) continue;
            const float d = engine::Vec2::Distance(t->LocalPosition(), local);
            if (d < bestDistance) {
                bestDistance = d;
                best = &*cell;
            }
        }
    return best;
}

// --- placing -------------------------------------------------------------------------------------

engine::Vec2 GameArea::FirstTileIn(const ShapeObject& so, const engine::Node& space) const {
    if (Tile* t = so.FirstTile()) return CentreIn(t->GetNode(), space);
    if (engine::Node* c = so.Container()) return CentreIn(*c, space);
    return {};
}

bool GameArea::CanPlaceActiveShapeOnGridAt(const ShapeObject& so, const CellPos& cellPos) {
    if (!so.shape || so.shape->cellPositions.empty()) return false;
    auto cells = GetShapeGridTiles(so, so.shape->Anchor(), cellPos);
    if (!cells) return false;
    return std::all_of(cells->begin(), cells->end(),
                       [](const GridTile* g) { return g && g->CanPlaceShapeTile(); });
}

std::optional<CellPos> GameArea::TryGetValidGridCellPos(const ShapeObject& so) {
    engine::Node* grid = gridContainer.Get();
    engine::Node* layer = emptyTileContainer.Get();
    if (!grid || !layer) return std::nullopt;
    if (!grid->ContainsLocalPoint(FirstTileIn(so, *grid))) return std::nullopt;
    GridTile* nearest = NearestGridTile(FirstTileIn(so, *layer));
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
    const engine::Vec2 delta = CentreIn(*targetTile, *layer) - FirstTileIn(so, *layer);
    container->SetLocalPosition(container->LocalPosition() + delta);
    if (so.isActiveShape) ShapePlacedOnGrid(so, gridCellPos);
}

void GameArea::ShapePlacedOnGrid(ShapeObject& so, const CellPos& gridCellPos) {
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
    if (!cells) return;
    for (GridTile* g : *cells)
        if (g && g->placedShape == &so) g->placedShape = nullptr;
}
