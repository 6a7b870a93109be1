// The board through a running game: construction order and colours, the holding area's layout,
// picking and dropping with pointer events at screen points, the press wait and the turning tap
// of rotate packs, hints, the completion scatter and rebuilding the board.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/EffectsPiece.h"

#include <chrono>
#include <climits>
#include <cmath>

#include "BoardWorld.h"
#include "board/HintPulse.h"
#include "board/PieceColors.h"
#include "engine/VisibilityGroup.h"
#include "level/HexGeometry.h"

namespace {

// Four pieces in the top row, a free bottom row.
const std::string FOUR = "2,6,2,2,3,3,4,5,-1,-1,-1,-1,-1,-1";
const std::string FOUR_OBSTACLES = "2,6,-1,-1,-1,-1,-1,-1,2,2,3,-1,-1,-1";
// Piece 0 at (0,0),(1,0); a block at (2,0); piece 1 at (3,0),(3,1); no cell at (0,2).
const std::string SMALL = "3,4,2,2,1,3,-1,-1,-1,3,0,-1,-1,-1";
const std::string ONE_CELL_PAIR = "1,2,2,3";

class GameAreaTest : public BoardWorldTest {};

std::vector<int> CreationOrder(const GameArea& area) {
    std::vector<int> order;
    for (const auto& so : area.Pieces()) order.push_back(so->shape->index);
    return order;
}

TEST_F(GameAreaTest, CreationOrderAndColours) {
    PackInfo& pack = w->AddPack(std::vector<std::string>(7, FOUR), {});
    w->Play(pack, 6);
    EXPECT_EQ(CreationOrder(Area()), (std::vector<int>{2, 3, 0, 1}));
    ASSERT_EQ(Area().Silhouettes().size(), 4u);
    for (const auto& so : Area().Pieces()) {
        const std::size_t expected = static_cast<std::size_t>(so->shape->index + 4 * 6) % 10;
        for (const Tile* t : so->tiles) EXPECT_EQ(t->tileBkg->GetSprite(), Area().Look().tileImages[expected]);
        // The silhouette shares the piece's data and its home spot, drawn dark with the base picture.
        EXPECT_EQ(so->backGround->shape, so->shape);
        EXPECT_EQ(so->backGround->shapeContainerMarker.Get(), so->shapeContainerMarker.Get());
        EXPECT_LT(so->backGround->tiles[0]->tileBkg->GetColor().b, 0.3f);
    }

    // With an obstacle layout: obstacle pieces are numbered after the level's own.
    PackInfo& withObstacles =
        w->AddPack(std::vector<std::string>(7, FOUR), std::vector<std::string>(7, FOUR_OBSTACLES));
    w->Play(withObstacles, 6);
    EXPECT_EQ(CreationOrder(Area()), (std::vector<int>{2, 3, 4, 5, 0, 1}));
    ShapeObject& obstacle = w->Piece(4);
    EXPECT_TRUE(obstacle.isObstacle);
    EXPECT_EQ(obstacle.tiles[0]->tileBkg->GetSprite(), Area().Look().tileImages[(4 + 24) % 10]);
    EXPECT_EQ(PieceColors::Colors().size(), 10u);
    EXPECT_EQ(PieceColors::Colors()[0], engine::Color::FromHex(0xce280d));
}

TEST_F(GameAreaTest, BoardCellsAndRebuilding) {
    PackInfo& pack = w->AddPack({SMALL, ONE_CELL_PAIR});
    w->Play(pack, 0);
    GameArea& a = Area();
    EXPECT_EQ(a.GridTileAt({0, 2}), nullptr);  // blank: nothing at all
    ASSERT_NE(a.GridTileAt({2, 0}), nullptr);
    EXPECT_EQ(a.Board().TypeAt({2, 0}), LevelData::CellType::Block);
    EXPECT_FALSE(a.GridTileAt({2, 0})->placeable);
    EXPECT_TRUE(a.GridTileAt({2, 0})->tileBorder.Get());
    EXPECT_EQ(a.GridTileAt({2, 0})->tile->Parent(), a.PlacedShapesContainer());
    EXPECT_EQ(a.Board().TypeAt({1, 1}), LevelData::CellType::Normal);
    EXPECT_EQ(a.Board().OccupantAt({1, 1}), std::nullopt);
    EXPECT_TRUE(a.GridTileAt({1, 1})->CanPlaceShapeTile());
    // Cell (1,0) lies half a row below (0,0) and 0.75 cells to the right.
    const engine::Vec2 d =
        a.GridTileAt({1, 0})->tile->LocalPosition() - a.GridTileAt({0, 0})->tile->LocalPosition();
    const engine::Vec2 cell = a.GetHexagonTileSize(*w->game->ActiveLevelData);
    EXPECT_NEAR(d.x, cell.x * 0.75f, 1e-3f);
    EXPECT_NEAR(d.y, -cell.y * 0.5f, 1e-3f);
    EXPECT_NEAR(a.GridTileAt({0, 0})->tile->LocalScale().x, cell.x / 256.0f, 1e-4f);

    // A second level leaves nothing of the first: every pooled object back, containers gone.
    std::vector<engine::Weak<engine::Node>> oldContainers;
    for (const auto& so : a.Pieces()) oldContainers.emplace_back(so->Container());
    w->Play(pack, 1);
    w->runner->Step(1);
    for (const auto& c : oldContainers) EXPECT_FALSE(c.Get());
    EXPECT_EQ(a.EmptyGridTilePool()->Count() - a.EmptyGridTilePool()->IdleCount(), 2u);
    EXPECT_EQ(a.BlockGridTilePool()->IdleCount(), a.BlockGridTilePool()->Count());
    EXPECT_EQ(a.TilePool()->Count() - a.TilePool()->IdleCount(), 4u);  // two pieces and two silhouettes
    // The board is centred on its container's origin.
    EXPECT_NEAR(a.GridTileAt({0, 0})->tile->LocalPosition().x + a.GridTileAt({1, 0})->tile->LocalPosition().x,
                0.0f, 1e-3f);
}

TEST_F(GameAreaTest, HoldingAreaLayoutRingsAndCentring) {
    PackInfo& pack = w->AddPack({ONE_CELL_PAIR});
    w->Play(pack, 0);
    GameArea& a = Area();
    const int h = Area().Config().holdingHeight;
    ASSERT_EQ(h, 13);
    ASSERT_EQ(a.MarkerGrid().size(), 13u);
    ASSERT_EQ(a.MarkerGrid()[0].size(), 20u);
    EXPECT_EQ(a.MarkerGrid()[7][3].tile->Name(), "3, 7");
    EXPECT_EQ(w->Piece(0).markerCellPosition, CellPos(0, h - 1));
    EXPECT_EQ(w->Piece(1).markerCellPosition, CellPos(2, h - 1));
    EXPECT_FALSE(a.Holding().IsUsable({0, h - 2}));  // the ring above the first piece
    EXPECT_FALSE(a.Holding().IsUsable({1, h - 1}));
    EXPECT_TRUE(a.Holding().IsUsable({0, h - 3}));
    EXPECT_EQ(a.Holding().CoveredBy({0, h - 1}), 0);
    // The drawn marker cells show the same.
    EXPECT_FALSE(a.MarkerGrid()[h - 2][0].placeable);
    EXPECT_TRUE(a.MarkerGrid()[h - 3][0].placeable);

    // Used columns 0 and 2 of the bottom row: right = 17, left = 0, top = 12 free rows.
    const HexGeometry::Vec2 size = HexGeometry::MARKER_TILE_SIZE;
    std::vector<HexGeometry::Vec2> base;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 20; ++x) base.push_back(HexGeometry::HexagonTilePosition(x, y, size));
    const HexGeometry::Vec2 centre = HexGeometry::GridCentre(base, size);
    const engine::Vec2 shift{17 * 0.74f * 46.08f * 0.5f, 12 * 39.96f * 0.5f};
    const engine::Vec2 expected = engine::Vec2{-centre.x, -centre.y} + shift;
    EXPECT_NEAR(a.MarkerGrid()[0][0].tile->LocalPosition().x, expected.x, 1e-2f);
    EXPECT_NEAR(a.MarkerGrid()[0][0].tile->LocalPosition().y, expected.y, 1e-2f);

