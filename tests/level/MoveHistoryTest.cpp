// The move list undo takes back, without a board view: bounded, and dropped whole when it no
// longer leads to the board it is asked about.
#include <gtest/gtest.h>

#include <string>

#include "level/BoardState.h"
#include "level/MoveHistory.h"

namespace {

// Piece 0 at (0,0),(1,0); a block at (2,0); piece 1 at (3,0),(3,1); no cell at (0,2).
const std::string SMALL = "3,4,2,2,1,3,-1,-1,-1,3,0,-1,-1,-1";

TEST(MoveHistoryTest, TakesBackTheLastMoveOnlyWhileItLeadsToTheBoard) {
    const LevelData level(SMALL, "1", 0);
    BoardState board(level, nullptr);
    MoveHistory history;
    ASSERT_TRUE(board.Place(0, {0, 1}));
    history.Record({0, std::nullopt, CellPos{0, 1}, 0, 0});
    ASSERT_TRUE(board.Place(1, {3, 0}));
    history.Record({1, std::nullopt, CellPos{3, 0}, 0, 0});

    const auto last = history.TakeBackLast(board);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->piece, 1);
    EXPECT_EQ(history.Moves().size(), 1u);
    EXPECT_EQ(board.Find(1)->placedAt, CellPos(3, 0)) << "the board is the caller's to change";

    // The board moved on without the history: what is left no longer leads here.
    ASSERT_TRUE(board.Revert({0, std::nullopt, CellPos{0, 1}, 0, 0}));
    EXPECT_FALSE(history.TakeBackLast(board).has_value());
    EXPECT_TRUE(history.Empty());
    EXPECT_FALSE(history.TakeBackLast(board).has_value());
}

TEST(MoveHistoryTest, KeepsTheNewestMovesUpToTheBound) {
    const auto move = [](int i) { return BoardMove{i, std::nullopt, std::nullopt, 0, 1}; };
    MoveHistory history;
    for (int i = 0; i < static_cast<int>(BoardRecord::MAX_UNDO_STEPS) + 3; ++i) history.Record(move(i));
    ASSERT_EQ(history.Moves().size(), BoardRecord::MAX_UNDO_STEPS);
    EXPECT_EQ(history.Moves().front().piece, 3);

    std::vector<BoardMove> saved;
    for (int i = 0; i < static_cast<int>(BoardRecord::MAX_UNDO_STEPS) + 5; ++i) saved.push_back(move(i));
    history.Restore(saved);
    ASSERT_EQ(history.Moves().size(), BoardRecord::MAX_UNDO_STEPS);
    EXPECT_EQ(history.Moves().front().piece, 5);
    EXPECT_EQ(history.Moves().back().piece, saved.back().piece);
}

}  // namespace
