// The board's rules without a running game: legal and illegal drops, solving, restoring a saved
// record, turning, obstacle numbering, the holding area's layout and the hex arithmetic.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <string>

#include "level/BoardState.h"
#include "level/HexGeometry.h"
#include "level/HoldingLayout.h"

namespace {

// Piece 0 at (0,0),(1,0); a block at (2,0); piece 1 at (3,0),(3,1); no cell at (0,2).
const std::string SMALL = "3,4,2,2,1,3,-1,-1,-1,3,0,-1,-1,-1";

TEST(BoardStateTest, DropsOnBlocksHolesTakenCellsAndTheEdge) {
    LevelData level(SMALL, "1", 0);
    BoardState board(level, nullptr);
    ASSERT_EQ(board.Width(), 4);
    ASSERT_EQ(board.Height(), 3);
    ASSERT_TRUE(board.Place(1, {3, 0}));

    struct Case {
        const char* what;
        int piece;
        CellPos cell;
        bool legal;
    };
    const Case cases[] = {
        {"free cells", 0, {0, 1}, true},
        // An odd column: the second cell lands half a row lower, at (2,2).
        {"odd column", 0, {1, 1}, true},
        {"block under the anchor", 0, {2, 0}, false},
        {"no cell", 0, {0, 2}, false},
        {"past the right edge", 0, {3, 2}, false},
        {"past the bottom edge", 1, {1, 2}, false},
        {"anchor off the board", 0, {-1, 0}, false},
        {"a stored extreme", 0, {INT_MIN, INT_MAX}, false},
        {"another piece", 0, {2, 1}, false},
        {"its own cells", 1, {3, 0}, true},
        {"unknown piece", 7, {0, 1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(board.CanPlace(c.piece, c.cell), c.legal) << c.what;
        if (!c.legal) {
            const BoardState before = board;
            EXPECT_FALSE(board.Place(c.piece, c.cell)) << c.what;
            EXPECT_EQ(board.OccupantAt({3, 1}), before.OccupantAt({3, 1})) << c.what;
        }
    }
    // Moving a placed piece frees its old cells.
    ASSERT_TRUE(board.Place(1, {1, 1}));
    EXPECT_EQ(board.OccupantAt({3, 0}), std::nullopt);
    EXPECT_EQ(board.OccupantAt({1, 1}), 1);
    EXPECT_EQ(board.OccupantAt({1, 2}), 1);
    EXPECT_TRUE(board.Remove(1));
    EXPECT_FALSE(board.Remove(1));
    EXPECT_EQ(board.OccupantAt({1, 2}), std::nullopt);
}

TEST(BoardStateTest, SolvedWhenEveryLevelPieceLiesOnTheBoard) {
    LevelData level(SMALL, "1", 0);
    LevelData obstacles("3,4,-1,-1,1,-1,-1,-1,-1,-1,0,2,-1,-1", "1", 0);
    BoardState board(level, &obstacles);
    EXPECT_FALSE(board.IsSolved());
    ASSERT_TRUE(board.Place(0, {0, 0}));
    EXPECT_FALSE(board.IsSolved());
    ASSERT_TRUE(board.Place(1, {3, 0}));
    // The obstacle piece still rests: the level is solved all the same.
    EXPECT_TRUE(board.IsSolved());
    board.Remove(0);
    EXPECT_FALSE(board.IsSolved());
}

TEST(BoardStateTest, ObstaclePiecesAreNumberedAfterTheLevelsPiecesAlways) {
    struct Case {
        const char* level;
        const char* obstacles;
        std::vector<int> obstacleNumbers;
    };
    const Case cases[] = {
        // More obstacle pieces than level pieces: 1 and 2, never a shared number.
        {"1,3,2,-1,-1", "1,3,-1,2,3", {1, 2}},
        {"1,4,2,3,-1,-1", "1,4,-1,-1,2,3", {2, 3}},
        {"1,3,2,-1,-1", "1,3,-1,-1,-1", {}},
    };
    for (const Case& c : cases) {
        LevelData level(c.level, "1", 0);
        LevelData obstacles(c.obstacles, "1", 0);
        // Built twice from the same data: the numbers do not drift.
        for (int round = 0; round < 2; ++round) {
            BoardState board(level, &obstacles);
            std::vector<int> numbers;
            for (const auto& p : board.Pieces())
                if (p.obstacle) numbers.push_back(p.index);
            EXPECT_EQ(numbers, c.obstacleNumbers) << c.level << " / " << c.obstacles;
            for (std::size_t i = 0; i < board.Pieces().size(); ++i)
                EXPECT_EQ(board.Pieces()[i].index, static_cast<int>(i));
        }
    }
}

TEST(BoardStateTest, RestoreRefusesWhatNoLongerFits) {
    LevelData level(SMALL, "1", 0);
    BoardState board(level, nullptr);
    struct Case {
        const char* what;
        std::vector<std::optional<CellPos>> placed;
        std::vector<int> refused;
    };
    const Case cases[] = {
        {"both fit", {CellPos{0, 0}, CellPos{3, 0}}, {}},
        // A block now sits where piece 0 was stored.
        {"on a block", {CellPos{2, 0}, CellPos{3, 0}}, {0}},
        // Both stored on overlapping cells: the first keeps its place.
        {"on another piece", {CellPos{0, 1}, CellPos{1, 0}}, {1}},
        {"off the board", {CellPos{INT_MIN, -5}, std::nullopt}, {0}},
        {"more entries than pieces", {std::nullopt, std::nullopt, CellPos{0, 0}}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(board.Restore(c.placed, {}, false), c.refused) << c.what;
        for (int refused : c.refused) EXPECT_FALSE(board.Find(refused)->placedAt) << c.what;
    }
    // A restore replaces whatever lay on the board before.
    board.Restore({CellPos{0, 0}, std::nullopt}, {}, false);
    EXPECT_EQ(board.OccupantAt({3, 0}), std::nullopt);
    EXPECT_EQ(board.OccupantAt({1, 0}), 0);
}

TEST(BoardStateTest, SavedTurnsApplyOnlyInRotateMode) {
    LevelData level(SMALL, "1", 0);
    BoardState board(level, nullptr);
    board.Restore({}, {0, 2}, false);
    EXPECT_EQ(board.Find(1)->turns, 0);
    EXPECT_EQ(board.Find(1)->cells, board.Find(1)->solution);
    board.Restore({}, {0, 2}, true);
    EXPECT_EQ(board.Find(1)->turns, 2);
    EXPECT_NE(board.Find(1)->cells, board.Find(1)->solution);
}

TEST(BoardStateTest, RotationRoundTrips) {
    LevelData level(
        "6,7,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,"
        "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,2,2,-1,-1",
        "1", 0);
    BoardState board(level, nullptr);
    const auto first = board.Find(0)->cells;
    ASSERT_EQ(first, (std::vector<CellPos>{{4, 5}, {5, 5}}));
    // One turn: about column 4, pointing straight down.
    ASSERT_TRUE(board.Rotate(0));
    EXPECT_EQ(board.Find(0)->cells, (std::vector<CellPos>{{-1, 2}, {-1, 3}}));
    EXPECT_EQ(board.Find(0)->turns, 1);
    // Six single turns: the first orientation (not the first coordinates) and the first count.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(board.Rotate(0));
    EXPECT_EQ(board.Find(0)->turns, 0);
    EXPECT_EQ(board.Find(0)->cells, (std::vector<CellPos>{{0, -1}, {1, -1}}));
    // Turning to the current count is a full circle in one call: the cells stay.
    const auto now = board.Find(0)->cells;
    ASSERT_TRUE(board.RotateTo(0, 0));
    EXPECT_EQ(board.Find(0)->cells, now);
    ASSERT_TRUE(board.RotateTo(0, 5));
    ASSERT_TRUE(board.RotateTo(0, 3));
    EXPECT_EQ(board.Find(0)->turns, 3);
    // A piece on the board cannot turn.
    BoardState fresh(level, nullptr);
    ASSERT_TRUE(fresh.Place(0, {4, 5}));
    EXPECT_FALSE(fresh.Rotate(0));
    EXPECT_EQ(fresh.Find(0)->cells, first);
}

TEST(BoardStateTest, RevertTakesBackOnlyTheMoveThatLedHere) {
    const LevelData level(SMALL, "1", 0);
    BoardState board(level, nullptr);
    ASSERT_TRUE(board.Place(0, {0, 1}));
    ASSERT_TRUE(board.Place(1, {3, 0}));
    const struct {
        const char* what;
        BoardMove move;
        bool taken;
    } cases[] = {
        {"the piece lies elsewhere", {0, std::nullopt, CellPos{1, 1}, 0, 0}, false},
        {"another turn", {0, std::nullopt, CellPos{0, 1}, 0, 2}, false},
        {"no such piece", {7, std::nullopt, std::nullopt, 0, 0}, false},
        {"the start is taken by piece 1", {0, CellPos{3, 0}, CellPos{0, 1}, 0, 0}, false},
        {"the start is a block", {0, CellPos{2, 0}, CellPos{0, 1}, 0, 0}, false},
        {"a turn out of range", {0, std::nullopt, CellPos{0, 1}, 9, 0}, false},
        {"from cell to cell", {0, CellPos{1, 1}, CellPos{0, 1}, 0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(board.Revert(c.move), c.taken);
        EXPECT_EQ(board.Find(0)->placedAt, c.taken ? CellPos(1, 1) : CellPos(0, 1));
        EXPECT_EQ(board.OccupantAt({3, 0}), 1) << "nothing else moved";
    }
    // Home again, then a turn at home taken back.
    EXPECT_TRUE(board.Revert({0, std::nullopt, CellPos{1, 1}, 0, 0}));
    EXPECT_EQ(board.Find(0)->placedAt, std::nullopt);
    EXPECT_EQ(board.OccupantAt({1, 1}), std::nullopt);
    const auto cells = board.Find(0)->cells;
    ASSERT_TRUE(board.Rotate(0, 1));
    EXPECT_TRUE(board.Revert({0, std::nullopt, std::nullopt, 0, 1}));
    EXPECT_EQ(board.Find(0)->turns, 0);
    EXPECT_EQ(board.Find(0)->cells, cells);
}

TEST(BoardStateTest, AnUnparseableLevelIsAnEmptyBoard) {
    LevelData level("2,2,1", "1", 0);
    BoardState board(level, nullptr);
    EXPECT_EQ(board.Width(), 0);
    EXPECT_TRUE(board.Pieces().empty());
    EXPECT_TRUE(board.IsSolved());
    EXPECT_FALSE(board.CanPlace(0, {0, 0}));
}

TEST(BoardStateTest, ALargeLevelIsBuiltAndRestoredInLinearTime) {
    // 100 x 100 cells, one piece per cell.
    std::string text = "100,100";
    for (int i = 0; i < 10000; ++i) text += "," + std::to_string(i + 2);
    LevelData level(text, "1", 0);
    std::vector<std::optional<CellPos>> placed;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) placed.emplace_back(CellPos{x, y});
    const auto start = std::chrono::steady_clock::now();
    BoardState board(level, nullptr);
    EXPECT_TRUE(board.Restore(placed, {}, false).empty());
    EXPECT_TRUE(board.IsSolved());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(HoldingLayoutTest, FirstFitRowsAndRings) {
    // Ten one-cell pieces: nine fit the anchor columns 0 .. 17 of the bottom row with their rings;
    // the row above is all ring, so the tenth starts the third row from the bottom.
    std::vector<std::vector<CellPos>> pieces(10, std::vector<CellPos>{{0, 0}});
    const auto homes = HoldingLayout::LayOut(pieces, HoldingLayout::WIDTH, HoldingLayout::HEIGHT);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(homes[static_cast<std::size_t>(i)], CellPos(2 * i, 12)) << i;
    EXPECT_EQ(homes[9], CellPos(0, 10));

    HoldingLayout layout(20, 13);
    ASSERT_EQ(layout.HangFirstFit({{0, 0}, {1, 0}}, {0, 0}, 0), CellPos(0, 12));
    EXPECT_EQ(layout.CoveredBy({1, 12}), 0);
    EXPECT_FALSE(layout.IsUsable({0, 11}));  // the ring above
    EXPECT_FALSE(layout.IsUsable({2, 12}));
    EXPECT_TRUE(layout.IsUsable({0, 10}));
    EXPECT_EQ(layout.FreeMargins(), (HoldingLayout::Margins{12, 0, 18}));
    // Nothing rests in row 0 or the last two columns, and a piece too large finds no room.
    HoldingLayout tiny(3, 2);
    EXPECT_EQ(tiny.HangFirstFit({{0, 0}}, {0, 0}, 0), CellPos(0, 1));
    EXPECT_EQ(tiny.HangFirstFit({{0, 0}}, {0, 0}, 1), std::nullopt);
    EXPECT_EQ(HoldingLayout::LayOut({std::vector<CellPos>(30, CellPos{0, 0})}, 20, 1)[0], std::nullopt);
    EXPECT_EQ(HoldingLayout::HeightFor(true), 12);
    EXPECT_EQ(HoldingLayout::HeightFor(false), 13);
}

TEST(HexArithmeticTest, AxialRoundTripAndParityForNegativeColumns) {
    for (int x = -5; x <= 5; ++x)
        for (int y = -5; y <= 5; ++y)
            EXPECT_EQ(HexGeometry::FromAxial(HexGeometry::ToAxial({x, y})), CellPos(x, y));
    EXPECT_TRUE(HexGeometry::IsOdd(-1));
    EXPECT_TRUE(HexGeometry::IsOdd(-3));
    EXPECT_FALSE(HexGeometry::IsOdd(-2));
    EXPECT_TRUE(HexGeometry::IsOdd(INT_MIN + 1));
    EXPECT_EQ(HexGeometry::FloorHalf(-3), -2);
    // Extremes convert without overflow; an axial pair past 32 bits has no cell.
    EXPECT_EQ(HexGeometry::FromAxial(HexGeometry::ToAxial({INT_MIN, INT_MAX})), CellPos(INT_MIN, INT_MAX));
    EXPECT_EQ(HexGeometry::FromAxial({0, std::int64_t{INT_MAX} + 1}), std::nullopt);
    // A cell at a negative odd column is drawn half a row lower, as a positive odd one.
    const HexGeometry::Vec2 size{100, 86};
    EXPECT_FLOAT_EQ(HexGeometry::HexagonTilePosition(-1, 0, size).y, -43.0f);
    // Mapping onto a stored extreme target answers none instead of overflowing.
    EXPECT_EQ(HexGeometry::MapShapeOntoGrid({{0, 0}, {1, 0}}, {1, 0}, {INT_MIN, INT_MIN}, 8, 8),
              std::nullopt);
    EXPECT_EQ(HexGeometry::MapShapeOntoGrid({{INT_MAX, 0}}, {INT_MIN, 0}, {0, 0}, 8, 8), std::nullopt);
}

TEST(HexArithmeticTest, PixelToCellRoundsToTheCellUnderThePoint) {
    const HexGeometry::Layout layout{{100.0f, 100.0f * HexGeometry::SQRT3_OVER_2}, false};
    for (int x = -3; x <= 6; ++x)
        for (int y = -3; y <= 6; ++y) {
            const HexGeometry::Vec2 c = HexGeometry::CellPosition(layout, {x, y});
            // The centre and points well inside the hexagon, toward each of its six sides.
            EXPECT_EQ(HexGeometry::PixelToCell(layout, c), CellPos(x, y));
            for (const CellPos& n : HexGeometry::AllNeighbours({x, y})) {
                const HexGeometry::Vec2 o = HexGeometry::CellPosition(layout, n);
                const HexGeometry::Vec2 inside{c.x + (o.x - c.x) * 0.45f, c.y + (o.y - c.y) * 0.45f};
                EXPECT_EQ(HexGeometry::PixelToCell(layout, inside), CellPos(x, y)) << x << "," << y;
            }
        }
    EXPECT_EQ(HexGeometry::PixelToCell({{0.0f, 0.0f}, false}, {1, 1}), std::nullopt);
}

TEST(HexArithmeticTest, NearestCellMatchesASearchOverEveryCell) {
    // A board with holes, tiles of a squashed size (as boards fitted into a container are), and
    // points on and around the board.
    const HexGeometry::Layout layout{{90.0f, 70.0f}, false};
    auto exists = [](const CellPos& c) { return (c.x * 7 + c.y * 3) % 5 != 0; };
    const int w = 9, h = 7;
    for (float px = -400.0f; px <= 1200.0f; px += 37.0f)
        for (float py = -900.0f; py <= 300.0f; py += 29.0f) {
            std::optional<CellPos> best;
            float bestDistance = 0.0f;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (!exists({x, y})) continue;
                    const auto p = HexGeometry::CellPosition(layout, {x, y});
                    const float d = std::hypot(p.x - px, p.y - py);
                    if (!best || d < bestDistance) {
                        best = CellPos{x, y};
                        bestDistance = d;
                    }
                }
            EXPECT_EQ(HexGeometry::NearestCell(layout, {px, py}, w, h, exists), best) << px << "," << py;
        }
    EXPECT_EQ(HexGeometry::NearestCell(layout, {0, 0}, w, h, [](const CellPos&) { return false; }),
              std::nullopt);
}

}  // namespace
