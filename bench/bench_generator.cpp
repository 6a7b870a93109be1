// The level generator against its plain reference on three boards (the partition alone, and
// the whole level with its randomisation), and a whole pack of 60 rising levels. Prints the
// median time per level of both and their ratio at the end.
#include <benchmark/benchmark.h>

#include "MedianReporter.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "GeneratorBaseline.h"
#include "editor/AutoGenerationWorker.h"
#include "editor/GeneratorRandom.h"

namespace {

using Grid = std::vector<std::vector<int>>;

struct Case {
    const char* name;
    int cols;
    int rows;
    std::optional<Grid> types;
    int pieces;
    int min;
    int max;
};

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

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"9x9/10_pieces_3..7", 9, 9, std::nullopt, 10, 3, 7},
        {"12x12/15_pieces_4..9", 12, 12, std::nullopt, 15, 4, 9},
        {"masked_11x10/14_pieces_3..7", 11, 10, MaskedBoard(), 14, 3, 7},
    };
    return cases;
}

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
            int cols = 5 + level * 4 / 59;
            int rows = 4 + level * 5 / 59;
            int pieces = 3 + level * 11 / 59;
            int cells = cols * rows;
            int min = std::max(2, cells / pieces - 2);
            AutoGenerationWorker worker(cols, rows, std::nullopt, pieces, min, cells / pieces + 3);
            worker.random.Seed(static_cast<std::uint64_t>(level) + 1);
            worker.Run();
            if (!worker.error.empty()) state.SkipWithError(worker.error.c_str());
        }
    }
}

// Collects the medians while the console shows everything as usual.

}  // namespace

int main(int argc, char** argv) {
    for (const Case& c : Cases()) {
        const std::string name = c.name;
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

    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nmedian per level; search = the partition alone, level = partition and randomisation\n");
    std::printf("%-30s %12s %12s %8s %12s %12s %8s\n", "board", "search", "baseline", "ratio", "level",
                "baseline", "ratio");
    for (const Case& c : Cases()) {
        const std::string name = c.name;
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
    return 0;
}