    // Pieces rest at 0.18 over their silhouettes, centred on their home spots.
    for (const auto& so : a.Pieces()) {
        EXPECT_NEAR(so->Container()->LocalScale().x, 0.18f, 1e-5f);
        const engine::Vec2 piece = w->Screen(*so->Container());
        const engine::Vec2 shadow = w->Screen(*so->backGround->Container());
        EXPECT_NEAR(engine::Vec2::Distance(piece, shadow), 0.0f, 0.01f);
        EXPECT_EQ(so->backGround->Container()->Parent(), a.SilhouetteLayer());
        // The anchor tile sits on its marker cell.
        const engine::Vec2 cell = w->Screen(*a.MarkerGridTileAt(*so->markerCellPosition)->tile.Get());
        EXPECT_NEAR(engine::Vec2::Distance(w->Screen(so->RotateAnchorTile->GetNode()), cell), 0.0f, 0.01f);
    }
}

TEST_F(GameAreaTest, AFullBottomRowMovesOnToTheNextFreeRow) {
    // Ten one-cell pieces: nine fit the anchor columns 0 .. 17 of the bottom row with their rings,
    // the row above is all ring, so the tenth starts the third row from the bottom.
    PackInfo& pack = w->AddPack({"1,10,2,3,4,5,6,7,8,9,10,11"});
    w->Play(pack, 0);
    const int h = Area().Config().holdingHeight;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(w->Piece(i).markerCellPosition, CellPos(2 * i, h - 1)) << i;
    EXPECT_EQ(w->Piece(9).markerCellPosition, CellPos(0, h - 3));
}

TEST_F(GameAreaTest, ValidDropsSnapAndAreRecorded) {
    PackInfo& pack = w->AddPack({SMALL});
    w->Play(pack, 0);
    GameArea& a = Area();
    ShapeObject& p1 = w->Piece(1);
    w->app->GetAudio().ClearPlayedLog();
    ASSERT_TRUE(w->DragHomeTo(p1, {3, 0}));
    EXPECT_TRUE(p1.isOnGrid);
    // The fit is felt: its sound, a bounce of the piece and sparks that fade away.
    const auto& played = w->app->GetAudio().PlayedLog();
    EXPECT_NE(std::find(played.begin(), played.end(), "snap"), played.end());
    EXPECT_EQ(std::count(played.begin(), played.end(), "fly-home"), 0);
    auto sparks = [&] {
        int n = 0;
        engine::Node* layer = a.PlacedShapesContainer();
        for (std::size_t i = 0; i < layer->ChildCount(); ++i) n += layer->Child(i).Name() == "Spark";
        return n;
    };
    EXPECT_EQ(sparks(), PieceFeedback::SPARK_COUNT);
    EXPECT_GT(p1.Container()->LocalScale().x, a.GridTileAt({0, 0})->tile->LocalScale().x) << "bouncing";
    w->runner->StepSeconds(PieceFeedback::SPARK_SECONDS + 0.1);
    EXPECT_EQ(sparks(), 0);
    EXPECT_EQ(w->Recorded(1), CellPos(3, 0));
    EXPECT_EQ(a.Board().OccupantAt({3, 0}), 1);
    EXPECT_EQ(a.Board().OccupantAt({3, 1}), 1);
    EXPECT_EQ(p1.Container()->Parent(), a.PlacedShapesContainer());
    // Snapped: its first tile exactly on the cell, at board scale.
    EXPECT_NEAR(engine::Vec2::Distance(w->Screen(p1.FirstTile()->GetNode()), w->CellScreen({3, 0})), 0.0f,
                0.01f);
    EXPECT_NEAR(p1.Container()->LocalScale().x, a.GridTileAt({0, 0})->tile->LocalScale().x, 1e-5f);
    EXPECT_FALSE(a.DropPreview());
    EXPECT_FALSE(a.PointerHeld());

    // Piece 0 onto (1,1): an odd column, so its second cell goes to (2,2).
    ShapeObject& p0 = w->Piece(0);
    ASSERT_TRUE(w->DragHomeTo(p0, {1, 1}));
    EXPECT_EQ(w->Recorded(0), CellPos(1, 1));
    EXPECT_EQ(a.Board().OccupantAt({2, 2}), 0);
}

