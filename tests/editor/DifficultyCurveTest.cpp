// The shipped packs graded by the board solver: every level solvable, difficulty that rises ten
// levels at a time within a pack and from one pack to the next, and early levels that are not
// the same board again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "level/BoardSolver.h"
#include "level/LevelData.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// How far the mean of ten levels may fall below the ten before it: the figure of a single level
// is noisy, so a small dip in a mean is allowed, a step back a player would feel is not.
constexpr double MARGIN = 0.3;

struct Graded {
    int lid = 0;
    std::string level;  // the level text without its obstacle layout
    BoardSolver::Result result;
};

json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in);
}

// The level text of a row's map data: the first rows x cols + 2 values; decoys follow it.
std::string LevelPart(const std::string& mapData) {
    std::vector<std::string> values;
    std::stringstream in(mapData);
    for (std::string v; std::getline(in, v, ',');) values.push_back(v);
    if (values.size() < 2) return mapData;
    const auto length = static_cast<std::size_t>(std::stoi(values[0]) * std::stoi(values[1]) + 2);
    std::string text;
    for (std::size_t i = 0; i < std::min(length, values.size()); ++i) text += (i ? "," : "") + values[i];
    return text;
}

// Every shipped level by pack, in level order, solved once with turns in the rotate bundle.
const std::map<int, std::vector<Graded>>& Packs() {
    static const std::map<int, std::vector<Graded>> packs = [] {
        const fs::path content = fs::path(TESSARA_SOURCE_DIR) / "content";
        std::set<int> rotate;
        for (const json& pack : ReadJson(content / "tables" / "pack.json"))
            if (pack.at("bid").get<int>() == 3) rotate.insert(pack.at("pid").get<int>());
        std::map<int, std::vector<Graded>> result;
        for (const auto& entry : fs::directory_iterator(content / "levels")) {
            if (entry.path().extension() != ".json") continue;
            json doc = ReadJson(entry.path());
            if (doc.is_object() && doc.contains("loadGame")) doc = doc["loadGame"];
            for (const json& row : doc) {
                const int pid = row.at("pid").get<int>();
                Graded level{row.at("lid").get<int>(), LevelPart(row.at("map_data").get<std::string>()), {}};
                BoardSolver::Options options;
                options.allowTurns = rotate.count(pid) > 0;
                level.result =
                    BoardSolver::Solve(LevelData(level.level, std::to_string(pid), level.lid - 1), options);
                result[pid].push_back(std::move(level));
            }
        }
        for (auto& [pid, levels] : result)
            std::sort(levels.begin(), levels.end(),
                      [](const Graded& a, const Graded& b) { return a.lid < b.lid; });
        return result;
    }();
    return packs;
}

std::vector<double> CurveOf(const std::vector<Graded>& levels) {
    std::vector<double> figures;
    for (const Graded& level : levels) figures.push_back(level.result.difficulty);
    return BoardSolver::Curve(figures);
}

double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

std::string Where(int pid, int lid) {
    return "pack " + std::to_string(pid) + " level " + std::to_string(lid);
}

TEST(DifficultyCurve, EveryShippedLevelHasASolution) {
    ASSERT_EQ(Packs().size(), 12u);
    for (const auto& [pid, levels] : Packs()) {
        EXPECT_EQ(levels.size(), 60u) << "pack " << pid;
        for (const Graded& level : levels) EXPECT_GE(level.result.solutions, 1u) << Where(pid, level.lid);
    }
}

TEST(DifficultyCurve, NoPackFallsBackFromOneTenToTheNext) {
    for (const auto& [pid, levels] : Packs()) {
        SCOPED_TRACE("pack " + std::to_string(pid));
        const std::vector<double> curve = CurveOf(levels);
        ASSERT_EQ(curve.size(), 6u);
        for (std::size_t i = 1; i < curve.size(); ++i)
            EXPECT_GE(curve[i], curve[i - 1] - MARGIN) << "levels " << i * 10 + 1 << " to " << i * 10 + 10;
        EXPECT_LT(curve.front(), curve.back()) << "the first ten must be easier than the last";
    }
}

// Ordinary packs get harder from 1 to 10 and the rotate packs from 11 to 12, by their means.
TEST(DifficultyCurve, LaterPacksAreHarder) {
    std::map<int, double> mean;
    for (const auto& [pid, levels] : Packs()) mean[pid] = Mean(CurveOf(levels));
    for (int pid : {2, 3, 4, 5, 6, 7, 8, 9, 10, 12})
        EXPECT_GE(mean[pid], mean[pid - 1] - MARGIN) << "pack " << pid << " against pack " << pid - 1;
    EXPECT_GT(mean[10], mean[1] + 1.0);
}

// A new player meets a new board with each early level, not the same outline cut again.
TEST(DifficultyCurve, EarlyLevelsAreNotRepeats) {
    struct Shape {
        std::vector<std::vector<LevelData::CellType>> board;
        std::size_t pieces = 0;
        int cells = 0;
    };
    auto shapeOf = [](const Graded& graded) {
        const LevelData level(graded.level, "", graded.lid - 1);
        Shape shape{level.GridCellTypes(), level.Shapes().size(), 0};
        for (const auto& row : shape.board)
            shape.cells += static_cast<int>(std::count(row.begin(), row.end(), LevelData::CellType::Normal));
        return shape;
    };
    for (const auto& [pid, levels] : Packs()) {
        for (std::size_t i = 1; i < 10 && i < levels.size(); ++i) {
            const Shape before = shapeOf(levels[i - 1]);
            const Shape now = shapeOf(levels[i]);
            EXPECT_FALSE(now.board == before.board && now.pieces == before.pieces)
                << Where(pid, levels[i].lid) << " repeats the board and piece count of the level before";
        }
    }
    // Pack 1 opens with three pieces and grows its board with every level of the first six.
    const auto& first = Packs().at(1);
    EXPECT_EQ(shapeOf(first[0]).pieces, 3u);
    for (std::size_t i = 1; i < 6; ++i) {
        EXPECT_GT(shapeOf(first[i]).cells, shapeOf(first[i - 1]).cells) << Where(1, first[i].lid);
        EXPECT_GE(shapeOf(first[i]).pieces, shapeOf(first[i - 1]).pieces) << Where(1, first[i].lid);
    }
    EXPECT_GT(shapeOf(first[5]).pieces, shapeOf(first[0]).pieces);
}

}  // namespace
