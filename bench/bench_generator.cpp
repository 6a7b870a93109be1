// The level generator against its plain reference on three boards (the partition alone, and
// the whole level with its randomisation), and a whole pack of 60 rising levels. Prints the
// median time per level of both and their ratio at the end.
//
// Then a sweep of tight boards (fixed seeds): up to 30 x 30, plain, holed, with blocks and
// rings, piece sizes 1 ... 9, cells equal to or one off pieces x largest size. Each board runs
// through the generator and, with a time cap, through the plain search; the sweep prints the
// generator's maximum and median beside its 1 s budget, and its ratio to the plain search.
#include <benchmark/benchmark.h>

#include "MedianReporter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <map>
#include <string>
#include <vector>

#include "generator/AutoGenerationWorker.h"
#include "generator/GeneratorBaseline.h"
#include "generator/GeneratorRandom.h"

namespace {

using Grid = std::vector<std::vector<int>>;

// One board setting shared by the four timed functions. The name becomes the tail of each
// benchmark's name and the row label in the final table. Grids are indexed row first, then column;
// types left as nullopt means no cell map is given for the board. min and max bound the piece size
// in cells.
struct Case {
    const char* name;
    int cols;
    int rows;
    std::optional<Grid> types;
    int pieces;
    int min;
    int max;
};

// Each digit becomes a cell type, with the same values MakeSweepBoard uses: 0 blank, 1 blocked, 2
// to be covered by a piece. The strings must number as many as the case's rows and be as long as
// its cols, here 10 strings of 11 digits.
Grid MaskedBoard() {
    // An 11 x 10 outline with cut corners, two holes and two blocks, mirrored left to right.
    const char* rows[] = {"00222222200", "02222222220", "22222122222", "22202222022", "22222222222",
                          "22222222222", "22022222202", "22222122222", "02222222220", "00222222200"};
    Grid grid;
    for (const char* row : rows) {
        std::vector<int> cells;
        for (const char* c = row; *c; ++c) cells.push_back(*c - '0');
        grid.push_back(cells);
    }
    return grid;
}

// Built once on first use. main walks this list twice, to register the benchmarks and to print the
// table, so both passes see the same names.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"9x9/10_pieces_3..7", 9, 9, std::nullopt, 10, 3, 7},
        {"12x12/15_pieces_4..9", 12, 12, std::nullopt, 15, 4, 9},
        {"masked_11x10/14_pieces_3..7", 11, 10, MaskedBoard(), 14, 3, 7},
    };
    return cases;
}

// Times the partition alone. The worker is built inside the loop, so its construction is part of
// the figure, as the baseline's is in BaselineSearch.
void FastSearch(benchmark::State& state, const Case& c) {
    for (auto _ : state) {
        AutoGenerationWorker worker(c.cols, c.rows, c.types, c.pieces, c.min, c.max);
        worker.randomize = false;
        worker.Run();
        if (!worker.error.empty()) state.SkipWithError(worker.error.c_str());
        benchmark::DoNotOptimize(worker.data.gridCells.data());
    }
}

void FastLevel(benchmark::State& state, const Case& c) {
    // The seed restarts at 1 on every call and rises by one per iteration, so each repetition
    // walks through the same series of seeds, and BaselineLevel uses the same series.
    std::uint64_t seed = 1;
    for (auto _ : state) {
        AutoGenerationWorker worker(c.cols, c.rows, c.types, c.pieces, c.min, c.max);
        worker.random.Seed(seed++);
        worker.Run();
        if (!worker.error.empty()) state.SkipWithError(worker.error.c_str());
        benchmark::DoNotOptimize(worker.data.gridCells.data());
    }
}

void BaselineSearch(benchmark::State& state, const Case& c) {
    for (auto _ : state) {
        GeneratorBaseline baseline(c.cols, c.rows, c.types, c.pieces, c.min, c.max);
        if (!baseline.Run()) state.SkipWithError(baseline.error.c_str());
        benchmark::DoNotOptimize(baseline.gridCells.data());
    }
}

// The plain search has no randomisation of its own in Run, so RandomizeBoard follows as a second
// step inside the timed loop. That makes the figure comparable with FastLevel.
void BaselineLevel(benchmark::State& state, const Case& c) {
    std::uint64_t seed = 1;
    for (auto _ : state) {
        GeneratorBaseline baseline(c.cols, c.rows, c.types, c.pieces, c.min, c.max);
        if (!baseline.Run()) state.SkipWithError(baseline.error.c_str());
        GeneratorRandom random(seed++);
        baseline.RandomizeBoard(random);
        benchmark::DoNotOptimize(baseline.gridCells.data());
    }
}