TEST_F(GameAreaTest, InvalidDropsFlyHome) {
    PackInfo& pack = w->AddPack({SMALL});
    w->Play(pack, 0);
    GameArea& a = Area();
    ShapeObject& p1 = w->Piece(1);
    ShapeObject& p0 = w->Piece(0);
    ASSERT_TRUE(w->DragHomeTo(p1, {3, 0}));

    struct Case {
        const char* what;
        CellPos target;
    };
    // A block under the piece, past the edge, another piece.
    for (const Case& c : {Case{"block", {2, 0}}, Case{"edge", {3, 2}}, Case{"overlap", {2, 1}}}) {
        w->app->GetAudio().ClearPlayedLog();
        ASSERT_TRUE(w->DragHomeTo(p0, c.target)) << c.what;
        EXPECT_FALSE(p0.isOnGrid) << c.what;
        EXPECT_EQ(w->app->GetAudio().PlayedLog().back(), "fly-home") << c.what;
        EXPECT_EQ(w->Recorded(0), std::nullopt) << c.what;
        EXPECT_TRUE(a.Animating()) << c.what;
        // A press during the flight is ignored.
        w->runner->PointerDown(1, w->CellScreen({3, 0}).x, w->CellScreen({3, 0}).y);
        w->runner->Step(1);
        EXPECT_FALSE(a.PointerHeld()) << c.what;
        w->runner->PointerUp(1, w->CellScreen({3, 0}).x, w->CellScreen({3, 0}).y);
        w->runner->StepSeconds(0.25);
        EXPECT_FALSE(a.Animating()) << c.what;
        EXPECT_EQ(p0.Container()->Parent(), p0.shapeContainerMarker.Get()) << c.what;
        EXPECT_NEAR(p0.Container()->LocalScale().x, 0.18f, 1e-4f) << c.what;
        EXPECT_NEAR(p0.Container()->LocalPosition().Length(), 0.0f, 1e-3f) << c.what;
    }
    EXPECT_EQ(a.Board().OccupantAt({1, 1}), std::nullopt);

    // Over no cell the piece snaps to one of the neighbouring cells that takes it, or flies home;
    // which of two equally near cells wins is not part of the rule.
    ASSERT_TRUE(w->DragHomeTo(p0, {0, 2}));
    w->runner->StepSeconds(0.25);
    if (const auto placed = w->Recorded(0)) {
        EXPECT_TRUE(p0.isOnGrid);
        const CellPos at = *placed;
        EXPECT_TRUE((at == CellPos{0, 1}) || (at == CellPos{1, 1}) || (at == CellPos{1, 2})) << at.ToString();
    } else {
        EXPECT_EQ(p0.Container()->Parent(), p0.shapeContainerMarker.Get());
    }
}

TEST_F(GameAreaTest, PickingFromTheBoard) {
    PackInfo& pack = w->AddPack({SMALL});
    w->Play(pack, 0);
    GameArea& a = Area();
    ShapeObject& p1 = w->Piece(1);
    ASSERT_TRUE(w->DragHomeTo(p1, {3, 0}));

    // Nothing to pick on a free cell or a block.
    for (CellPos c : {CellPos{1, 1}, CellPos{2, 0}}) {
        w->Tap(w->CellScreen(c));
        EXPECT_EQ(a.HeldPiece(), nullptr);
        EXPECT_FALSE(a.PointerHeld());
    }
    // Pressing its second cell lifts the whole piece; its cells are free while it is held.
    const engine::Vec2 from = w->CellScreen({3, 1});
    w->runner->PointerDown(0, from.x, from.y);
    w->runner->Step(1);
    ASSERT_EQ(a.HeldPiece(), &p1);
    EXPECT_EQ(a.Board().OccupantAt({3, 0}), std::nullopt);
    EXPECT_EQ(a.Board().OccupantAt({3, 1}), std::nullopt);
    EXPECT_TRUE(p1.isOnGrid);  // until it lands or flies home
    const engine::Vec2 to = w->CellScreen({3, 0}) - (w->Screen(p1.FirstTile()->GetNode()) - from);
    w->MoveTo(from, to);
    w->runner->PointerUp(0, to.x, to.y);
    w->runner->Step(1);
    EXPECT_EQ(w->Recorded(1), CellPos(3, 0));

    // Dropped back onto its own spot is valid; moved to a free place is valid too.
    ASSERT_TRUE(w->DragFromTo(w->CellScreen({3, 0}), p1, {3, 0}));
    EXPECT_EQ(w->Recorded(1), CellPos(3, 0));
    ASSERT_TRUE(w->DragFromTo(w->CellScreen({3, 0}), p1, {1, 1}));
    EXPECT_EQ(w->Recorded(1), CellPos(1, 1));
    EXPECT_EQ(a.Board().OccupantAt({3, 0}), std::nullopt);
    EXPECT_EQ(a.Board().OccupantAt({1, 2}), 1);

    // A press in the holding area nearest to the home of a piece on the board picks nothing.
    w->Tap(w->HomeScreen(p1));
    EXPECT_EQ(a.HeldPiece(), nullptr);
}

