// Keyboard play on the board: Tab and Shift+Tab choose, the arrows carry the piece with the
// pointer's preview, Enter and Space drop, R turns in rotate packs, Escape sends the piece home
// without leaving the screen.
#include <gtest/gtest.h>

#include "../progression/SessionWorld.h"
#include "BoardWorld.h"
#include "engine/Input.h"

namespace {

// Five single cells in a row.
const std::string FIVE = "1,5,2,3,4,5,6";
// Piece 0 at (0,0),(1,0); a block at (2,0); piece 1 at (3,0),(3,1); no cell at (0,2).
const std::string SMALL = "3,4,2,2,1,3,-1,-1,-1,3,0,-1,-1,-1";

// Shift is queued ahead of the key and both are handled in the same frame, so the key already
// counts as shifted when it is read.
void Press(engine::App& app, engine::HeadlessRunner& runner, engine::Key key, bool shift = false) {
    if (shift) app.GetWorld().QueueInput(engine::InputEvent::KeyDown(engine::Key::Shift));
    app.GetWorld().QueueInput(engine::InputEvent::KeyDown(key));
    runner.Step(1);
}

class KeyboardTest : public BoardWorldTest {
protected:
    void Key(engine::Key key, bool shift = false) { Press(*w->app, *w->runner, key, shift); }
    // A preview can exist and yet be hidden, as over a blocked cell, so existence alone is not
    // enough. The null checks come first because there is no preview at all before a lift or after
    // a drop.
    [[nodiscard]] bool PreviewShown() {
        return Area().DropPreview() && Area().DropPreview()->Container() &&
               Area().DropPreview()->Container()->ActiveSelf();
    }
};

TEST_F(KeyboardTest, TabChoosesRestingPiecesInHoldingOrderAndDrawsTheChoice) {
    PackInfo& pack = w->AddPack(std::vector<std::string>(3, FIVE));
    w->Play(pack, 2);  // holding order 2, 3, 4, 0, 1
    EXPECT_EQ(Area().ChosenPiece(), nullptr);
    Key(engine::Key::Tab);
    ASSERT_EQ(Area().ChosenPiece(), &w->Piece(2));
    EXPECT_TRUE(w->Piece(2).outlines.front()->GetNode().ActiveSelf()) << "the chosen piece is outlined";
    EXPECT_GT(w->Piece(2).Container()->LocalScale().x, w->Piece(3).Container()->LocalScale().x * 1.1f)
        << "and drawn larger than the others";
    Key(engine::Key::Tab);
    EXPECT_EQ(Area().ChosenPiece(), &w->Piece(3));
    EXPECT_FALSE(w->Piece(2).outlines.front()->GetNode().ActiveSelf());
    Key(engine::Key::Tab, /*shift=*/true);
    EXPECT_EQ(Area().ChosenPiece(), &w->Piece(2));
    Key(engine::Key::Tab, true);
    // Piece 2 is first in the holding order 2, 3, 4, 0, 1, so one step back from it reaches piece
    // 1 at the end.
    EXPECT_EQ(Area().ChosenPiece(), &w->Piece(1)) << "Shift+Tab wraps to the last";

    // Pieces on the board are not chosen.
    Key(engine::Key::Back);
    ASSERT_TRUE(w->DragHomeTo(w->Piece(2), {2, 0}));
    // Four pieces still rest, so five presses go through the whole cycle and would reach piece 2
    // if it were still on offer.
    for (int i = 0; i < 5; ++i) {
        Key(engine::Key::Tab);
        EXPECT_NE(Area().ChosenPiece(), &w->Piece(2));
    }
}

TEST_F(KeyboardTest, ArrowsCarryThePieceWithThePreviewAndEnterDrops) {
    PackInfo& pack = w->AddPack({SMALL});
    w->Play(pack, 0);
    Key(engine::Key::Tab);
    ASSERT_EQ(Area().ChosenPiece(), &w->Piece(0));
    Key(engine::Key::Right);
    ASSERT_EQ(Area().ChosenCell(), CellPos(0, 0))
        << "the first arrow lifts it onto the first cell where it fits";
    EXPECT_EQ(Area().HeldPiece(), &w->Piece(0));
    EXPECT_TRUE(PreviewShown());
    // The lifted piece is given ten frames to move before its position is measured. Screen y grows
    // downwards, so a piece drawn above its cell has the smaller y.
    w->runner->Step(10);
    // Drawn above its cell, the preview on the cell itself.
    const engine::Vec2 cell = w->CellScreen({0, 0});
    EXPECT_NEAR(w->Screen(Area().DropPreview()->FirstTile()->GetNode()).x, cell.x, 0.5f);
    EXPECT_LT(w->Screen(w->Piece(0).FirstTile()->GetNode()).y, cell.y - 5.0f);

    Key(engine::Key::Right);  // (1,0): its cells (1,0) and (2,1) are free
    EXPECT_EQ(Area().ChosenCell(), CellPos(1, 0));
    EXPECT_TRUE(PreviewShown());
    Key(engine::Key::Right);  // (2,0): the block
    EXPECT_EQ(Area().ChosenCell(), CellPos(2, 0));
    EXPECT_FALSE(PreviewShown());
    Key(engine::Key::Enter);
    EXPECT_EQ(Area().ChosenPiece(), &w->Piece(0)) << "a drop where it does not fit is refused";
    // A refused drop changes nothing: the piece stays chosen at (2,0), no place is recorded, and
    // the next arrow carries on from that cell.
    EXPECT_EQ(w->Recorded(0), std::nullopt);

    Key(engine::Key::Down);  // (2,1): fits
    EXPECT_EQ(Area().ChosenCell(), CellPos(2, 1));
    EXPECT_TRUE(PreviewShown());
    Key(engine::Key::Space);
    EXPECT_EQ(Area().ChosenPiece(), nullptr);
    EXPECT_EQ(w->Recorded(0), CellPos(2, 1));
    EXPECT_TRUE(w->Piece(0).isOnGrid);
    EXPECT_EQ(Area().Moves().size(), 1u);
    EXPECT_FALSE(Area().DropPreview());

    // Arrows never carry a piece off the board.
    Key(engine::Key::Tab);
    ASSERT_EQ(Area().ChosenPiece(), &w->Piece(1));
    Key(engine::Key::Up);
    const auto start = Area().ChosenCell();
    ASSERT_TRUE(start);
    // Six presses each way are more than the board's 3 rows and 4 columns, so without a limit the
    // piece would pass the top and left edges. CellsAt has to find cells for piece 1 at the cell
    // where it stopped.
    for (int i = 0; i < 6; ++i) Key(engine::Key::Up);
    for (int i = 0; i < 6; ++i) Key(engine::Key::Left);
    ASSERT_TRUE(Area().ChosenCell());
    EXPECT_TRUE(Area().Board().CellsAt(1, *Area().ChosenCell()));
}

TEST_F(KeyboardTest, RTurnsOnlyInRotatePacksAndIsAMove) {
    PackInfo& plain = w->AddPack({SMALL});
    w->Play(plain, 0);
    Key(engine::Key::Tab);
    Key(engine::Key::R);
    EXPECT_EQ(w->Piece(0).shape->RotateCount(), 0);
    EXPECT_TRUE(Area().Moves().empty());

    // The same level text is used again, so the only difference that matters to R is the rotate
    // flag of the pack.
    PackInfo& rotate = w->AddPack(std::vector<std::string>(6, SMALL), {}, /*rotate=*/true);
    w->Play(rotate, 5);
    Key(engine::Key::Tab);
    ShapeObject* chosen = Area().ChosenPiece();
    ASSERT_NE(chosen, nullptr);
    // The starting turn is read rather than assumed to be zero. Turns wrap after six, so a piece
    // at 5 goes to 0.
    const int before = chosen->shape->RotateCount();
    Key(engine::Key::R);
    EXPECT_EQ(chosen->shape->RotateCount(), (before + 1) % 6);
    EXPECT_EQ(Area().ChosenPiece(), chosen) << "still chosen after the turn";
    ASSERT_EQ(Area().Moves().size(), 1u);
    // Carried over the board it turns too, and stays carried.
    Key(engine::Key::Down);
    ASSERT_TRUE(Area().ChosenCell());
    w->runner->StepSeconds(0.3);
    Key(engine::Key::R);
    EXPECT_EQ(chosen->shape->RotateCount(), (before + 2) % 6);
    EXPECT_TRUE(Area().ChosenCell());
    EXPECT_EQ(Area().HeldPiece(), chosen);
}

TEST_F(KeyboardTest, PointerTakesOverFromTheKeyboard) {
    PackInfo& pack = w->AddPack({FIVE});
    w->Play(pack, 0);
    Key(engine::Key::Tab);
    Key(engine::Key::Down);
    ASSERT_TRUE(Area().ChosenCell());
    w->runner->StepSeconds(0.3);
    ASSERT_TRUE(w->DragHomeTo(w->Piece(1), {3, 0}));
    EXPECT_EQ(Area().ChosenPiece(), nullptr);
    // Piece 0 was being carried over the board when the pointer took piece 1. It must be let go
    // without being dropped on the cell below it.
    EXPECT_FALSE(w->Piece(0).isOnGrid);
    EXPECT_EQ(w->Recorded(1), CellPos(3, 0));
}

// Escape belongs to the chosen piece first; with none chosen it goes back as before.
TEST(KeyboardScreen, EscapeSendsThePieceHomeBeforeItLeavesTheScreen) {
    TempFolder tmp;
    SessionWorld w(tmp.path, /*withBoard=*/true);
    PackInfo& pack = w.AddPack("4", {FIVE});
    // Showing the level list before the game makes it the screen that going back from the game
    // returns to.
    ScreenManager::Instance()->Show("pack_levels");
    w.Play(pack, 0);
    w.runner->Step(3);
    ASSERT_EQ(ScreenManager::Instance()->CurrentScreenId(), "game");
    GameArea& area = *w.gameScreen->gameArea.Get();
    Press(*w.app, *w.runner, engine::Key::Tab);
    Press(*w.app, *w.runner, engine::Key::Down);
    ASSERT_TRUE(area.ChosenCell());
    w.runner->StepSeconds(0.3);
    // The first press is used up by the carried piece, so the screen stays. Only the second press,
    // once the piece has flown home, reaches the navigation.
    Press(*w.app, *w.runner, engine::Key::Back);
    w.runner->Step(2);
    EXPECT_EQ(area.ChosenPiece(), nullptr);
    EXPECT_EQ(ScreenManager::Instance()->CurrentScreenId(), "game");
    w.runner->StepSeconds(0.4);
    EXPECT_FALSE(area.Animating()) << "it flew home";
    Press(*w.app, *w.runner, engine::Key::Back);
    w.runner->Step(2);
    EXPECT_EQ(ScreenManager::Instance()->CurrentScreenId(), "pack_levels");

    // The hidden board takes no keys: nothing is chosen, nothing taken back, Escape navigates.
    ASSERT_TRUE(area.ActiveLevel());
    Press(*w.app, *w.runner, engine::Key::Tab);
    Press(*w.app, *w.runner, engine::Key::Down);
    EXPECT_EQ(area.ChosenPiece(), nullptr);
    Press(*w.app, *w.runner, engine::Key::Back);
    w.runner->Step(2);
    EXPECT_NE(ScreenManager::Instance()->CurrentScreenId(), "pack_levels");
}

TEST(KeyboardScreen, AHiddenBoardLetsGoOfItsPieceAndTheBackKey) {
    TempFolder tmp;
    SessionWorld w(tmp.path, /*withBoard=*/true);
    PackInfo& pack = w.AddPack("4", {FIVE});
    ScreenManager::Instance()->Show("pack_levels");
    w.Play(pack, 0);
    w.runner->Step(3);
    GameArea& area = *w.gameScreen->gameArea.Get();
    Press(*w.app, *w.runner, engine::Key::Tab);
    ASSERT_NE(area.ChosenPiece(), nullptr);
    // Goes back without a key press, so the chosen piece has no chance to take the key and let go
    // that way. Being hidden has to release it.
    ScreenManager::Instance()->Back();  // as the top bar's back button does
    w.runner->Step(3);
    EXPECT_EQ(area.ChosenPiece(), nullptr);
    // If the board still held the back key, the press below would be swallowed and the level list
    // would stay open instead of giving way to the main screen.
    EXPECT_FALSE(w.app->GetWorld().GetInput().BackKeyHeld());
    Press(*w.app, *w.runner, engine::Key::Back);
    w.runner->Step(2);
    EXPECT_EQ(ScreenManager::Instance()->CurrentScreenId(), "main");
}

}  // namespace
