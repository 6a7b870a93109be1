#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <set>
#include <thread>

#include "generator/AutoGenerationWorker.h"
#include "generator/GeneratorBaseline.h"
#include "generator/GeneratorLevelText.h"
#include "generator/GeneratorRandom.h"

namespace {

using Grid = AutoGenerationWorker::CellTypes;
using namespace std::chrono_literals;

const char* const FILL_FAILED = "Could not fill board with shapes.";

// Runs a worker on its own thread to the end, as the editor does (but waiting instead of polling).
std::shared_ptr<AutoGenerationWorker> RunWorker(int cols, int rows, std::optional<Grid> types, int pieces,
                                                int min, int max, bool randomize = true,
                                                std::uint64_t seed = 7) {
    auto worker = std::make_shared<AutoGenerationWorker>(cols, rows, std::move(types), pieces, min, max);
    worker->randomize = randomize;
    worker->random.Seed(seed);
    worker->StartWorker();
    worker->Wait();
    EXPECT_TRUE(worker->Stopped());
    return worker;
}

// Checks a finished grid: blank and block cells kept, every other cell in one of the pieces,
// every piece present, connected and (when given) within its sizes.
void ExpectSoundPartition(const Grid& grid, const std::optional<Grid>& types, int pieces, int min, int max) {
    std::vector<std::vector<std::pair<int, int>>> cells(static_cast<size_t>(pieces));
    for (int y = 0; y < static_cast<int>(grid.size()); ++y)
        for (int x = 0; x < static_cast<int>(grid[y].size()); ++x) {
            int type = types ? (*types)[y][x] : 2;
            int code = grid[y][x];
            if (type == 0 || type == 1) {
                EXPECT_EQ(code, type) << "cell " << x << "," << y;
                continue;
            }
            ASSERT_GE(code, 2) << "cell " << x << "," << y;
            ASSERT_LT(code, pieces + 2) << "cell " << x << "," << y;
            cells[static_cast<size_t>(code - 2)].push_back({x, y});
        }
    for (int k = 0; k < pieces; ++k) {
        const auto& piece = cells[static_cast<size_t>(k)];
        ASSERT_FALSE(piece.empty()) << "piece " << k;
        EXPECT_GE(static_cast<int>(piece.size()), min) << "piece " << k;
        EXPECT_LE(static_cast<int>(piece.size()), max) << "piece " << k;
        const std::set<std::pair<int, int>> members(piece.begin(), piece.end());
        std::set<std::pair<int, int>> seen{piece[0]};
        std::vector<std::pair<int, int>> queue{piece[0]};
        for (size_t i = 0; i < queue.size(); ++i)
            for (auto n : AutoGenerationWorker::HexagonNeighbourCandidates(queue[i].first, queue[i].second))
                if (members.count(n) && seen.insert(n).second) queue.push_back(n);
        EXPECT_EQ(seen.size(), piece.size()) << "piece " << k << " is not connected";
    }
}

TEST(AutoGenerationWorker, NeighbourCandidatesFollowTheColumnParity) {
    using Candidates = std::array<std::pair<int, int>, 6>;
    EXPECT_EQ(AutoGenerationWorker::HexagonNeighbourCandidates(2, 3),
              (Candidates{{{1, 2}, {2, 2}, {3, 2}, {3, 3}, {2, 4}, {1, 3}}}));
    EXPECT_EQ(AutoGenerationWorker::HexagonNeighbourCandidates(3, 3),
              (Candidates{{{2, 3}, {3, 2}, {4, 3}, {4, 4}, {3, 4}, {2, 4}}}));

    // On the board, candidates off the edge, blank and block cells drop out; the order stays.
    Grid types = {{2, 2, 2}, {0, 2, 1}};
    AutoGenerationWorker worker(3, 2, types, 1, 1, 6);
    worker.CreateData();
    std::vector<int> around =
        worker.GetValidHexagonNeighbours(1 * 3 + 1, true, -1);  // cell (1,1), odd column
    EXPECT_EQ(around, (std::vector<int>{0 * 3 + 1}));  // (0,1) blank, (2,1) block, rest off the board
    around = worker.GetValidHexagonNeighbours(0 * 3 + 1, false, -1);  // cell (1,0)
    EXPECT_EQ(around, (std::vector<int>{0, 2, 1 * 3 + 1}));
}

TEST(AutoGenerationWorker, MinimumPieceCountTakesTheFirstLargestFirstSplit) {
    AutoGenerationWorker worker(1, 1, std::nullopt, 1, 2, 4);
    EXPECT_EQ(worker.GetMinNumShapesToFill(5), 2);
    EXPECT_EQ(worker.GetMinNumShapesToFill(7), 2);
    EXPECT_EQ(worker.GetMinNumShapesToFill(1), 0);
    EXPECT_EQ(worker.GetMinNumShapesToFill(12), 3);
}

TEST(AutoGenerationWorker, OneCellBoardIsOnePiece) {
    auto worker = RunWorker(1, 1, Grid{{2}}, 1, 1, 1);
    EXPECT_EQ(worker->error, "");
    EXPECT_EQ(worker->GetGrid(), (Grid{{2}}));
}

TEST(AutoGenerationWorker, FiveByTwoRelaxesToThreeToFourAndFindsTheKnownPartition) {
    auto worker = RunWorker(5, 2, std::nullopt, 3, 5, 6, false);
    ASSERT_EQ(worker->error, "");
    EXPECT_EQ(worker->minShapeSize, 3);
    EXPECT_EQ(worker->maxShapeSize, 4);
    EXPECT_EQ(worker->GetGrid(), (Grid{{2, 2, 2, 3, 4}, {2, 3, 3, 4, 4}}));

    // Randomised runs still hand back three connected pieces of three or four cells.
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        auto randomized = RunWorker(5, 2, std::nullopt, 3, 5, 6, true, seed);
        ASSERT_EQ(randomized->error, "");
        ExpectSoundPartition(randomized->GetGrid(), std::nullopt, 3, 3, 4);
    }
}