TEST_F(GameAreaTest, DragFollowsThePointerAndShowsThePreview) {
    PackInfo& pack = w->AddPack({SMALL});
    w->Play(pack, 0);
    GameArea& a = Area();
    ShapeObject& p0 = w->Piece(0);
    const engine::Vec2 from = w->HomeScreen(p0);
    w->runner->PointerDown(0, from.x, from.y);
    w->runner->Step(1);
    ASSERT_EQ(a.HeldPiece(), &p0);
    ASSERT_TRUE(a.DropPreview());
    EXPECT_FALSE(a.DropPreview()->Container()->ActiveSelf());
    EXPECT_TRUE(p0.outlines[0]->GetNode().ActiveSelf());
    // The piece floats 60 units plus half its height above the finger.
    const engine::Vec2 pointer = a.GetNode().ScreenToLocal(from);
    const engine::Node& c = *p0.Container();
    EXPECT_NEAR(c.LocalPosition().y - pointer.y, 60.0f + c.Size().y * c.LocalScale().y / 2.0f, 1e-2f);

    // Over a valid place the faint preview shows there; over a block it hides.
    const engine::Vec2 offset = w->Screen(p0.FirstTile()->GetNode()) - from;
    const engine::Vec2 valid = w->CellScreen({1, 1}) - offset;
    w->MoveTo(from, valid);
    ASSERT_TRUE(a.DropPreview()->Container()->ActiveSelf());
    EXPECT_NEAR(engine::Vec2::Distance(w->Screen(a.DropPreview()->FirstTile()->GetNode()),
                                       w->CellScreen({1, 1})),
                0.0f, 0.01f);
    EXPECT_FLOAT_EQ(
        a.DropPreview()->Container()->GetComponent<engine::VisibilityGroup>()->Alpha(),
        a.Look().previewAlpha);
    const engine::Vec2 block = w->CellScreen({2, 0}) - offset;
    w->MoveTo(valid, block);
    EXPECT_FALSE(a.DropPreview()->Container()->ActiveSelf());

    // One fixed step covers nine tenths of the way to the target.
    const engine::Vec2 before = c.LocalPosition();
    engine::PointerEvent move;
    move.pointerId = 0;
    move.position = {block.x + 40, block.y};
    a.OnDrag(move);
    const engine::Vec2 target = a.HeldTarget();
    ASSERT_GT(target.x - before.x, 1.0f);
    a.FixedUpdate();
    EXPECT_NEAR(c.LocalPosition().x - before.x, 0.9f * (target.x - before.x), 1e-3f);
    EXPECT_NEAR(c.LocalPosition().y - before.y, 0.9f * (target.y - before.y), 1e-3f);
    w->runner->PointerUp(0, block.x, block.y);
    w->runner->Step(1);
}

// The preview and the drop both look where the pointer has taken the piece, not where the piece
// is drawn while it still catches up: a jump of the pointer followed at once by the release.
TEST_F(GameAreaTest, ThePreviewAndTheDropFollowThePointerNotTheLaggingPiece) {
    PackInfo& pack = w->AddPack({SMALL});
    w->Play(pack, 0);
    GameArea& a = Area();
    ShapeObject& p0 = w->Piece(0);
    const engine::Vec2 from = w->HomeScreen(p0);
    // Another free place for the piece, away from (1,1).
    std::optional<CellPos> far;
    for (CellPos c : {CellPos{0, 1}, CellPos{2, 1}, CellPos{2, 2}, CellPos{1, 2}})
        if (!far && a.CanPlaceActiveShapeOnGridAt(p0, c)) far = c;
    ASSERT_TRUE(far);
    struct Case {
        const char* what;
        std::optional<CellPos> over;  // where the pointer stops (none: over the block)
    };
    for (const Case& c : {Case{"fits", far}, Case{"block", std::nullopt}}) {
        w->runner->PointerDown(0, from.x, from.y);
        w->runner->Step(1);
        ASSERT_EQ(a.HeldPiece(), &p0) << c.what;
        const engine::Vec2 offset = w->Screen(p0.FirstTile()->GetNode()) - from;
        // First over the free cell (1,1), the piece given time to follow; then one jump.
        const engine::Vec2 fits = w->CellScreen({1, 1}) - offset;
        w->MoveTo(from, fits);
        ASSERT_TRUE(a.DropPreview()->Container()->ActiveSelf()) << c.what;
        const engine::Vec2 stop = w->CellScreen(c.over.value_or(CellPos{2, 0})) - offset;
        w->runner->PointerMove(0, stop.x, stop.y);
        w->runner->Step(1);
        // The piece is still on its way, the preview already answers for the pointer's place.
        EXPECT_GT(engine::Vec2::Distance(w->Screen(p0.FirstTile()->GetNode()), stop + offset), 1.0f) << c.what;
        const bool shown = a.DropPreview()->Container()->ActiveSelf();
        EXPECT_EQ(shown, c.over.has_value()) << c.what;
        if (shown) {
            EXPECT_NEAR(engine::Vec2::Distance(w->Screen(a.DropPreview()->FirstTile()->GetNode()),
                                               w->CellScreen(*c.over)),
                        0.0f, 0.01f)
                << c.what;
        }
        w->runner->PointerUp(0, stop.x, stop.y);
        w->runner->Step(1);
        // The drop agrees with what the preview showed.
        EXPECT_EQ(w->Recorded(0), c.over) << c.what;
        EXPECT_EQ(p0.isOnGrid, c.over.has_value()) << c.what;
        w->runner->StepSeconds(0.3);
        if (p0.isOnGrid) {
            // Back home for the next case.
            const engine::Vec2 on = w->CellScreen(*c.over);
            w->runner->PointerDown(0, on.x, on.y);
            w->runner->Step(1);
            w->runner->PointerUp(0, from.x, from.y + 400);
            w->runner->StepSeconds(0.3);
            ASSERT_FALSE(p0.isOnGrid);
        }
    }
}

