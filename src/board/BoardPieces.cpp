/*
 * Turns the pieces held by the rules into drawn objects and takes them down again. Create makes a
 * piece and a silhouette for each piece that has cells; both go through Build, which draws tiles
 * from the shared pools, positions them and gives them colour and marks. MakePools has to run
 * first, because Build skips tiles and outlines whose pool is missing. Tiles are only borrowed:
 * ReturnTiles gives them back before Release destroys the container they lie in.
 */
#include "board/BoardPieces.h"

#include "board/BoardLook.h"
#include "board/PieceColors.h"
#include "board/PieceMarks.h"
#include "board/ShownLevel.h"
#include "board/Tile.h"
#include "engine/App.h"
#include "engine/Image.h"
#include "engine/Random.h"
#include "engine/Tweens.h"
#include "level/HoldingLayout.h"

namespace {

// Piece tiles sit a little inside their outlines.
constexpr float PIECE_TILE_SCALE = 0.93f;
// The colour-blind mark's side on a 256 x 222 tile.
constexpr float MARK_SIDE = 120.0f;

}  // namespace

// Both arguments are kept as references, so they must outlive this object; the level's current
// contents are read at each call.
BoardPieces::BoardPieces(const ShownLevel& shown, const BoardLook& boardLook)
    : level(shown), look(boardLook) {}

void BoardPieces::MakePools(engine::Node& pools) {
    auto make = [&pools](const ObjectPool::Template& prefab,
                         const char* name) -> std::unique_ptr<ObjectPool> {
        // An empty template leaves its pool null, and every use of the two pools checks for that.
        if (!prefab) return nullptr;
        return std::make_unique<ObjectPool>(prefab, 1, pools.CreateChild(name), PoolBehaviour::CanvasGroup);
    };
    tilePool = make(look.prefabs.tilePrefab, "tiles");
    outlineTilePool = make(look.prefabs.outlineTilePrefab, "outline_tiles");
}

void BoardPieces::Create(engine::Node& holdingLayer) {
    // The setting is read once here, so that all copies built for the level agree until
    // RefreshMarks turns the flag.
    marksShown = PieceMarks::Enabled();
    const BoardState& board = level.board;
    const int n = board.LevelPieceCount();
    const int total = static_cast<int>(board.Pieces().size());
    if (total == 0 || !level.level) return;
    // The level's own pieces are counted apart from the rest: with 9 pieces in all and n = 7, the
    // order is asked for 7 and 2.
    const std::vector<int> order = HoldingLayout::HoldingOrder(n, total - n, level.level->LevelIndex());
    // Sized for all pieces up front, since the holding order fills it out of sequence; a piece
    // skipped for having no cells stays null.
    pieceByIndex.assign(static_cast<std::size_t>(total), nullptr);

    for (int k : order) {
        const BoardState::Piece& model = *board.Find(k);
        if (model.cells.empty()) continue;
        // The drawn copy of the piece: its number, solution and current cells as the rules hold them.
        LevelData::Shape& s = pieceShapes.emplace_back();
        s.index = model.index;
        s.originCellPositions = model.solution;
        s.SetCells(model.cells);
        s.SetRotateCount(model.turns);
        auto piece = CreateShape(s, true, model.obstacle, holdingLayer);
        // Silhouettes never show an outline, so they get none.
        auto silhouette = CreateShape(s, true, model.obstacle, holdingLayer, false);
        piece->backGround = silhouette.get();
        engine::Node& marker = holdingLayer.CreateChild("shape_marker");
        marker.SetSize({0.0f, 0.0f});
        // Comes after CreateShape, because building has just set the tiles to white and their
        // normal sprite.
        silhouette->SetToBackground();
        // Piece and silhouette share one marker node, just as they share one shape.
        piece->shapeContainerMarker = &marker;
        silhouette->shapeContainerMarker = &marker;
        piece->Init();
        // Indexed by k, the number the rules know the piece by, not by its place in the holding
        // order; Find relies on this.
        pieceByIndex[static_cast<std::size_t>(k)] = piece.get();
        shapeObjects.push_back(std::move(piece));
        shapeObjectBackgrounds.push_back(std::move(silhouette));
    }
}