TEST(AutoGenerationWorker, RandomizedPiecesStayConnectedAndWithinTheirSizes) {
    Grid types = {
        {0, 2, 2, 2, 2, 2, 0}, {2, 2, 2, 1, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2},
        {2, 2, 0, 2, 0, 2, 2}, {2, 2, 2, 2, 2, 2, 2}, {0, 2, 2, 2, 2, 2, 0},
    };
    std::set<Grid> different;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        auto worker = RunWorker(7, 6, types, 8, 3, 6, true, seed);
        ASSERT_EQ(worker->error, "");
        EXPECT_EQ(worker->minShapeSize, 3);
        EXPECT_EQ(worker->maxShapeSize, 6);
        ExpectSoundPartition(worker->GetGrid(), types, 8, 3, 6);
        different.insert(worker->GetGrid());
    }
    EXPECT_GT(different.size(), 6u) << "randomisation should vary the result";
    // Without randomisation the result is the same every time.
    EXPECT_EQ(RunWorker(7, 6, types, 8, 3, 6, false, 1)->GetGrid(),
              RunWorker(7, 6, types, 8, 3, 6, false, 2)->GetGrid());
}

TEST(AutoGenerationWorker, SeparateAreasRelaxToAnySize) {
    // Two areas of 3 and 2 cells cannot take pieces of 4 ... 5.
    Grid types = {{2, 2, 0, 2}, {2, 0, 0, 2}};
    for (int pieces : {2, 3, 4, 5}) {
        auto worker = RunWorker(4, 2, types, pieces, 4, 5);
        ASSERT_EQ(worker->error, "") << pieces << " pieces";
        EXPECT_EQ(worker->minShapeSize, 1);
        EXPECT_EQ(worker->maxShapeSize, INT_MAX);
        ExpectSoundPartition(worker->GetGrid(), types, pieces, 1, INT_MAX);
    }
    EXPECT_EQ(RunWorker(4, 2, types, 1, 4, 5)->error,
              std::string(FILL_FAILED) + " It cannot be filled: 1 piece is too few: pieces of at least 1 cell need "
                                         "at least 2.");
    EXPECT_EQ(RunWorker(4, 2, types, 6, 4, 5)->error,
              std::string(FILL_FAILED) + " It cannot be filled: 6 pieces are too many: pieces of at least 1 cell "
                                         "make at most 5.");
}