// Sixty levels whose boards and piece counts rise as in a pack: 5 x 4 with 3 pieces up to
// 9 x 9 with 14, randomised, one core.
void FastPack(benchmark::State& state) {
    for (auto _ : state) {
        for (int level = 0; level < 60; ++level) {
            // Integer division by 59 spreads the growth so that the last level lands exactly on
            // the end values: level 0 is 5 x 4 with 3 pieces, level 59 is 9 x 9 with 14.
            int cols = 5 + level * 4 / 59;
            int rows = 4 + level * 5 / 59;
            int pieces = 3 + level * 11 / 59;
            int cells = cols * rows;
            // The size range straddles the average piece, so the cell count always lies between
            // pieces x min and pieces x max. Level 11 has 20 cells and 5 pieces, average 4, hence
            // sizes 2 to 7; level 59 has 81 cells and 14 pieces, average 5, hence 3 to 8.
            int min = std::max(2, cells / pieces - 2);
            AutoGenerationWorker worker(cols, rows, std::nullopt, pieces, min, cells / pieces + 3);
            worker.random.Seed(static_cast<std::uint64_t>(level) + 1);
            worker.Run();
            if (!worker.error.empty()) state.SkipWithError(worker.error.c_str());
        }
    }
}

// A generated board with its limits. Unlike Case it always carries a full type grid; family is
// used for choosing the layout and for the printed report.
struct SweepBoard {
    std::string family;
    int cols = 0;
    int rows = 0;
    Grid types;
    int pieces = 0;
    int min = 0;
    int max = 0;
};

// Counts the cells a piece must cover. Blank (0) and blocked (1) cells do not count.
int Coverable(const Grid& types) {
    int n = 0;
    for (const auto& row : types)
        for (int t : row) n += t == 2 ? 1 : 0;
    return n;
}