// The object keeps a pointer to the shape, so the shape must live at least as long as the copy.
std::unique_ptr<ShapeObject> BoardPieces::CreateShape(LevelData::Shape& shape, bool isActiveShape,
                                                      bool isObstacle, engine::Node& parent,
                                                      bool withOutlines) {
    auto so = std::make_unique<ShapeObject>();
    so->shape = &shape;
    so->isActiveShape = isActiveShape;
    so->isObstacle = isObstacle;
    Build(*so, parent, withOutlines);
    return so;
}

void BoardPieces::Build(ShapeObject& so, engine::Node& parent, bool withOutlines) {
    engine::Node& container = parent.CreateChild("tile_container");
    container.SetSize({0.0f, 0.0f});
    so.tileContainer = &container;
    const auto& cells = so.shape->cellPositions;
    if (outlineTilePool && withOutlines)
        for (std::size_t i = 0; i < cells.size(); ++i) {
            engine::Node& n = outlineTilePool->GetObject(container);
            // A pooled node can still carry the turn or scale of its last use, so both are set
            // anew.
            n.SetRotation(0.0f);
            n.SetLocalScale(1.0f);
            if (Tile* t = n.GetComponent<Tile>()) so.outlines.push_back(t);
        }
    if (tilePool)
        for (std::size_t i = 0; i < cells.size(); ++i) {
            engine::Node& n = tilePool->GetObject(container);
            // Scatter leaves tiles at odd angles, so a reused tile has to be turned upright here.
            n.SetRotation(0.0f);
            n.SetLocalScale(PIECE_TILE_SCALE);
            if (Tile* t = n.GetComponent<Tile>()) so.tiles.push_back(t);
        }
    if (!so.tiles.empty()) so.tileSize = so.tiles.front()->GetNode().Size();
    so.UpdatePosition();
    const int anchor = so.shape->RotateAnchorIndex();
    // Tiles are added in cell order, so the anchor's cell index also picks its tile; an index out
    // of range gives no anchor tile.
    so.RotateAnchorTile = (anchor >= 0 && static_cast<std::size_t>(anchor) < so.tiles.size())
                              ? so.tiles[static_cast<std::size_t>(anchor)]
                              : nullptr;
    SetTileColor(so);
    ApplyMarks(so);
    so.SetOutline(false);
}

// Emptying both lists makes a second call on the same copy do nothing, which Clear depends on.
void BoardPieces::ReturnTiles(ShapeObject& so) {
    for (Tile* t : so.tiles) {
        // A scattered tile may still be turning or falling; without this the tween would go on
        // moving it in the pool or in its next piece.
        engine::KillTweens(t->GetNode());
        if (tilePool) tilePool->ReturnObjectToPool(t->GetNode());
    }
    for (Tile* o : so.outlines)
        if (outlineTilePool) outlineTilePool->ReturnObjectToPool(o->GetNode());
    so.tiles.clear();
    so.outlines.clear();
    so.RotateAnchorTile = nullptr;
}

void BoardPieces::Release(ShapeObject& so, bool destroyMarker) {
    ReturnTiles(so);
    if (engine::Node* c = so.Container()) {
        engine::KillTweens(*c);
        c->Destroy();
    }
    if (destroyMarker)
        if (engine::Node* m = so.shapeContainerMarker.Get()) m->Destroy();
    so.tileContainer.Reset();
}

void BoardPieces::Clear() {
    for (auto* list : {&shapeObjects, &shapeObjectBackgrounds})
        for (auto& so : *list) ReturnTiles(*so);
    // Also calls in tiles lent to copies that are not in the two lists, such as a preview or hints
    // built through CreateShape.
    for (ObjectPool* pool : {tilePool.get(), outlineTilePool.get()})
        if (pool) pool->ReturnAllObjectsToPool();
    // The tile lists are empty by now, so this pass only removes containers and markers.
    for (auto* list : {&shapeObjects, &shapeObjectBackgrounds})
        for (auto& so : *list) Release(*so, true);
    shapeObjects.clear();
    shapeObjectBackgrounds.clear();
    // Goes after the drawn objects, which point into it.
    pieceShapes.clear();
    pieceByIndex.clear();
}