// Boards no piece sizes can fill are answered at once, with the reason; the search never starts.
TEST(AutoGenerationWorker, BoardsThatCannotBeFilledSayWhyAtOnce) {
    // A cell with three neighbours that do not touch each other: two pieces of two cells cannot
    // both take the middle.
    const Grid star = {{0, 2, 0}, {0, 2, 0}, {2, 0, 2}};
    struct Case {
        int cols, rows;
        std::optional<Grid> types;
        int pieces, min, max;
        const char* reason;
    };
    const Case cases[] = {
        {3, 3, star, 2, 2, 2,
         "2 pieces of at most 2 cells on 4 cells need 2 pairs of neighbouring cells, and the board has at most 1"},
        {3, 3, star, 2, 1, 2,
         "2 pieces of at most 2 cells on 4 cells need 2 pairs of neighbouring cells, and the board has at most 1"},
        {5, 1, std::nullopt, 2, 2, 2, "an area of 5 cells cannot be cut into pieces of 2 cells"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        auto worker = RunWorker(c.cols, c.rows, c.types, c.pieces, c.min, c.max);
        EXPECT_EQ(worker->error, std::string(FILL_FAILED) + " It cannot be filled: " + c.reason + ".");
    }
}

// 150 cells for 75 pieces of one or two cells: only pairs fill it. The search wanders here for
// longer than anyone waits; the matching finds the pairs.
TEST(AutoGenerationWorker, ATightBoardOfPairsIsFilledFromItsMatching) {
    const std::vector<std::string> mask = {
        "22222222", "22020202", "22220020", "20222222", "02222022", "20222220", "22222222", "22202022",
        "20202202", "22022222", "22222222", "22202222", "22222222", "22220222", "20202222", "20222022",
        "02222200", "20222222", "20220222", "22222220", "22222222", "00222222", "02222022"};
    Grid types;
    for (const auto& row : mask) {
        types.emplace_back();
        for (char c : row) types.back().push_back(c - '0');
    }
    for (const bool randomize : {false, true}) {
        auto worker = std::make_shared<AutoGenerationWorker>(8, 23, types, 75, 1, 2);
        worker->randomize = randomize;
        worker->timeLimit = 60s;  // a search that wanders again ends as a failure
        worker->Run();
        ASSERT_EQ(worker->error, "");
        ExpectSoundPartition(worker->GetGrid(), types, 75, 2, 2);
    }
    // Four cells fewer, two of them leaves of one cell: no 73 pairs, and it says so at once.
    const std::vector<std::string> leaves = {
        "22202222", "22020202", "22200020", "20222222", "02222022", "20222220", "22222222", "22202022",
        "20202202", "22022222", "22222222", "22202222", "22222222", "22220222", "20202222", "20222022",
        "02222200", "20222222", "20220202", "22222220", "22222222", "00222222", "02222002"};
    Grid cut;
    for (const auto& row : leaves) {
        cut.emplace_back();
        for (char c : row) cut.back().push_back(c - '0');
    }
    auto refused = std::make_shared<AutoGenerationWorker>(8, 23, cut, 73, 1, 2);
    refused->timeLimit = 60s;
    refused->Run();
    EXPECT_EQ(refused->error, std::string(FILL_FAILED) +
                                  " It cannot be filled: 73 pieces of at most 2 cells on 146 cells need 73 pairs of "
                                  "neighbouring cells, and the board has at most 72.");
}

TEST(AutoGenerationWorker, ImpossibleCountsFailWithTheFillMessage) {
    auto twoByOne = RunWorker(2, 1, std::nullopt, 3, 5, 6);
    EXPECT_EQ(twoByOne->error, FILL_FAILED);
    EXPECT_EQ(twoByOne->minShapeSize, 1);
    EXPECT_EQ(twoByOne->maxShapeSize, 0);
    EXPECT_EQ(RunWorker(3, 3, std::nullopt, 10, 1, 3)->error, FILL_FAILED);
}

TEST(AutoGenerationWorker, BoardWithoutCoverableCells) {
    Grid types = {{0, 1}, {1, 0}};
    auto failed = RunWorker(2, 2, types, 2, 1, 3);
    EXPECT_FALSE(failed->error.empty());
    EXPECT_NE(failed->error.find('\n'), std::string::npos) << "message, line feed, trace";

    auto empty = RunWorker(2, 2, types, 0, 1, 3);
    EXPECT_EQ(empty->error, "");
    EXPECT_EQ(empty->GetGrid(), types);
}

TEST(AutoGenerationWorker, StopDuringALongFillEndsWithTheFailureText) {
    // 25,600 one-cell pieces: a fill of a few seconds, one piece level per cell.
    auto worker = std::make_shared<AutoGenerationWorker>(160, 160, std::nullopt, 25600, 1, 1);
    std::atomic<bool> stoppedSeen{false};
    worker->OnStopped = [&] { stoppedSeen = worker->Stopped(); };
    worker->StartWorker();
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(worker->Stopped());
    worker->Stop();
    EXPECT_TRUE(worker->Stopping());
    auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!worker->Stopped() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(worker->Stopped());
    EXPECT_EQ(worker->error, FILL_FAILED);
    EXPECT_TRUE(stoppedSeen);
}

TEST(AutoGenerationWorker, ADroppedWorkerRunsOnSafely) {
    std::atomic<bool> finished{false};
    {
        auto worker = std::make_shared<AutoGenerationWorker>(9, 9, std::nullopt, 10, 3, 7);
        worker->OnStopped = [&] { finished = true; };
        worker->StartWorker();
    }  // the owner forgets it at once
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!finished && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(finished);
    std::this_thread::sleep_for(10ms);  // let its thread let go of it
}

TEST(AutoGenerationWorker, StopBeforeTheThreadStartsIsAFailure) {
    auto worker = std::make_shared<AutoGenerationWorker>(3, 3, std::nullopt, 3, 3, 3);
    worker->Stop();
    worker->StartWorker();
    worker->Wait();
    EXPECT_TRUE(worker->Stopped());
    EXPECT_EQ(worker->error, FILL_FAILED);
}

// Runs the plain reference search with a time limit; nothing when it ran out of time.
std::optional<std::pair<bool, Grid>> RunBaseline(GeneratorBaseline& baseline,
                                                 std::chrono::milliseconds limit) {
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        if (!done) baseline.Stop();
    });
    auto start = std::chrono::steady_clock::now();
    bool ok = baseline.Run();
    done = true;
    watchdog.join();
    if (std::chrono::steady_clock::now() - start >= limit) return std::nullopt;
    return std::make_pair(ok, baseline.GetGrid());
}