// Board `index` of the sweep; the same index always gives the same board.
SweepBoard MakeSweepBoard(int index) {
    // The generator is seeded from the index alone, and every later draw depends on the ones
    // before it. Adding, removing or moving a draw changes the boards behind the numbers, so
    // reports from before and after such a change no longer compare.
    GeneratorRandom random(static_cast<std::uint64_t>(index) * 7919 + 17);
    static const char* const families[] = {"plain", "holed", "blocks", "ring"};
    SweepBoard b;
    b.family = families[index % 4];
    // The upper bound of Next is exclusive, so sides run from 6 to 30.
    b.cols = random.Next(6, 31);
    b.rows = random.Next(6, 31);
    b.types.assign(static_cast<size_t>(b.rows), std::vector<int>(static_cast<size_t>(b.cols), 2));
    auto set = [&](int x, int y, int type) { b.types[static_cast<size_t>(y)][static_cast<size_t>(x)] = type; };
    if (b.family == "holed" || b.family == "blocks") {
        // One to eight draws. Two may hit the same cell, so the board can end up with fewer
        // changed cells than count.
        const int count = random.Next(1, 9);
        for (int k = 0; k < count; ++k)
            set(random.Next(0, b.cols), random.Next(0, b.rows), b.family == "holed" ? 0 : 1);
    } else if (b.family == "ring") {
        const int inner = random.Next(0, 2);  // the middle blank or blocked
        // Leaves a border one third of the side thick, rounded down: with 10 rows, rows 3 to 6 are
        // filled and three stay free above and below.
        for (int y = b.rows / 3; y < b.rows - b.rows / 3; ++y)
            for (int x = b.cols / 3; x < b.cols - b.cols / 3; ++x) set(x, y, inner);
    }
    b.max = random.Next(1, 10);
    // min may equal max. Together with an offset of -1 that leaves one cell too few for the given
    // number of pieces of that single size.
    b.min = random.Next(1, b.max + 1);
    // Cells equal to pieces x max, or one more, or one fewer: take cells away until it is so.
    const int offset = random.Next(-1, 2);
    int cells = Coverable(b.types);
    // Dividing rounds down, so the target pieces x max + offset is never above the present count
    // and cells only have to be removed, at most max - 1 of them. With 100 cells, max 7 and offset
    // 1, pieces is 99 / 7 = 14 and the target 99, so one cell goes. That target is one more than
    // 14 pieces of 7 can hold.
    b.pieces = std::max(1, (cells - offset) / b.max);
    while (cells > b.pieces * b.max + offset && cells > 1) {
        int x = random.Next(0, b.cols);
        int y = random.Next(0, b.rows);
        // A draw that hits a blank or blocked cell is thrown away without lowering cells, so the
        // counter stays equal to Coverable(b.types). Removed cells turn blank in all families, so
        // a plain board can have gaps too.
        if (b.types[static_cast<size_t>(y)][static_cast<size_t>(x)] != 2) continue;
        set(x, y, 0);
        --cells;
    }
    return b;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs boards first to first + boards - 1 one after another, the generator first and then the
// plain search on the same board, and prints a summary. baselineCap is in seconds.
void Sweep(int first, int boards, double baselineCap) {
    constexpr double BUDGET = 1.0;
    std::vector<double> ours;
    std::vector<double> ratios;  // plain / ours on boards the plain search finished in its cap
    std::vector<double> cappedRatios;  // at least cap / ours on the others
    int filled = 0;
    int plainCapped = 0;
    int plainFinished = 0;
    int agreements = 0;
    double worst = 0;
    std::string worstBoard;
    for (int i = first; i < first + boards; ++i) {
        const SweepBoard b = MakeSweepBoard(i);
        AutoGenerationWorker worker(b.cols, b.rows, b.types, b.pieces, b.min, b.max);
        // Without randomisation the worker's grid can be compared cell by cell with the plain
        // search's partition further down.
        worker.randomize = false;
        worker.timeLimit = std::chrono::seconds(10);  // far past the budget: a report, not a cut
        auto start = std::chrono::steady_clock::now();
        worker.Run();
        const double t = Seconds(std::chrono::steady_clock::now() - start);
        ours.push_back(t);
        if (worker.error.empty()) ++filled;
        if (t > BUDGET)
            std::printf("over budget: board %d (%s %dx%d, %d pieces %d..%d): %.3f s, %s\n", i, b.family.c_str(),
                        b.cols, b.rows, b.pieces, b.min, b.max, t, worker.error.empty() ? "filled" : "not filled");
        if (t > worst) {
            worst = t;
            worstBoard = b.family + " " + std::to_string(b.cols) + "x" + std::to_string(b.rows) + ", " +
                         std::to_string(b.pieces) + " pieces " + std::to_string(b.min) + ".." +
                         std::to_string(b.max) + ", " + std::to_string(Coverable(b.types)) + " cells";
        }

        GeneratorBaseline baseline(b.cols, b.rows, b.types, b.pieces, b.min, b.max);
        // Written by this thread and read by the watchdog, hence atomic.
        std::atomic<bool> done{false};
        // The lambda holds references to baseline, done and the cap, so the thread must be joined
        // before this pass of the loop ends. The join therefore stands ahead of the continue
        // below.
        std::thread watchdog([&] {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(baselineCap);
            while (!done && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (!done) baseline.Stop();
        });
        start = std::chrono::steady_clock::now();
        const bool plainOk = baseline.Run();
        // Taken before done is set and the watchdog joined; otherwise the watchdog's last sleep of
        // about 200 microseconds would count as search time.
        const double plain = Seconds(std::chrono::steady_clock::now() - start);
        done = true;
        watchdog.join();
        // The time alone decides here, and plainOk is ignored. The true ratio is unknown for such
        // a board, so the cap gives a lower bound: a cap of 0.05 s against 0.002 s counts as at
        // least 25x. The floor of 1e-7 s keeps the division finite when the clock shows no time
        // passed.
        if (plain >= baselineCap) {
            ++plainCapped;
            cappedRatios.push_back(baselineCap / std::max(t, 1e-7));
            continue;
        }
        ++plainFinished;
        // Agreement means that both failed, or that both succeeded with identical grids. Two
        // different valid partitions do not count as agreement.
        if (plainOk == worker.error.empty() && (!plainOk || baseline.GetGrid() == worker.GetGrid())) ++agreements;
        ratios.push_back(plain / std::max(t, 1e-7));
    }
    // Takes a copy, so sorting leaves the caller's order alone. An even count yields the upper of
    // the two middle values (3 for 1, 2, 3, 4), and an empty list yields 0, which is what the last
    // line prints if no board was capped.
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::vector<double> sorted = ours;
    std::sort(sorted.begin(), sorted.end());
    // For 500 boards this is index 495, the fifth slowest. An empty sweep gives 0.
    const double p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    const long over = std::count_if(ours.begin(), ours.end(), [&](double t) { return t > BUDGET; });
    std::printf("\nsweep of %d tight boards from board %d (up to 30x30; plain, holed, blocks, ring; sizes 1..9)\n", boards, first);
    std::printf("  generator: max %.3f ms, median %.3f ms, p99 %.3f ms; budget %.0f ms per board, %ld over\n",
                worst * 1e3, median(ours) * 1e3, p99 * 1e3, BUDGET * 1e3, over);
    std::printf("  slowest: %s\n", worstBoard.c_str());
    std::printf("  filled %d, could not fill %d\n", filled, boards - filled);
    std::printf("  plain search (capped at %.0f ms): finished %d, still searching at the cap %d\n",
                baselineCap * 1e3, plainFinished, plainCapped);
    std::printf("  where it finished: same result %d of %d; plain / generator median %.1fx\n", agreements,
                plainFinished, median(ratios));
    std::printf("  where it did not: plain / generator median at least %.0fx (the cap over the generator's time)\n",
                median(cappedRatios));
}

}  // namespace

int main(int argc, char** argv) {
    for (const Case& c : Cases()) {
        const std::string name = c.name;
        // The prefixes used in these registrations are looked up again after the run by get below,
        // so a renamed prefix must change in both places.
        benchmark::RegisterBenchmark(("fast_search/" + name).c_str(), FastSearch, c)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5);
        benchmark::RegisterBenchmark(("fast_level/" + name).c_str(), FastLevel, c)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5);
        benchmark::RegisterBenchmark(("baseline_search/" + name).c_str(), BaselineSearch, c)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5);
        benchmark::RegisterBenchmark(("baseline_level/" + name).c_str(), BaselineLevel, c)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5);
    }
    benchmark::RegisterBenchmark("fast_pack_of_60", FastPack)->Unit(benchmark::kMillisecond)->Repetitions(3);

    // --sweep N (default 500), --sweep-first K (the first board's number, 0) and --sweep-cap
    // SECONDS (the plain search's cap per board, 0.05) are read here; everything else goes to
    // the benchmark library.
    int sweepBoards = 500;
    int sweepFirst = 0;
    double sweepCap = 0.05;
    // Holds pointers to the original argument strings, with the program name first as the library
    // expects. argv points into this vector later, so it must live until Initialize has read it.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A sweep flag given last without a value fails this test and is passed on to the library.
        // Text that is not a number reads as 0, which turns the sweep off.
        if (arg == "--sweep" && i + 1 < argc) {
            sweepBoards = std::atoi(argv[++i]);
        } else if (arg == "--sweep-first" && i + 1 < argc) {
            // Negative numbers are raised to 0, because index % 4 picks the family and a negative
            // remainder would read outside the array.
            sweepFirst = std::max(0, std::atoi(argv[++i]));
        } else if (arg == "--sweep-cap" && i + 1 < argc) {
            sweepCap = std::atof(argv[++i]);
        } else {
            rest.push_back(argv[i]);
        }
    }
    argc = static_cast<int>(rest.size());
    argv = rest.data();
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nmedian per level; search = the partition alone, level = partition and randomisation\n");
    std::printf("%-30s %12s %12s %8s %12s %12s %8s\n", "board", "search", "baseline", "ratio", "level",
                "baseline", "ratio");
    for (const Case& c : Cases()) {
        const std::string name = c.name;
        // A benchmark that did not run, for instance because a filter left it out, reads as 0, and
        // the ratios below then print 0.0 instead of dividing by zero.
        auto get = [&](const std::string& kind) {
            auto it = reporter.medians.find(kind + "/" + name);
            return it == reporter.medians.end() ? 0.0 : it->second;
        };
        double fast = get("fast_search");
        double level = get("fast_level");
        double baseline = get("baseline_search");
        double baselineLevel = get("baseline_level");
        std::printf("%-30s %9.3f ms %9.3f ms %7.1fx %9.3f ms %9.3f ms %7.1fx\n", c.name, fast, baseline,
                    fast > 0 ? baseline / fast : 0.0, level, baselineLevel,
                    level > 0 ? baselineLevel / level : 0.0);
    }
    if (auto it = reporter.medians.find("fast_pack_of_60"); it != reporter.medians.end())
        std::printf("%-30s %14.3f ms for 60 randomised levels\n", "pack of 60", it->second);
    // The sweep runs outside the benchmark library, so a benchmark filter does not stop it;
    // --sweep 0 does.
    if (sweepBoards > 0) Sweep(sweepFirst, sweepBoards, sweepCap);
    return 0;
}
