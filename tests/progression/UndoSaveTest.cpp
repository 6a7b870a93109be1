// The undo history in the level record: it survives a restart and the board takes moves back
// from it; older records without one load as before; damaged or huge lists cost nothing else.
#include <gtest/gtest.h>

#include "SessionWorld.h"
#include "board/GameArea.h"
#include "board/GameArt.h"
#include "engine/Button.h"
#include "engine/art/ArtLoader.h"
#include "progression/AutoPlayer.h"

namespace {

// Two pieces: 0 at (0,0),(1,0); 1 at (2,0),(1,1),(2,1); one free cell at (0,1).
const std::string TWO_PIECES = "2,3,2,2,3,-1,3,3";

// Builds a record of two pieces: piece 0 stands on (0,0) and piece 1 is off the board, as -1,-1
// reads as no cell. The extra text goes in just before the closing brace, so it must be empty or
// start with a comma.
nlohmann::ordered_json Stored(const std::string& extra) {
    return nlohmann::ordered_json::parse(
        R"({"placed_cell_positions":"0,0,-1,-1","hints_placed":[],"rotate_counts":[0,0])" + extra + "}");
}

}  // namespace

TEST(UndoSave, TheHistoryOfALevelInProgressSurvivesARestart) {
    TempFolder tmp;
    auto w = std::make_unique<SessionWorld>(tmp.path, /*withBoard=*/true);
    engine::art::LoadInto(*w->app, GameArt::Request());
    PackInfo* pack = &w->AddPack("4", {TWO_PIECES, TWO_PIECES});
    w->Play(*pack, 0);
    auto& player = w->app->GetWorld().Root(0).CreateChild("AutoPlayer").AddComponent<AutoPlayer>();
    player.gameArea = w->gameScreen->gameArea;
    // The player stops after one piece, which leaves the level unsolved with exactly one move in
    // its history.
    player.maxPieces = 1;
    ASSERT_TRUE(w->runner->StepUntil([&] { return player.Finished(); }, 3000));
    ASSERT_EQ(player.Failure(), "");
    // The values are the piece, the cell it left, the cell it went to, and its turn before and
    // after. A first drop leaves no cell, and this one did not turn the piece.
    const BoardMove drop{0, std::nullopt, CellPos{0, 0}, 0, 0};
    ASSERT_EQ(w->game->ActiveLevelSaveData->undoMoves, std::vector<BoardMove>{drop});

    w->Restart();
    engine::art::LoadInto(*w->app, GameArt::Request());
    // The art, the pack and the level are set up again, and the board is fetched anew instead of
    // being carried over the restart.
    pack = &w->AddPack("4", {TWO_PIECES, TWO_PIECES});
    w->Play(*pack, 0);
    w->runner->Step(3);
    GameArea& area = *w->gameScreen->gameArea.Get();
    ASSERT_EQ(area.Moves(), std::vector<BoardMove>{drop});
    ASSERT_TRUE(area.FindShapeObject(0)->isOnGrid);

    // The undo button takes the drop back.
    engine::Button* undo = w->gameScreen->undoButton.Get();
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->Interactable());
    const engine::Vec2 at = w->runner->ScreenPointOf(undo->GetNode());
    w->runner->Tap(at.x, at.y);
    w->runner->StepSeconds(0.4);
    EXPECT_FALSE(area.FindShapeObject(0)->isOnGrid);
    EXPECT_EQ(w->game->ActiveLevelSaveData->placedCellPositions[0], std::nullopt);
    EXPECT_TRUE(w->game->ActiveLevelSaveData->undoMoves.empty());
    w->runner->Step(1);
    EXPECT_FALSE(undo->Interactable()) << "nothing left to take back";

    // A reset starts with nothing to take back either.
    auto& again = w->app->GetWorld().Root(0).CreateChild("AutoPlayer2").AddComponent<AutoPlayer>();
    // The first player already reports Finished, so waiting on it would end at once; a new one
    // makes the next drop. The reset is then known to have had a move to clear.
    again.gameArea = w->gameScreen->gameArea;
    again.maxPieces = 1;
    ASSERT_TRUE(w->runner->StepUntil([&] { return again.Finished(); }, 3000));
    ASSERT_FALSE(area.Moves().empty());
    w->gameScreen->OnResetClicked();
    EXPECT_TRUE(area.Moves().empty());
    EXPECT_TRUE(w->game->ActiveLevelSaveData->undoMoves.empty());
}

