// Undo through a running board: drops, moves between cells, moves home and turns taken back in
// order with their flights, reported to the session as placements; hints stay; a history that
// does not fit the board is dropped; the keys that undo.
#include <gtest/gtest.h>

#include "BoardWorld.h"
#include "engine/Input.h"

namespace {

// Five one-cell pieces in a row.
const std::string FIVE = "1,5,2,3,4,5,6";
// Piece 0 at (0,0),(1,0); a block at (2,0); piece 1 at (3,0),(3,1); no cell at (0,2).
const std::string SMALL = "3,4,2,2,1,3,-1,-1,-1,3,0,-1,-1,-1";

class UndoTest : public BoardWorldTest {
protected:
    LevelSaveData& Record() { return *w->game->ActiveLevelSaveData; }
    // Takes a move back and lets its flight end; answers what Undo said.
    bool UndoAndSettle() {
        const bool undone = Area().Undo();
        if (undone) {
            EXPECT_TRUE(Area().Animating()) << "an undo moves the piece with its flight";
        }
        w->runner->StepSeconds(0.4);
        EXPECT_FALSE(Area().Animating());
        return undone;
    }
    // Drags a piece from its board cell back to its home spot.
    void DragToHome(ShapeObject& so, const CellPos& from) {
        const engine::Vec2 start = w->CellScreen(from);
        w->runner->PointerDown(0, start.x, start.y);
        w->runner->Step(1);
        w->MoveTo(start, w->HomeScreen(so));
        w->runner->PointerUp(0, w->HomeScreen(so).x, w->HomeScreen(so).y);
        w->runner->StepSeconds(0.4);
    }
    void Key(engine::Key key, bool ctrl = false) {
        if (ctrl) w->app->GetWorld().QueueInput(engine::InputEvent::KeyDown(engine::Key::Ctrl));
        w->app->GetWorld().QueueInput(engine::InputEvent::KeyDown(key));
        w->runner->Step(1);
    }
};

TEST_F(UndoTest, MovesAreTakenBackNewestFirstAndCountAsMoves) {
    PackInfo& pack = w->AddPack({FIVE});
    w->Play(pack, 0);
    ShapeObject& p0 = w->Piece(0);
    ShapeObject& p1 = w->Piece(1);
    ASSERT_TRUE(w->DragHomeTo(p0, {4, 0}));                         // a drop
    ASSERT_TRUE(w->DragHomeTo(p1, {0, 0}));                         // a drop
    ASSERT_TRUE(w->DragFromTo(w->CellScreen({4, 0}), p0, {2, 0}));  // from cell to cell
    DragToHome(p1, {0, 0});                                         // back home
    ASSERT_EQ(Area().Moves().size(), 4u);
    EXPECT_EQ(Area().Moves().back(), (BoardMove{1, CellPos{0, 0}, std::nullopt, 0, 0}));
    EXPECT_EQ(Record().undoMoves, Area().Moves()) << "the record keeps the history as it grows";

    struct Step {
        const char* what;
        std::optional<CellPos> p0;
        std::optional<CellPos> p1;
    };
    const Step steps[] = {{"the move home", CellPos{2, 0}, CellPos{0, 0}},
                          {"the move between cells", CellPos{4, 0}, CellPos{0, 0}},
                          {"the second drop", CellPos{4, 0}, std::nullopt},
                          {"the first drop", std::nullopt, std::nullopt}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int movesBefore = Record().moveCount;
        ASSERT_TRUE(UndoAndSettle());
        EXPECT_EQ(Area().Board().Find(0)->placedAt, s.p0);
        EXPECT_EQ(Area().Board().Find(1)->placedAt, s.p1);
        EXPECT_EQ(w->Recorded(0), s.p0);
        EXPECT_EQ(w->Recorded(1), s.p1);
        EXPECT_EQ(p0.isOnGrid, s.p0.has_value());
        EXPECT_EQ(p1.isOnGrid, s.p1.has_value());
        if (s.p0) {
            EXPECT_EQ(Area().GridTileAt(*s.p0)->placedShape, &p0);
            EXPECT_NEAR(engine::Vec2::Distance(w->Screen(p0.FirstTile()->GetNode()), w->CellScreen(*s.p0)),
                        0.0f, 0.5f);
        }
        EXPECT_EQ(Record().moveCount, movesBefore + 1) << "an undo counts as a move";
        EXPECT_EQ(Record().undoMoves, Area().Moves());
    }
    EXPECT_TRUE(Area().Moves().empty());
    EXPECT_FALSE(Area().Undo());
    // Both pieces rest where they started, the way a fresh level shows them.
    EXPECT_NEAR(engine::Vec2::Distance(w->Screen(*p0.Container()), w->HomeScreen(p0)), 0.0f, 0.5f);
}

TEST_F(UndoTest, ATurnIsTakenBackAndTheRecordFollows) {
    PackInfo& pack = w->AddPack(std::vector<std::string>(6, SMALL), {}, /*rotate=*/true);
    w->Play(pack, 5);
    ShapeObject& p1 = w->Piece(1);
    const int start = p1.shape->RotateCount();
    const auto cells = p1.shape->cellPositions;
    w->Tap(w->HomeScreen(p1));
    w->runner->StepSeconds(0.3);
    ASSERT_EQ(p1.shape->RotateCount(), (start + 1) % 6);
    EXPECT_EQ(Record().rotateCounts[1], (start + 1) % 6) << "a turn at home is kept before any drop";
    ASSERT_EQ(Area().Moves().size(), 1u);

    ASSERT_TRUE(UndoAndSettle());
    EXPECT_EQ(p1.shape->RotateCount(), start);
    EXPECT_EQ(p1.shape->cellPositions, cells);
    EXPECT_EQ(Area().Board().Find(1)->turns, start);
    EXPECT_EQ(Record().rotateCounts[1], start);
    EXPECT_FALSE(p1.isOnGrid);
    for (std::size_t i = 0; i < p1.tiles.size(); ++i)
        EXPECT_NEAR(engine::Vec2::Distance(w->Screen(p1.tiles[i]->GetNode()),
                                           w->Screen(p1.backGround->tiles[i]->GetNode())),
                    0.0f, 0.5f)
            << "the turned-back piece sits on its silhouette";
}

TEST_F(UndoTest, AHintStaysAndIsNotAMove) {
    PackInfo& pack = w->AddPack({FIVE});
    w->Play(pack, 0);
    ASSERT_TRUE(w->DragHomeTo(w->Piece(0), {3, 0}));
    Record().hintsPlaced.push_back(4);
    Area().DisplayHint(4);
    ASSERT_EQ(Area().Hints().size(), 1u);

    ASSERT_TRUE(UndoAndSettle());
    EXPECT_EQ(w->Recorded(0), std::nullopt);
    EXPECT_EQ(Area().Hints().size(), 1u);
    EXPECT_EQ(Record().hintsPlaced, std::vector<int>{4});
    EXPECT_FALSE(Area().Undo()) << "the hint is no move to take back";
}

TEST_F(UndoTest, AHistoryThatDoesNotFitTheBoardIsDropped) {
    PackInfo& pack = w->AddPack({FIVE});
    w->Play(pack, 0);
    // Says piece 2 was dropped on (1,0), but it rests at home.
    Record().undoMoves = {{0, std::nullopt, CellPos{0, 0}, 0, 0}, {2, std::nullopt, CellPos{1, 0}, 0, 0}};
    Record().placedCellPositions[0] = CellPos{0, 0};
    w->Setup(false);
    ASSERT_EQ(Area().Moves().size(), 2u);
    EXPECT_FALSE(Area().Undo());
    EXPECT_TRUE(Area().Moves().empty());
    EXPECT_TRUE(Record().undoMoves.empty());
    EXPECT_EQ(w->Recorded(0), CellPos(0, 0)) << "nothing on the board changed";
}

TEST_F(UndoTest, KeysUndoButNotWhileAPieceIsHeldOrTheBoardIsReadOnly) {
    PackInfo& pack = w->AddPack({FIVE});
    w->Play(pack, 0);
    ASSERT_TRUE(w->DragHomeTo(w->Piece(0), {3, 0}));
    ASSERT_TRUE(w->DragHomeTo(w->Piece(1), {4, 0}));
    ASSERT_TRUE(w->DragHomeTo(w->Piece(2), {0, 0}));

    Key(engine::Key::Z, /*ctrl=*/true);
    w->runner->StepSeconds(0.4);
    EXPECT_EQ(w->Recorded(2), std::nullopt);
    Key(engine::Key::Backspace);
    w->runner->StepSeconds(0.4);
    EXPECT_EQ(w->Recorded(1), std::nullopt);
    Key(engine::Key::Z);  // Z alone is no undo
    w->runner->StepSeconds(0.4);
    EXPECT_EQ(w->Recorded(0), CellPos(3, 0));

    // A piece carried with the keyboard goes home, then the move before is taken back.
    Key(engine::Key::Tab);
    Key(engine::Key::Down);
    ASSERT_TRUE(Area().ChosenCell());
    w->runner->StepSeconds(0.3);
    Key(engine::Key::Backspace);
    w->runner->StepSeconds(0.4);
    EXPECT_EQ(Area().ChosenPiece(), nullptr);
    EXPECT_EQ(w->Recorded(0), std::nullopt);
    ASSERT_TRUE(w->DragHomeTo(w->Piece(0), {3, 0}));

    // While a piece is held by the pointer nothing is taken back.
    const engine::Vec2 home = w->HomeScreen(w->Piece(3));
    w->runner->PointerDown(0, home.x, home.y);
    w->runner->Step(2);
    ASSERT_NE(Area().HeldPiece(), nullptr);
    EXPECT_FALSE(Area().CanUndo());
    Key(engine::Key::Backspace);
    EXPECT_EQ(w->Recorded(0), CellPos(3, 0));
    w->runner->PointerUp(0, home.x, home.y);
    w->runner->StepSeconds(0.4);

    // A board shown read-only takes nothing back.
    BoardConfig locked = Area().Config();
    locked.inputLock = true;
    Area().SetupLevel(*w->game->ActiveLevelData, Record().Board(), nullptr, locked);
    EXPECT_FALSE(Area().Moves().empty());
    EXPECT_FALSE(Area().Undo());
}

}  // namespace
