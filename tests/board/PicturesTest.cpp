// The pictures of docs/ taken from the one-level scene with the game's art: undo in use, a piece
// chosen and carried with the keyboard, and the colour-blind marks. Set TESSARA_SCREENSHOT_DIR to
// write them there; without it they go to a temporary folder and are only checked for existence.
#include <gtest/gtest.h>

#include <cstdlib>

#include "BoardWorld.h"
#include "OneLevelWorld.h"
#include "board/PieceMarks.h"
#include "engine/Button.h"
#include "engine/Input.h"
#include "progression/SingleLevelRun.h"

namespace {

// Fifteen pieces on a 7 x 7 board.
const std::string LEVEL =
    "7,7,0,2,2,3,3,3,0,4,2,5,5,1,6,6,4,4,5,7,7,8,8,9,9,1,7,10,8,11,11,9,10,10,10,0,12,12,13,13,14,0,0,0,12,"
    "13,14,0,0,0,0";

class Pictures : public ::testing::Test {
protected:
    void SetUp() override {
        w = std::make_unique<OneLevelWorld>(LEVEL);
        ASSERT_TRUE(w->built);
        app = w->app.get();
        runner = w->runner.get();
        area = w->area;
        ASSERT_NE(area, nullptr);
    }
    void Shot(const char* name) { EXPECT_FALSE(w->Shot(name).empty()) << name; }
    void Key(engine::Key key) {
        app->GetWorld().QueueInput(engine::InputEvent::KeyDown(key));
        runner->Step(2);
    }
    // Drops a piece on its solution cell through the keyboard.
    void Solve(int piece) {
        for (int i = 0; i < 20 && area->ChosenPiece() != area->FindShapeObject(piece); ++i)
            Key(engine::Key::Tab);
        const CellPos target = area->FindShapeObject(piece)->shape->originCellPositions.front();
        for (int i = 0; i < 60 && area->ChosenCell() != target; ++i) {
            const auto at = area->ChosenCell();
            if (!at)
                Key(engine::Key::Down);
            else if (at->x != target.x && (i % 3 != 2 || at->y == target.y))
                Key(at->x < target.x ? engine::Key::Right : engine::Key::Left);
            else
                Key(at->y < target.y ? engine::Key::Down : engine::Key::Up);
        }
        Key(engine::Key::Enter);
        runner->StepSeconds(0.3);
    }

    std::unique_ptr<OneLevelWorld> w;
    engine::App* app = nullptr;
    engine::HeadlessRunner* runner = nullptr;
    GameArea* area = nullptr;
};

TEST_F(Pictures, UndoKeyboardFocusAndColourMarks) {
    for (int piece : {0, 1, 2, 5}) Solve(piece);
    ASSERT_EQ(area->Moves().size(), 4u);

    // Undo in use: the last drop flying home, the button pressed.
    auto* screen = app->GetWorld().FindObjectOfType<GameScreen>();
    ASSERT_NE(screen, nullptr);
    const engine::Vec2 undo = runner->ScreenPointOf(screen->undoButton->GetNode());
    runner->PointerDown(0, undo.x, undo.y);
    runner->Step(1);
    runner->PointerUp(0, undo.x, undo.y);
    runner->Step(4);
    EXPECT_TRUE(area->Animating());
    Shot("screen-undo.png");
    runner->StepSeconds(0.4);
    EXPECT_EQ(area->Moves().size(), 3u);

    // A piece chosen with Tab and carried over the board, its preview on the cells below.
    Key(engine::Key::Tab);
    Key(engine::Key::Tab);
    Key(engine::Key::Down);
    Key(engine::Key::Right);
    Key(engine::Key::Down);
    runner->StepSeconds(0.3);
    ASSERT_TRUE(area->ChosenCell());
    Shot("screen-keyboard-focus.png");
    Key(engine::Key::Back);
    runner->StepSeconds(0.3);

    // The colour-blind marks on pieces, silhouettes and a hint.
    PieceMarks::SetEnabled(true);
    area->DisplayHint(9);
    runner->Step(30);
    Shot("screen-colour-marks.png");
}

}  // namespace