TEST(AutoGenerationWorker, FindsThePartitionOfThePlainSearchOnRandomBoards) {
    GeneratorRandom random(20240611);
    int compared = 0;
    int succeeded = 0;
    for (int round = 0; round < 400; ++round) {
        int cols = random.Next(1, 9);
        int rows = random.Next(1, 8);
        std::optional<Grid> types;
        if (random.Next(0, 4) != 0) {
            int holes = random.Next(0, 4);  // in tenths
            types = Grid(rows, std::vector<int>(cols, 2));
            for (auto& row : *types)
                for (int& type : row)
                    if (random.Next(0, 10) < holes) type = random.Next(0, 2);
        }
        int cells = cols * rows;
        int pieces = random.Next(0, std::max(2, cells / 3 + 2));
        int min = random.Next(0, 5);
        int max = min + random.Next(-1, 5);

        // Every other round also compares the randomised result for the same seed.
        const bool randomize = round % 2 == 1;
        auto worker = std::make_shared<AutoGenerationWorker>(cols, rows, types, pieces, min, max);
        worker->randomize = randomize;
        worker->random.Seed(static_cast<std::uint64_t>(round));
        worker->StartWorker();
        auto deadline = std::chrono::steady_clock::now() + 50ms;
        while (!worker->Stopped() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(100us);
        if (!worker->Stopped()) {  // an exhaustive dead end: not worth comparing here
            worker->Stop();
            continue;
        }
        GeneratorBaseline baseline(cols, rows, types, pieces, min, max);
        auto reference = RunBaseline(baseline, 2s);
        if (!reference) continue;
        ++compared;
        SCOPED_TRACE(testing::Message()
                     << cols << "x" << rows << " pieces " << pieces << " sizes " << min << "..." << max);
        EXPECT_EQ(worker->minShapeSize, baseline.minShapeSize);
        EXPECT_EQ(worker->maxShapeSize, baseline.maxShapeSize);
        ASSERT_EQ(worker->error.empty(), reference->first) << worker->error;
        if (reference->first) {
            ++succeeded;
            if (randomize) {
                GeneratorRandom roundRandom(static_cast<std::uint64_t>(round));
                baseline.RandomizeBoard(roundRandom);
                EXPECT_EQ(worker->GetGrid(), baseline.GetGrid());
            } else {
                EXPECT_EQ(worker->GetGrid(), reference->second);
            }
        }
    }
    EXPECT_GT(compared, 300);
    EXPECT_GT(succeeded, 100);
}

TEST(AutoGenerationWorker, FindsThePlainSearchResultOnFullSizeBoards) {
    Grid masked = {
        {0, 0, 2, 2, 2, 2, 2, 2, 2, 0, 0}, {0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0},
        {2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2}, {2, 2, 2, 0, 2, 2, 2, 2, 0, 2, 2},
        {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
        {2, 2, 0, 2, 2, 2, 2, 2, 2, 0, 2}, {2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2},
        {0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0}, {0, 0, 2, 2, 2, 2, 2, 2, 2, 0, 0},
    };
    struct Board {
        int cols, rows;
        std::optional<Grid> types;
        int pieces, min, max;
    };
    // An open area above many one-cell islands: every level of the open area carries the
    // islands along as its later regions.
    Grid islands(10, std::vector<int>(12, 2));
    for (int y = 4; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            if (y == 4 || x % 2 == 1 || y % 2 == 1) islands[static_cast<size_t>(y)][static_cast<size_t>(x)] = 0;
    const Board boards[] = {
        {9, 9, std::nullopt, 10, 3, 7}, {12, 12, std::nullopt, 15, 4, 9}, {11, 10, masked, 14, 3, 7},
        {11, 10, masked, 20, 3, 5},     {8, 8, std::nullopt, 16, 4, 4},   {12, 10, islands, 30, 1, 4},
    };
    for (const Board& b : boards) {
        for (std::uint64_t seed : {3u, 11u}) {
            SCOPED_TRACE(testing::Message()
                         << b.cols << "x" << b.rows << " pieces " << b.pieces << " seed " << seed);
            auto worker = RunWorker(b.cols, b.rows, b.types, b.pieces, b.min, b.max, true, seed);
            GeneratorBaseline baseline(b.cols, b.rows, b.types, b.pieces, b.min, b.max);
            ASSERT_TRUE(baseline.Run());
            ASSERT_EQ(worker->error, "");
            GeneratorRandom random(seed);
            baseline.RandomizeBoard(random);
            EXPECT_EQ(worker->GetGrid(), baseline.GetGrid());
            ExpectSoundPartition(worker->GetGrid(), b.types, b.pieces, worker->minShapeSize,
                                 worker->maxShapeSize);
        }
    }
}

// Boards whose search goes one piece level or one growth step per cell, far deeper than a
// thread's stack would allow one call per step.
TEST(AutoGenerationWorker, DeepSearchesOfLargeBoardsFinish) {
    struct Board {
        int cols, rows, pieces, min, max;
    };
    for (const Board& b : {Board{220, 220, 1, 1, 48400}, Board{80, 80, 6400, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << b.cols << "x" << b.rows << " pieces " << b.pieces);
        auto worker = RunWorker(b.cols, b.rows, std::nullopt, b.pieces, b.min, b.max, false);
        ASSERT_EQ(worker->error, "");
        ExpectSoundPartition(worker->GetGrid(), std::nullopt, b.pieces, b.min, b.max);
    }
}

// Forgetting tried pieces or failed states (a tiny memory bound) may cost time, never the result.
TEST(AutoGenerationWorker, BoundedMemoryFindsTheSamePartition) {
    Grid masked = {
        {0, 0, 2, 2, 2, 2, 2, 2, 2, 0, 0}, {0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0},
        {2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2}, {2, 2, 2, 0, 2, 2, 2, 2, 0, 2, 2},
        {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
    };
    struct Board {
        int cols, rows;
        std::optional<Grid> types;
        int pieces, min, max;
    };
    for (const Board& b : {Board{11, 6, masked, 12, 3, 6}, Board{11, 6, masked, 16, 3, 4},
                           Board{8, 8, std::nullopt, 16, 4, 4}}) {
        SCOPED_TRACE(testing::Message() << b.cols << "x" << b.rows << " pieces " << b.pieces);
        GeneratorBaseline baseline(b.cols, b.rows, b.types, b.pieces, b.min, b.max);
        ASSERT_TRUE(baseline.Run());
        for (size_t capacity : {size_t{0}, size_t{5}, size_t{64}}) {
            AutoGenerationWorker worker(b.cols, b.rows, b.types, b.pieces, b.min, b.max);
            worker.randomize = false;
            worker.triedShapesCapacity = capacity;
            worker.failedStatesCapacity = capacity;
            worker.Run();
            ASSERT_EQ(worker.error, "") << "capacity " << capacity;
            EXPECT_EQ(worker.GetGrid(), baseline.GetGrid()) << "capacity " << capacity;
        }
    }
}

Grid ThirtyByThirtyWithHoles(std::initializer_list<std::pair<int, int>> holes) {
    Grid types(30, std::vector<int>(30, 2));
    for (auto [x, y] : holes) types[static_cast<size_t>(y)][static_cast<size_t>(x)] = 0;
    return types;
}

std::uint64_t Fnv1a(const std::string& text) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ULL;
    return h;
}

// 896 cells for 128 pieces of at most 7: every piece has exactly 7 cells. The plain search
// wanders for minutes on this board because a pocket that no piece size fits sits behind the
// region it is working on; cut off at once, the search takes milliseconds.
TEST(AutoGenerationWorker, TightHoledBoardFinishesWithItsPartition) {
    const Grid types = ThirtyByThirtyWithHoles({{14, 15}, {15, 24}, {20, 12}, {25, 6}});
    auto worker = std::make_shared<AutoGenerationWorker>(30, 30, types, 128, 3, 7);
    worker->randomize = false;
    worker->timeLimit = 60s;  // a search that wanders again ends as a failure
    worker->Run();
    EXPECT_FALSE(worker->timedOut);
    ASSERT_EQ(worker->error, "");
    ExpectSoundPartition(worker->GetGrid(), types, 128, 7, 7);
    const std::string text = GeneratorLevelText(worker->GetGrid());
    EXPECT_EQ(text.substr(0, 40), "30,30,2,2,2,3,3,3,31,31,31,31,31,30,30,2");
    EXPECT_EQ(Fnv1a(text), 14286623003400129123ULL) << text;

    // Its first pieces are the ones the plain search lays down before it starts to wander.
    GeneratorBaseline baseline(30, 30, types, 128, 3, 7);
    auto reference = RunBaseline(baseline, 300ms);
    EXPECT_FALSE(reference.has_value()) << "the plain search should still be searching";
}

// A time limit ends a search with the fill failure, however deep it is.
TEST(AutoGenerationWorker, TimeLimitEndsTheSearchAsAFailure) {
    auto worker = std::make_shared<AutoGenerationWorker>(160, 160, std::nullopt, 25600, 1, 1);
    worker->timeLimit = 50ms;
    const auto start = std::chrono::steady_clock::now();
    worker->StartWorker();
    worker->Wait();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_EQ(worker->error, FILL_FAILED);
    EXPECT_TRUE(worker->timedOut);
}

Grid Rows(std::initializer_list<const char*> rows) {
    Grid grid;
    for (const char* row : rows) {
        std::vector<int> cells;
        for (const char* c = row; *c; ++c) cells.push_back(*c - '0');
        grid.push_back(cells);
    }
    return grid;
}

// Boards with a one-cell island, so the sizes relax to "any": the plain search then grows its
// first piece over almost the whole board and tries every smaller one before it comes to pieces
// that leave enough cells for the rest. Cutting growth off by the counts ends them at once.
TEST(AutoGenerationWorker, RelaxedSizesDoNotWanderThroughHugePieces) {
    struct Board {
        Grid types;
        int pieces;
        int min, max;
    };
    const Board boards[] = {
        {Rows({"222222", "222222", "222222", "222222", "222222", "220222", "222222", "222222", "222222",
               "222222", "222222", "002222", "200222"}),
         37, 2, 2},
        {Rows({"222020222222", "222202222222", "222222222222", "222222222022", "202222222222",
               "222222222222", "222222222220", "222222022222"}),
         88, 1, 1},
        {Rows({"2222222222222222212222212", "2022222222222222222222021", "2122221222222222222222222",
               "2222222222222222222222222", "2222222222222222222222222", "2222222222222222222222222",
               "2222222222222222222222222", "2222222222222222212222222", "2222222202222222222222222"}),
         54, 4, 4},
    };
    for (const Board& b : boards) {
        const int cols = static_cast<int>(b.types[0].size());
        const int rows = static_cast<int>(b.types.size());
        SCOPED_TRACE(testing::Message() << cols << "x" << rows << " pieces " << b.pieces);
        AutoGenerationWorker worker(cols, rows, b.types, b.pieces, b.min, b.max);
        worker.randomize = false;
        worker.timeLimit = 60s;
        worker.Run();
        EXPECT_FALSE(worker.timedOut);
        ASSERT_EQ(worker.error, "");
        EXPECT_EQ(worker.minShapeSize, 1);
        EXPECT_EQ(worker.maxShapeSize, INT_MAX);
        ExpectSoundPartition(worker.GetGrid(), b.types, b.pieces, 1, INT_MAX);
    }
}

}  // namespace
