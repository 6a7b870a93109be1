#include <gtest/gtest.h>

#include "BoardWorld.h"
#include "ShotPath.h"
#include "board/GameEvents.h"
#include "board/TutorialHand.h"

namespace {

const std::string SMALL = "3,4,2,2,1,3,-1,-1,-1,3,0,-1,-1,-1";

// A board with the tutorial hand over it, set up the way the game screen does (its
// "SetupGameAreaFinished" after every set-up).
class TutorialHandTest : public ::testing::Test {
protected:
    void Open(const std::filesystem::path& dir, bool rotate, bool realArt = false) {
        w.reset();  // one app at a time: the last one made is the current one until it goes
        w = std::make_unique<BoardWorld>(dir, realArt);
        hand = &TutorialHand::Attach(*w->area);
        w->runner->Step(1);
        PackInfo& pack = w->AddPack({SMALL, SMALL}, {}, rotate);
        if (rotate) PlayerDataManager::Instance().SetRotateModeEnabled();
        w->Play(pack, 0);
        GameEventManager::Send(GameEvents::SETUP_GAME_AREA_FINISHED);
        w->runner->Step(1);
    }
    void TearDown() override { w.reset(); }
    [[nodiscard]] bool HandShown() const { return hand->Hand() && hand->Hand()->ActiveInHierarchy(); }

    TempFolder tmp;
    std::unique_ptr<BoardWorld> w;
    TutorialHand* hand = nullptr;
};

TEST_F(TutorialHandTest, TheFirstLevelShowsTheDragUntilTheFirstDropAndNeverAgain) {
    Open(tmp.path, false, true);
    ASSERT_EQ(hand->Showing(), TutorialHand::Lesson::Drag);
    // The hand carries the piece's first tile from its home to the cell where it belongs.
    ShapeObject* piece = nullptr;
    for (auto& so : w->area->Pieces())
        if (!piece) piece = so.get();
    ASSERT_NE(piece, nullptr);
    const engine::Node& ghost = *hand->GetNode().FindChild("Ghost");
    w->runner->StepSeconds(0.4);
    EXPECT_TRUE(HandShown());
    EXPECT_LT(engine::Vec2::Distance(w->Screen(ghost), w->Screen(piece->FirstTile()->GetNode())), 2.0f);
    w->runner->StepSeconds(0.1 + TutorialHand::MOVE_SECONDS / 2);
    (void)w->runner->Screenshot(ShotPath(tmp.path, "screen-tutorial-hand.png"));
    w->runner->StepSeconds(TutorialHand::MOVE_SECONDS / 2 + 0.05);
    EXPECT_LT(engine::Vec2::Distance(w->Screen(ghost), w->CellScreen(piece->shape->Anchor())), 2.0f);
    // Again and again while the player has not dropped a piece, a refused drop included.
    w->runner->StepSeconds(0.5);
    EXPECT_FALSE(HandShown()) << "a pause between showings";
    EXPECT_TRUE(
        w->runner->StepUntil([&] { return HandShown(); }, 60 * static_cast<int>(TutorialHand::LOOP_SECONDS)));
    ShapeObject& p0 = w->Piece(0);
    ASSERT_TRUE(w->DragHomeTo(p0, {2, 0}));  // onto the block: it flies home
    EXPECT_EQ(hand->Showing(), TutorialHand::Lesson::Drag);
    w->runner->StepSeconds(0.3);  // the flight home

    ASSERT_TRUE(w->DragHomeTo(w->Piece(1), {3, 0}));
    EXPECT_EQ(hand->Showing(), TutorialHand::Lesson::None);
    EXPECT_FALSE(HandShown());
    EXPECT_EQ(w->app->GetPrefs().GetInt(TutorialHand::DRAG_DONE_PREF), 1);

    // Not on the next level, nor in the next run.
    w->Play(*w->packs[0], 1);
    GameEventManager::Send(GameEvents::SETUP_GAME_AREA_FINISHED);
    w->runner->StepSeconds(1.0);
    EXPECT_EQ(hand->Showing(), TutorialHand::Lesson::None);
    Open(tmp.path, false);
    w->runner->StepSeconds(1.0);
    EXPECT_FALSE(HandShown());
}

TEST_F(TutorialHandTest, TheFirstRotateLevelShowsTheTapUntilTheFirstTurn) {
    Open(tmp.path, true);
    ASSERT_EQ(hand->Showing(), TutorialHand::Lesson::Turn);
    w->runner->StepSeconds(0.5);
    EXPECT_TRUE(HandShown());
    EXPECT_EQ(w->app->GetPrefs().GetInt(TutorialHand::DRAG_DONE_PREF), 0) << "the lessons are apart";
    w->Tap(w->HomeScreen(w->Piece(1)));
    EXPECT_EQ(hand->Showing(), TutorialHand::Lesson::None);
    EXPECT_EQ(w->app->GetPrefs().GetInt(TutorialHand::TURN_DONE_PREF), 1);
    w->runner->StepSeconds(TutorialHand::LOOP_SECONDS);
    EXPECT_FALSE(HandShown());
}

}  // namespace
