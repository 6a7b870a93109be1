#include "PackBuilder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "BoardShapes.h"
#include "ShippedLevels.h"
#include "generator/AutoGenerationWorker.h"
#include "generator/GeneratorLevelText.h"
#include "level/HoldingLayout.h"

namespace {

using json = nlohmann::json;

// Candidates tried for one level before the whole build is given up.
constexpr int MAX_ATTEMPTS = 400;

// One stretch of a pack's levels with the same kind of boards; counts rise linearly from the
// first to the last level of the stretch.
struct Stage {
    // The stretch begins one level after the until of the stage before it, or at level 1.
    int until = 0;  // last level number (1-based) of the stretch
    std::vector<std::string> boards;
    int piecesFrom = 3;
    int piecesTo = 3;
    int minSize = 2;
    int maxSize = 5;
    // Counted from the start of the stretch and not from level 1 of the pack.
    int obstacleEvery = 0;  // every n-th level of the stretch has obstacle pieces; 0 never
    int obstaclesFrom = 0;
    int obstaclesTo = 0;
};

struct PackRecipe {
    int pid = 0;
    std::uint64_t seed = 0;
    bool rotate = false;
    std::vector<Stage> stages;
};

struct Recipe {
    int levelsPerPack = 60;
    std::vector<PackRecipe> packs;
};

// A single number stands for a range that does not change: 5 gives {5, 5}, and [4, 8] gives {4,
// 8}.
std::pair<int, int> ReadRange(const json& value, const char* what) {
    if (value.is_number_integer()) return {value.get<int>(), value.get<int>()};
    if (value.is_array() && value.size() == 2 && value[0].is_number_integer() && value[1].is_number_integer())
        return {value[0].get<int>(), value[1].get<int>()};
    throw std::runtime_error(std::string(what) + " must be a number or [from, to]");
}

// Keys read with at() are required and throw when missing; those read with value() have defaults.
// The caller turns what is thrown here into its message.
Recipe ReadRecipe(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file);
    json doc = json::parse(in);
    Recipe recipe;
    recipe.levelsPerPack = doc.value("levels_per_pack", 60);
    for (const json& p : doc.at("packs")) {
        PackRecipe pack;
        pack.pid = p.at("pid").get<int>();
        pack.seed = p.at("seed").get<std::uint64_t>();
        pack.rotate = p.value("rotate", false);
        for (const json& s : p.at("stages")) {
            Stage stage;
            stage.until = s.at("until").get<int>();
            stage.boards = s.at("boards").get<std::vector<std::string>>();
            std::tie(stage.piecesFrom, stage.piecesTo) = ReadRange(s.at("pieces"), "pieces");
            std::tie(stage.minSize, stage.maxSize) = ReadRange(s.at("sizes"), "sizes");
            if (s.contains("obstacles")) {
                const json& o = s["obstacles"];
                stage.obstacleEvery = o.at("every").get<int>();
                std::tie(stage.obstaclesFrom, stage.obstaclesTo) = ReadRange(o.at("count"), "obstacle count");
            }
            if (stage.boards.empty()) throw std::runtime_error("a stage needs at least one board");
            pack.stages.push_back(stage);
        }
        // BuildPacks moves through the stages without checking for the end of the list. It relies
        // on the last stage reaching the last level.
        if (pack.stages.empty() || pack.stages.back().until < recipe.levelsPerPack)
            throw std::runtime_error("the stages of pack " + std::to_string(pack.pid) +
                                     " must reach the last level");
        recipe.packs.push_back(pack);
    }
    return recipe;
}

// Folds two numbers into one seed. The arguments are not interchangeable, since only a is
// multiplied first. Unsigned overflow wraps by definition, so the result is the same on every
// machine; changing a constant or a shift changes every generated level.
std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
    std::uint64_t x = a * 0x9e3779b97f4a7c15ULL + b + 0x632be59bd9b4e019ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// step runs from 0 to steps - 1, so the first level gets from and the last gets to. From 3 to 6