// A piece lifted off the board stays where it is under the finger and keeps that offset while it
// is dragged; only a piece from the holding area floats above the finger.
TEST_F(GameAreaTest, APieceLiftedOffTheBoardStaysUnderTheFinger) {
    PackInfo& pack = w->AddPack({SMALL});
    w->Play(pack, 0);
    GameArea& a = Area();
    ShapeObject& p1 = w->Piece(1);
    ASSERT_TRUE(w->DragHomeTo(p1, {3, 0}));
    for (CellPos pressed : {CellPos{3, 0}, CellPos{3, 1}}) {
        w->runner->Step(30);  // the last drop's bounce is over: the piece rests
        const engine::Vec2 before = w->Screen(p1.FirstTile()->GetNode());
        const engine::Vec2 at = w->CellScreen(pressed);
        w->runner->PointerDown(0, at.x, at.y);
        w->runner->Step(1);
        ASSERT_EQ(a.HeldPiece(), &p1);
        EXPECT_NEAR(engine::Vec2::Distance(w->Screen(p1.FirstTile()->GetNode()), before), 0.0f, 0.5f)
            << pressed.ToString();
        // Dragged by one cell's step: the piece follows by the same step and lands one row lower.
        const engine::Vec2 step = w->CellScreen({1, 1}) - w->CellScreen({1, 0});
        w->MoveTo(at, at + step);
        EXPECT_NEAR(engine::Vec2::Distance(w->Screen(p1.FirstTile()->GetNode()), before + step), 0.0f, 0.5f)
            << pressed.ToString();
        w->runner->PointerUp(0, at.x + step.x, at.y + step.y);
        w->runner->Step(1);
        EXPECT_EQ(w->Recorded(1), CellPos(3, 1)) << pressed.ToString();
        // And back up for the next press.
        ASSERT_TRUE(w->DragFromTo(w->CellScreen({3, 1}), p1, {3, 0}));
        ASSERT_EQ(w->Recorded(1), CellPos(3, 0));
    }
}

TEST_F(GameAreaTest, RotatePackPressWaitAndTaps) {
    PackInfo& pack = w->AddPack({SMALL}, {}, true);
    w->Play(pack, 0);
    GameArea& a = Area();
    EXPECT_EQ(a.Config().holdingHeight, 12);
    EXPECT_EQ(a.MarkerGrid().size(), 12u);
    ShapeObject& p1 = w->Piece(1);
    const std::vector<CellPos> firstCells = p1.shape->cellPositions;
    const int firstCount = p1.shape->RotateCount();

    // Held still: the drag starts only once 0.2 s have passed.
    const engine::Vec2 home = w->HomeScreen(p1);
    w->runner->PointerDown(0, home.x, home.y);
    w->runner->StepSeconds(0.1);
    EXPECT_EQ(a.HeldPiece(), nullptr);
    w->runner->StepSeconds(0.15);
    EXPECT_EQ(a.HeldPiece(), &p1);
    w->runner->PointerUp(0, home.x, home.y);
    w->runner->StepSeconds(0.3);
    EXPECT_EQ(p1.shape->cellPositions, firstCells);  // a long press never turns

    // Moving 10 pixels starts it at once.
    w->runner->PointerDown(0, home.x, home.y);
    w->runner->Step(1);
    w->runner->PointerMove(0, home.x + 12, home.y);
    w->runner->Step(2);
    EXPECT_EQ(a.HeldPiece(), &p1);
    w->runner->PointerUp(0, home.x + 12, home.y);
    w->runner->StepSeconds(0.3);

    // A press that moves on at once, towards another piece's home, still takes the piece pressed.
    ShapeObject& p0 = w->Piece(0);
    const engine::Vec2 other = w->HomeScreen(p0);
    w->runner->PointerDown(0, home.x, home.y);
    w->runner->Step(1);
    w->runner->PointerMove(0, other.x, other.y);
    w->runner->Step(2);
    EXPECT_EQ(a.HeldPiece(), &p1);
    w->runner->PointerUp(0, other.x, other.y + 400);
    w->runner->StepSeconds(0.3);
    EXPECT_FALSE(p1.isOnGrid);

    // A tap turns it one sixth clockwise, hung at the same marker cell over a matching silhouette.
    const CellPos markerCell = *p1.markerCellPosition;
    w->Tap(home);
    EXPECT_EQ(p1.shape->RotateCount(), (firstCount + 1) % 6);
    EXPECT_NE(p1.shape->cellPositions, firstCells);
    EXPECT_EQ(p1.markerCellPosition, markerCell);
    EXPECT_NEAR(engine::Vec2::Distance(w->Screen(p1.RotateAnchorTile->GetNode()),
                                       w->Screen(*a.MarkerGridTileAt(markerCell)->tile.Get())),
                0.0f, 0.01f);
    for (std::size_t i = 0; i < p1.tiles.size(); ++i)
        EXPECT_NEAR(engine::Vec2::Distance(w->Screen(p1.tiles[i]->GetNode()),
                                           w->Screen(p1.backGround->tiles[i]->GetNode())),
                    0.0f, 0.01f);
    // Six taps in all: the first orientation again, though not at the first coordinates.
    for (int i = 0; i < 5; ++i) w->Tap(w->HomeScreen(p1));
    EXPECT_EQ(p1.shape->RotateCount(), firstCount);
    auto axial = [](const CellPos& c) { return CellPos(c.x, c.y - (c.x >> 1)); };
    const auto& now = p1.shape->cellPositions;
    for (std::size_t i = 1; i < firstCells.size(); ++i) {
        EXPECT_EQ(axial(now[i]).x - axial(now[0]).x, axial(firstCells[i]).x - axial(firstCells[0]).x);
        EXPECT_EQ(axial(now[i]).y - axial(now[0]).y, axial(firstCells[i]).y - axial(firstCells[0]).y);
    }

    // A turned piece dropped on the board records its turn with the drop.
    w->Tap(w->HomeScreen(p1));
    std::optional<CellPos> target;
    for (int y = 0; y < 3 && !target; ++y)
        for (int x = 0; x < 4 && !target; ++x)
            if (a.CanPlaceActiveShapeOnGridAt(p1, {x, y})) target = CellPos{x, y};
    ASSERT_TRUE(target);
    const engine::Vec2 from = w->HomeScreen(p1);
    w->runner->PointerDown(0, from.x, from.y);
    w->runner->StepSeconds(0.25);
    ASSERT_EQ(a.HeldPiece(), &p1);
    const engine::Vec2 to = w->CellScreen(*target) - (w->Screen(p1.FirstTile()->GetNode()) - from);
    w->MoveTo(from, to);
    w->runner->PointerUp(0, to.x, to.y);
    w->runner->Step(1);
    EXPECT_EQ(w->Recorded(1), target);
    EXPECT_EQ(w->game->ActiveLevelSaveData->rotateCounts[1], (firstCount + 1) % 6);
}