TEST(UndoSave, StoredMovesRoundTripAndOlderRecordsLoadAsBefore) {
    LevelSaveData record(Stored(""));
    EXPECT_TRUE(record.LoadSave(Stored(""))) << "a record without moves is whole";
    EXPECT_TRUE(record.undoMoves.empty());
    EXPECT_FALSE(record.Save().contains("undo_moves"))
        << "no moves, no member: older readers see the old form";

    // A drop from off the board, a turn from 2 to 3 off the board, and a move between two cells.
    // Each is stored as seven numbers with -1,-1 for no cell, so the second becomes
    // [1,-1,-1,-1,-1,2,3].
    record.undoMoves = {{0, std::nullopt, CellPos{0, 0}, 0, 0},
                        {1, std::nullopt, std::nullopt, 2, 3},
                        {0, CellPos{0, 0}, CellPos{4, 7}, 5, 5}};
    const auto saved = record.Save();
    EXPECT_EQ(saved["undo_moves"].dump(), "[[0,-1,-1,0,0,0,0],[1,-1,-1,-1,-1,2,3],[0,0,0,4,7,5,5]]");
    LevelSaveData back;
    EXPECT_TRUE(back.LoadSave(saved));
    EXPECT_EQ(back.undoMoves, record.undoMoves);
    EXPECT_EQ(back.Clone(nullptr)->undoMoves, record.undoMoves);
}

TEST(UndoSave, DamagedListsAreDroppedWholeAndLongOnesKeepTheNewestMoves) {
    // Stored describes pieces 0 and 1 only, so an entry for piece 2 is refused, and the good entry
    // before it goes too. Turn 5 is accepted in the test above, 6 is not, and 99999999999 does not
    // fit in 32 bits.
    const struct {
        const char* what;
        const char* member;
    } damaged[] = {
        {"not a list", R"(,"undo_moves":"0,0")"},
        {"an entry of six", R"(,"undo_moves":[[0,-1,-1,0,0,0]])"},
        {"another piece", R"(,"undo_moves":[[0,-1,-1,0,0,0,0],[2,-1,-1,0,0,0,0]])"},
        {"a turn of six", R"(,"undo_moves":[[1,-1,-1,-1,-1,0,6]])"},
        {"a text", R"(,"undo_moves":[[1,"a",-1,-1,-1,0,1]])"},
        {"a huge cell", R"(,"undo_moves":[[0,-1,-1,99999999999,0,0,0]])"},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.what);
        LevelSaveData record;
        EXPECT_FALSE(record.LoadSave(Stored(c.member)));
        EXPECT_TRUE(record.undoMoves.empty());
        EXPECT_EQ(record.placedCellPositions[0], CellPos(0, 0)) << "the rest of the record still loads";
    }

    std::string list = R"(,"undo_moves":[)";
    const std::size_t total = BoardRecord::MAX_UNDO_STEPS + 50;
    // Entry i moves to cell (i,0), so the cell tells which entries were kept. With 50 more than
    // the limit, entries 0 to 49 go and the list starts at (50,0). Too long a list is not damage:
    // LoadSave still returns true.
    for (std::size_t i = 0; i < total; ++i)
        list += std::string(i ? "," : "") + "[0,-1,-1," + std::to_string(i) + ",0,0,0]";
    LevelSaveData record;
    EXPECT_TRUE(record.LoadSave(Stored(list + "]")));
    ASSERT_EQ(record.undoMoves.size(), BoardRecord::MAX_UNDO_STEPS);
    EXPECT_EQ(record.undoMoves.front().to, CellPos(50, 0));
    EXPECT_EQ(record.undoMoves.back().to, CellPos(static_cast<int>(total) - 1, 0));
}