void BoardPieces::ApplyMarks(ShapeObject& so) const {
    const engine::Sprite* mark =
        marksShown && so.shape
            ? PieceMarks::SpriteFor(PieceColors::SlotFor(so.shape->index, level.config.colorIndex))
            : nullptr;
    for (Tile* t : so.tiles) {
        engine::Node& tile = t->GetNode();
        engine::Node* markNode = tile.FindChild("mark");
        if (!markNode) {
            // With marks off, a tile that never had a mark gets no node for one.
            if (!mark) continue;
            // Made once per pooled tile and kept with it.
            markNode = &tile.CreateChild("mark");
            markNode->SetSize({MARK_SIDE, MARK_SIDE});
            markNode->AddComponent<engine::Image>().SetRaycastTarget(false);
        }
        // A pooled tile may bring a mark from an earlier piece, so visibility and sprite are both
        // set every time, also to hide it.
        markNode->SetActive(mark != nullptr);
        if (auto* image = markNode->GetComponent<engine::Image>()) image->SetSprite(mark);
    }
}

bool BoardPieces::RefreshMarks() {
    // Comparing with the stored flag keeps repeated calls cheap: nothing is redrawn until the
    // setting differs.
    if (PieceMarks::Enabled() == marksShown) return false;
    marksShown = !marksShown;
    for (auto* list : {&shapeObjects, &shapeObjectBackgrounds})
        for (auto& so : *list) ApplyMarks(*so);
    return true;
}

void BoardPieces::SetTileColor(ShapeObject& so) const {
    const engine::Sprite* sprite = nullptr;
    if (!look.tileImages.empty()) {
        const int i = PieceColors::SlotFor(so.shape->index, level.config.colorIndex);
        // Slots beyond the list wrap round: with 10 images, slot 12 takes image 2.
        sprite = look.tileImages[static_cast<std::size_t>(i) % look.tileImages.size()];
    }
    for (Tile* t : so.tiles)
        if (t->tileBkg) {
            // White removes any tint left on the pooled tile, so the sprite shows in its own
            // colours.
            t->tileBkg->SetColor(engine::Color::White());
            t->tileBkg->SetSprite(sprite);
        }
}

// Null for a number out of range and for a piece that was not drawn.
ShapeObject* BoardPieces::Find(int shapeIndex) const {
    if (shapeIndex < 0 || static_cast<std::size_t>(shapeIndex) >= pieceByIndex.size()) return nullptr;
    return pieceByIndex[static_cast<std::size_t>(shapeIndex)];
}

// Each tile gets three independent motions: a spin, a rise followed by a fall, and a sideways
// drift. Silhouettes stay where they are.
void BoardPieces::Scatter() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return;
    engine::Random& random = app->GetRandom();
    for (auto& so : shapeObjects)
        for (Tile* t : so->tiles) {
            engine::Node& tileNode = t->GetNode();
            const auto turn = static_cast<float>(random.Range(1080, 3600));
            // The spin lasts at least 5 seconds while rise and fall take at most about 1.6, so it
            // runs on until ReturnTiles stops it.
            const auto turnTime = static_cast<float>(random.Range(5, 10));
            engine::TweenRotation(tileNode, turn, turnTime, engine::RotateMode::FullTurn);

            const auto up = static_cast<float>(random.Range(600, 1100));
            const float upTime = random.Range(0.45f, 0.6f);
            const auto down = static_cast<float>(random.Range(-7600, -5000));
            const float downTime = random.Range(0.9f, 1.0f);
            // The sequence makes the fall wait for the rise; the drift is started outside it, so
            // that it runs alongside both.
            engine::Sequence& fall = engine::MakeSequence(tileNode);
            fall.Append(engine::TweenLocalY(tileNode, up, upTime).SetEase(engine::Ease::OutCubic));
            fall.Append(engine::TweenLocalY(tileNode, down, downTime).SetEase(engine::Ease::InCubic));

            const auto side = static_cast<float>(random.Range(-1300, 1300));
            const float sideTime = random.Range(1.2f, 2.0f);
            engine::TweenLocalX(tileNode, side, sideTime).SetEase(engine::Ease::Linear);
        }
}