TEST_F(GameAreaTest, OrdinaryPackTapNeverTurns) {
    PackInfo& pack = w->AddPack({SMALL});
    w->Play(pack, 0);
    ShapeObject& p1 = w->Piece(1);
    const auto cells = p1.shape->cellPositions;
    w->Tap(w->HomeScreen(p1));
    w->runner->StepSeconds(0.3);
    EXPECT_EQ(p1.shape->cellPositions, cells);
    EXPECT_EQ(p1.shape->RotateCount(), 0);
}

TEST_F(GameAreaTest, SavedProgressIsRestored) {
    PackInfo& pack = w->AddPack({SMALL}, {}, true);
    w->game->StartLevel(&pack, pack.LevelDatas()[0].get(), pack.ObstacleDatas()[0].get());
    auto& save = *w->game->ActiveLevelSaveData;
    save.placedCellPositions[0] = CellPos(1, 1);
    save.rotateCounts[1] = 2;
    save.hintsPlaced = {1};
    w->Setup();
    GameArea& a = Area();
    EXPECT_TRUE(w->Piece(0).isOnGrid);
    EXPECT_EQ(a.Board().OccupantAt({2, 2}), 0);
    // The saved piece's silhouette stays in the holding area.
    EXPECT_EQ(w->Piece(0).backGround->Container()->Parent(), a.SilhouetteLayer());
    ShapeObject& p1 = w->Piece(1);
    EXPECT_EQ(p1.shape->RotateCount(), 2);
    // Its silhouette matches the turned piece, tile for tile.
    for (std::size_t i = 0; i < p1.tiles.size(); ++i)
        EXPECT_NEAR(engine::Vec2::Distance(w->Screen(p1.tiles[i]->GetNode()),
                                           w->Screen(p1.backGround->tiles[i]->GetNode())),
                    0.0f, 0.01f);
    // The hint shows the solution orientation, whatever the piece's turn.
    ASSERT_EQ(a.Hints().size(), 1u);
    const ShapeObject& hint = *a.Hints()[0];
    EXPECT_EQ(hint.shape->cellPositions, p1.shape->originCellPositions);
    EXPECT_NEAR(engine::Vec2::Distance(w->Screen(hint.tiles[1]->GetNode()), w->CellScreen({3, 1})), 0.0f,
                0.01f);
    EXPECT_EQ(hint.Container()->Parent(), a.PlacedHintsContainer());
    // A hint never blocks a placement.
    EXPECT_EQ(a.Board().OccupantAt({3, 0}), std::nullopt);
}

TEST_F(GameAreaTest, CompletedLevelWithObstaclesOpensReadOnly) {
    const std::string level = "1,3,2,-1,-1";
    const std::string obstacle = "1,3,-1,2,-1";
    PackInfo& pack = w->AddPack({level}, {obstacle});
    w->Play(pack, 0);
    ASSERT_TRUE(w->DragHomeTo(w->Piece(0), {0, 0}));
    w->runner->StepSeconds(1.5);
    ASSERT_TRUE(w->game->IsLevelCompleted(*pack.LevelDatas()[0]));

    w->Play(pack, 0);
    EXPECT_TRUE(Area().InputLocked());
    EXPECT_TRUE(w->Piece(0).isOnGrid);
    ShapeObject& obstaclePiece = w->Piece(1);
    EXPECT_FALSE(w->DragHomeTo(obstaclePiece, {2, 0}));
    Area().DisplayHint(0);
    EXPECT_TRUE(Area().Hints().empty());
    // The next setup (a reset) accepts moves again.
    w->Setup();
    EXPECT_FALSE(Area().InputLocked());
    EXPECT_TRUE(w->DragHomeTo(w->Piece(1), {2, 0}));
}

TEST_F(GameAreaTest, SolvedBoardScatters) {
    PackInfo& pack = w->AddPack({SMALL}, {"3,4,-1,-1,1,-1,-1,-1,-1,-1,0,2,-1,-1"});
    w->Play(pack, 0);
    GameArea& a = Area();
    a.DisplayHint(0);
    ASSERT_TRUE(w->DragHomeTo(w->Piece(1), {3, 0}));
    EXPECT_FALSE(w->game->IsLevelCompleted(*pack.LevelDatas()[0]));
    ASSERT_TRUE(w->DragHomeTo(w->Piece(0), {0, 0}));
    // The last piece of the level completes it although the obstacle piece still rests.
    EXPECT_EQ(a.ActiveLevel(), nullptr);
    EXPECT_FALSE(a.Hints()[0]->Container()->ActiveSelf());
    w->runner->StepSeconds(2.5);
    for (int i : {0, 1, 2})
        for (const Tile* t : w->Piece(i).tiles) {
            const engine::Vec2 p = t->GetNode().LocalPosition();
            EXPECT_LT(p.y, -1000.0f);
            EXPECT_GE(p.x, -1300.0f);
            EXPECT_LT(p.x, 1300.0f);
            EXPECT_NE(t->GetNode().Rotation(), 0.0f);
        }
    // Silhouettes stay; no new drag starts.
    for (const auto& bg : a.Silhouettes())
        for (const Tile* t : bg->tiles) EXPECT_EQ(t->GetNode().Rotation(), 0.0f);
    EXPECT_FALSE(w->DragHomeTo(w->Piece(2), {1, 1}));

    // Rebuilding returns the scattered tiles unturned.
    w->Play(pack, 0);
    for (const auto& so : a.Pieces())
        for (const Tile* t : so->tiles) EXPECT_EQ(t->GetNode().Rotation(), 0.0f);
}

TEST_F(GameAreaTest, RebuildingDuringAFlightHomeClearsTheFlight) {
    PackInfo& pack = w->AddPack({SMALL});
    w->Play(pack, 0);
    GameArea& a = Area();
    ASSERT_TRUE(w->DragHomeTo(w->Piece(0), {2, 0}));
    ASSERT_TRUE(a.Animating());
    w->Setup();
    EXPECT_FALSE(a.Animating());
    w->runner->StepSeconds(0.3);
    EXPECT_FALSE(a.Animating());
    EXPECT_TRUE(w->DragHomeTo(w->Piece(0), {0, 0}));
}