// over 10 levels, step 4 gives 4.33, rounded to 4, and step 5 gives 4.67, rounded to 5. A stretch
// of one level returns from, which also avoids dividing by zero.
int Lerp(int from, int to, int step, int steps) {
    if (steps <= 1) return from;
    double t = static_cast<double>(step) / (steps - 1);
    return static_cast<int>(std::lround(from + (to - from) * t));
}

// Runs the generator to the end on this thread.
std::optional<BoardTypes> Generate(const BoardTypes& board, int pieces, int min, int max, std::uint64_t seed,
                                   int* usedMin = nullptr, int* usedMax = nullptr) {
    int rows = static_cast<int>(board.size());
    int cols = static_cast<int>(board[0].size());
    AutoGenerationWorker worker(cols, rows, board, pieces, min, max);
    worker.random.Seed(seed);
    // A search that runs away is stopped and fails the whole build: skipping it instead would
    // make the content depend on the speed of the machine.
    worker.timeLimit = std::chrono::seconds(30);
    worker.Run();
    if (worker.timedOut) throw std::runtime_error("the search ran for more than 30 s; change the recipe");
    if (!worker.error.empty()) return std::nullopt;
    if (usedMin) *usedMin = worker.minShapeSize;
    if (usedMax) *usedMax = worker.maxShapeSize;
    return worker.GetGrid();
}

struct BuiltLevel {
    BoardTypes grid;
    std::string level;
    std::string obstacles;  // empty when the level has none
    bool redrawn = false;   // an earlier attempt gave a level that repeats one built before
};

std::optional<BuiltLevel> BuildLevel(const PackRecipe& pack, int lid, const ShippedLevels& shipped) {
    // The stage of the level and the number of its first level.
    size_t stageIndex = 0;
    while (pack.stages[stageIndex].until < lid) ++stageIndex;
    const Stage& stage = pack.stages[stageIndex];
    const int stageStart = stageIndex == 0 ? 1 : pack.stages[stageIndex - 1].until + 1;

    bool redrawn = false;
    const int step = lid - stageStart;
    const int steps = stage.until - stageStart + 1;
    const int pieces = Lerp(stage.piecesFrom, stage.piecesTo, step, steps);
    int obstacles = 0;
    if (stage.obstacleEvery > 0 && (step + 1) % stage.obstacleEvery == 0)
        obstacles = Lerp(stage.obstaclesFrom, stage.obstaclesTo, step, steps);

    for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
        GeneratorRandom random(
            Mix(Mix(pack.seed, static_cast<std::uint64_t>(lid)), static_cast<std::uint64_t>(attempt)));
        const std::string& spec =
            stage.boards[static_cast<size_t>(random.Next(0, static_cast<int>(stage.boards.size())))];
        BoardTypes board = MakeBoard(spec, random);
        if (board.empty())
            throw std::runtime_error("pack " + std::to_string(pack.pid) + ": unknown board " + spec);
        const int cells = CoverableCells(board);
        // Boards that cannot take the pieces at their sizes are passed over rather than relaxed.
        if (cells < pieces * stage.minSize || cells > pieces * stage.maxSize) continue;

        int usedMin = 0;
        int usedMax = 0;
        auto grid = Generate(board, pieces, stage.minSize, stage.maxSize, random.NextUInt() | 1ULL << 40,
                             &usedMin, &usedMax);
        if (!grid || usedMin != stage.minSize || usedMax != stage.maxSize) continue;
        BuiltLevel built{*grid, GeneratorLevelText(*grid), "", false};

        std::vector<std::vector<CellPos>> obstaclePieces;
        if (obstacles > 0) {
            // Decoys come from another cut of the same board, so they look like real pieces.
            auto other =
                Generate(board, pieces, stage.minSize, stage.maxSize, random.NextUInt() | 2ULL << 40);
            if (!other) continue;
            BoardTypes kept = GeneratorKeepPieces(*other, obstacles);
            built.obstacles = GeneratorLevelText(kept);
            obstaclePieces = GeneratorPiecesOfGrid(kept);
            // A decoy identical to a real piece would make the puzzle ambiguous for no gain.
            auto real = GeneratorPiecesOfGrid(*grid);
            bool copies = std::any_of(obstaclePieces.begin(), obstaclePieces.end(), [&](const auto& piece) {
                return std::find(real.begin(), real.end(), piece) != real.end();
            });
            if (copies) continue;
        }
        if (!HoldingLayout::AllPiecesFit(GeneratorPiecesOfGrid(*grid), obstaclePieces, lid - 1, pack.rotate))
            continue;
        // Checked last, so that `redrawn` tells a level that had to change from one that did not.
        if (shipped.Repeats(*grid)) {
            redrawn = true;
            continue;
        }
        built.redrawn = redrawn;
        return built;
    }
    return std::nullopt;
}