TEST_F(GameAreaTest, OverlappingRestingPiecesAreTinted) {
    PackInfo& pack = w->AddPack({ONE_CELL_PAIR});
    w->Play(pack, 0);
    GameArea& a = Area();
    ShapeObject& p0 = w->Piece(0);
    ShapeObject& p1 = w->Piece(1);
    engine::Node& m1 = *p1.shapeContainerMarker.Get();
    const engine::Vec2 home = m1.LocalPosition();
    m1.SetLocalPosition(p0.shapeContainerMarker->LocalPosition() + engine::Vec2{3.0f, 0.0f});
    a.CheckCollidedTileExist();
    EXPECT_EQ(p0.tiles[0]->tileBkg->GetColor(), a.Look().overlapTint);
    EXPECT_EQ(p1.tiles[0]->tileBkg->GetColor(), a.Look().overlapTint);
    m1.SetLocalPosition(home);
    a.CheckCollidedTileExist();
    EXPECT_EQ(p0.tiles[0]->tileBkg->GetColor(), engine::Color::White());
    EXPECT_EQ(p1.tiles[0]->tileBkg->GetColor(), engine::Color::White());
}

TEST(HintPulseTest, OpacityFollowsTheCurveBackAndForth) {
    TempFolder tmp;
    BoardWorld w(tmp.path);
    engine::Node& n = w.root->CreateChild("hint");
    auto& group = n.AddComponent<engine::VisibilityGroup>();
    auto& pulse = n.AddComponent<HintPulse>();
    pulse.Configure(group, 0.2f, 0.8f, engine::Curve::Linear(), 1.0f);
    EXPECT_FLOAT_EQ(group.Alpha(), 0.2f);
    const float expected[] = {0.5f, 0.8f, 0.5f, 0.2f, 0.5f};
    for (float e : expected) {
        pulse.Advance(0.5f);
        EXPECT_NEAR(group.Alpha(), e, 1e-5f);
    }
    // Through real frames: 1.5 s of virtual time.
    pulse.Configure(group, 0.2f, 0.8f, engine::Curve::Linear(), 1.0f);
    w.runner->StepSeconds(1.5);
    EXPECT_NEAR(group.Alpha(), 0.5f, 0.03f);
}

}  // namespace

namespace {

class BoardRulesInPlayTest : public BoardWorldTest {};

TEST_F(BoardRulesInPlayTest, MoreObstaclePiecesThanLevelPiecesKeepTheirOwnNumbers) {
    PackInfo& pack = w->AddPack({"1,3,2,-1,-1"}, {"1,3,-1,2,3"});
    w->Play(pack, 0);
    ShapeObject* first = Area().FindShapeObject(1);
    ShapeObject* second = Area().FindShapeObject(2);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isObstacle && second->isObstacle);
    EXPECT_EQ(Area().Board().Find(2)->obstacle, true);
    // The second obstacle piece is saved in its own slot and restored as itself.
    ASSERT_TRUE(w->DragHomeTo(*second, {0, 0}));
    EXPECT_EQ(w->Recorded(2), CellPos(0, 0));
    EXPECT_EQ(w->Recorded(1), std::nullopt);
    w->Setup();
    EXPECT_TRUE(w->Piece(2).isOnGrid);
    EXPECT_FALSE(w->Piece(1).isOnGrid);
    EXPECT_EQ(Area().Board().OccupantAt({0, 0}), 2);
    // The shared level data is left as it was: setting up again changes no number.
    EXPECT_EQ(pack.ObstacleDatas()[0]->Shapes()[0].index, 0);
    EXPECT_EQ(pack.ObstacleDatas()[0]->Shapes()[1].index, 1);
}

TEST_F(BoardRulesInPlayTest, AStoredPlacementThatNoLongerFitsIsClearedFromTheRecord) {
    PackInfo& pack = w->AddPack({SMALL});
    struct Case {
        const char* what;
        std::vector<std::optional<CellPos>> stored;
        std::vector<bool> onBoard;
    };
    const Case cases[] = {
        {"a block at the stored cell", {CellPos{2, 0}, CellPos{3, 0}}, {false, true}},
        {"another piece at the stored cells", {CellPos{0, 1}, CellPos{1, 0}}, {true, false}},
        {"a coordinate no board has", {CellPos{INT_MIN, INT_MIN}, CellPos{3, 0}}, {false, true}},
    };
    for (const Case& c : cases) {
        w->game->StartLevel(&pack, pack.LevelDatas()[0].get(), pack.ObstacleDatas()[0].get());
        w->game->ActiveLevelSaveData->placedCellPositions = c.stored;
        w->Setup();
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(w->Piece(i).isOnGrid, c.onBoard[static_cast<std::size_t>(i)]) << c.what << " " << i;
            // The record says what the board shows, so the level is not judged complete.
            EXPECT_EQ(w->Recorded(i).has_value(), c.onBoard[static_cast<std::size_t>(i)]) << c.what << " " << i;
        }
        EXPECT_FALSE(w->game->CheckActiveLevelCompleted()) << c.what;
    }
}

TEST_F(BoardRulesInPlayTest, SavedTurnsOfAnOrdinaryPackAreIgnored) {
    PackInfo& pack = w->AddPack({SMALL});
    w->game->StartLevel(&pack, pack.LevelDatas()[0].get(), pack.ObstacleDatas()[0].get());
    w->game->ActiveLevelSaveData->rotateCounts = {3, 2};
    w->Setup();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(w->Piece(i).shape->RotateCount(), 0) << i;
        EXPECT_EQ(w->Piece(i).shape->cellPositions, w->Piece(i).shape->originCellPositions) << i;
    }
    // So the level can still be solved at its solution cells.
    ASSERT_TRUE(w->DragHomeTo(w->Piece(1), {3, 0}));
    ASSERT_TRUE(w->DragHomeTo(w->Piece(0), {0, 0}));
    EXPECT_TRUE(w->game->IsCompletionRunning());
}