// The level `lid` of a pack, drawn again (next attempt) while it repeats a level built before.
// Every level that does not repeat one keeps the level it has always had, so players' progress
// stays on the same boards: a level that has to change takes, where it can, a board that does
// not make the next level change as well.
std::optional<BuiltLevel> BuildPackLevel(const PackRecipe& pack, int lid, int levelsPerPack,
                                         const ShippedLevels& shipped) {
    auto built = BuildLevel(pack, lid, shipped);
    if (!built || !built->redrawn || lid == levelsPerPack) return built;
    auto next = BuildLevel(pack, lid + 1, shipped.WithoutPrevious());
    if (!next) return built;
    ShippedLevels avoiding = shipped;
    avoiding.AvoidLookOf(next->grid);
    auto clear = BuildLevel(pack, lid, avoiding);
    return clear ? clear : built;
}

}  // namespace

bool BuildPacks(const std::string& recipeFile, const std::string& outFile, std::string& message) {
    try {
        auto started = std::chrono::steady_clock::now();
        Recipe recipe = ReadRecipe(recipeFile);
        std::ostringstream out;
        out << "[\n";
        bool first = true;
        int levels = 0;
        std::ostringstream timings;
        ShippedLevels shipped;
        for (const PackRecipe& pack : recipe.packs) {
            auto packStarted = std::chrono::steady_clock::now();
            shipped.StartPack();
            for (int lid = 1; lid <= recipe.levelsPerPack; ++lid) {
                auto built = BuildPackLevel(pack, lid, recipe.levelsPerPack, shipped);
                if (!built) {
                    message = "pack " + std::to_string(pack.pid) + " level " + std::to_string(lid) +
                              ": no level found that fits the recipe";
                    return false;
                }
                shipped.Add(built->grid);
                std::string mapData = built->level;
                if (!built->obstacles.empty()) mapData += "," + built->obstacles;
                const int gid = (pack.pid - 1) * recipe.levelsPerPack + lid;
                out << (first ? "" : ",\n") << "  {\"gid\": " << gid << ", \"pid\": " << pack.pid
                    << ", \"lid\": " << lid << ", \"map_data\": " << json(mapData).dump() << "}";
                first = false;
                ++levels;
            }
            double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - packStarted).count();
            timings << " pack " << pack.pid << " " << std::lround(seconds * 1000) << " ms;";
        }
        out << "\n]\n";
        std::ofstream file(outFile, std::ios::binary | std::ios::trunc);
        if (!file) {
            message = "cannot write " + outFile;
            return false;
        }
        file << out.str();
        if (!file.flush()) {
            message = "cannot write " + outFile;
            return false;
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        message = "levelgen: " + std::to_string(levels) + " levels in " +
                  std::to_string(recipe.packs.size()) + " packs, " +
                  std::to_string(std::lround(seconds * 1000)) + " ms;" + timings.str();
        return true;
    } catch (const std::exception& failure) {
        message = failure.what();
        return false;
    }
}