TEST_F(BoardRulesInPlayTest, ATapOnAPieceFlyingHomeTurnsItAndEndsTheFlight) {
    PackInfo& pack = w->AddPack({SMALL}, {}, true);
    w->Play(pack, 0);
    GameArea& a = Area();
    ShapeObject& p1 = w->Piece(1);
    const int turns = p1.shape->RotateCount();
    // Finger 0 drags piece 1 over the block ...
    const engine::Vec2 home = w->HomeScreen(p1);
    w->runner->PointerDown(0, home.x, home.y);
    w->runner->StepSeconds(0.25);
    ASSERT_EQ(a.HeldPiece(), &p1);
    const engine::Vec2 block = w->CellScreen({2, 0}) - (w->Screen(p1.FirstTile()->GetNode()) - home);
    w->MoveTo(home, block);
    // ... finger 1 presses its home, finger 0 lets go (the piece flies home), finger 1 lets go.
    w->runner->PointerDown(1, home.x, home.y);
    w->runner->Step(1);
    w->runner->PointerUp(0, block.x, block.y);
    w->runner->Step(1);
    ASSERT_TRUE(a.Animating());
    w->runner->PointerUp(1, home.x, home.y);
    w->runner->Step(1);
    EXPECT_EQ(p1.shape->RotateCount(), (turns + 1) % 6);
    EXPECT_FALSE(a.Animating());
    EXPECT_FALSE(p1.flying);
    w->runner->StepSeconds(0.3);
    EXPECT_FALSE(a.Animating());
    EXPECT_EQ(p1.Container()->Parent(), p1.shapeContainerMarker.Get());
    // The board still takes presses.
    EXPECT_TRUE(w->DragHomeTo(w->Piece(0), {0, 0}));
    EXPECT_EQ(w->Recorded(0), CellPos(0, 0));
}

TEST_F(BoardRulesInPlayTest, ACompletedRotateLevelShownReadOnlyTurnsNothing) {
    PackInfo& pack = w->AddPack({"1,3,2,-1,-1"}, {"1,3,-1,2,-1"}, true);
    w->Play(pack, 0);
    ASSERT_TRUE(w->DragHomeTo(w->Piece(0), {0, 0}));
    w->runner->StepSeconds(1.5);
    ASSERT_TRUE(w->game->IsLevelCompleted(*pack.LevelDatas()[0]));

    w->Play(pack, 0);
    ASSERT_TRUE(Area().InputLocked());
    ShapeObject& obstacle = w->Piece(1);
    const auto cells = obstacle.shape->cellPositions;
    const int turns = obstacle.shape->RotateCount();
    w->Tap(w->HomeScreen(obstacle));
    w->runner->StepSeconds(0.3);
    EXPECT_EQ(obstacle.shape->RotateCount(), turns);
    EXPECT_EQ(obstacle.shape->cellPositions, cells);
    EXPECT_EQ(Area().Board().Find(1)->turns, turns);
}

TEST_F(BoardRulesInPlayTest, AnUnparseableLevelLeavesTheBoardAsItWas) {
    PackInfo& pack = w->AddPack({SMALL});
    w->Play(pack, 0);
    ASSERT_TRUE(w->DragHomeTo(w->Piece(1), {3, 0}));
    const std::size_t pieces = Area().Pieces().size();
    for (const char* text : {"2,2,1", "1,4,1,2,3,-2", "x"}) {
        LevelData broken(text, "1", 0);
        EXPECT_FALSE(Area().SetupLevel(broken, BoardRecord{}, nullptr, BoardConfig{})) << text;
        EXPECT_EQ(Area().Pieces().size(), pieces) << text;
        EXPECT_EQ(Area().ActiveLevel(), w->game->ActiveLevelData) << text;
        EXPECT_TRUE(w->Piece(1).isOnGrid) << text;
    }
    // And it still plays.
    EXPECT_TRUE(w->DragHomeTo(w->Piece(0), {0, 0}));
}

TEST_F(BoardRulesInPlayTest, ALargeLevelIsSetUpQuickly) {
    // 100 x 100 cells, 10,000 one-cell pieces: the holding area takes what fits, every tile of a
    // resting piece is checked for overlap (most of them rest on the same spot), and nothing may
    // scan all pairs. Unoptimised and sanitizer builds run a smaller board without the clock.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
    constexpr int SIDE = 100;
    constexpr bool TIMED = true;
#else
    constexpr int SIDE = 30;
    constexpr bool TIMED = false;
#endif
    std::string text = std::to_string(SIDE) + "," + std::to_string(SIDE);
    for (int i = 0; i < SIDE * SIDE; ++i) text += "," + std::to_string(i + 2);
    PackInfo& pack = w->AddPack({text});
    const auto start = std::chrono::steady_clock::now();
    w->Play(pack, 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(Area().Pieces().size(), static_cast<std::size_t>(SIDE * SIDE));
    if (TIMED) {
        EXPECT_LT(took, std::chrono::seconds(5));
    }
    // A drop on such a board answers at once as well.
    const auto dropStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(w->DragHomeTo(*Area().Pieces().front(), Area().Pieces().front()->shape->originCellPositions[0]));
    if (TIMED) {
        EXPECT_LT(std::chrono::steady_clock::now() - dropStart, std::chrono::seconds(2));
    }
}

}  // namespace

namespace {

TEST(BoardSignalTest, EveryDropIsReportedWithItsCellOrNone) {
    TempFolder tmp;
    BoardWorld w(tmp.path);
    std::vector<std::pair<int, std::optional<CellPos>>> heard;
    w.area->shapePlaced.AddListener([&heard](const LevelData::Shape& shape, const std::optional<CellPos>& cell) {
        heard.emplace_back(shape.index, cell);
    });
    PackInfo& pack = w.AddPack({SMALL});
    w.Play(pack, 0);
    ASSERT_TRUE(w.DragHomeTo(w.Piece(1), {3, 0}));
    ASSERT_TRUE(w.DragHomeTo(w.Piece(0), {2, 0}));  // on the block: back home
    w.runner->StepSeconds(0.3);
    ASSERT_TRUE(w.DragFromTo(w.CellScreen({3, 0}), w.Piece(1), {1, 1}));
    using Heard = std::pair<int, std::optional<CellPos>>;
    EXPECT_EQ(heard, (std::vector<Heard>{{1, CellPos{3, 0}}, {0, std::nullopt}, {1, CellPos{1, 1}}}));
}

}  // namespace
