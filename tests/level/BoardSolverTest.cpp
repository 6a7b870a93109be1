// The solver: counts on small boards worked out by hand, turns, interchangeable pieces, caps, and
// every shipped level solvable by it (each first solution replayed on the board's own rules).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "level/BoardSolver.h"
#include "level/BoardState.h"

namespace {

// Replays a solution on the rules the game plays by: every piece turned and dropped, all fit.
bool Replays(const LevelData& level, const std::vector<BoardSolver::Placement>& solution) {
    BoardState board(level, nullptr);
    for (std::size_t i = 0; i < solution.size(); ++i) {
        const int piece = static_cast<int>(i);
        if (solution[i].turns != 0 && !board.Rotate(piece, solution[i].turns)) return false;
        if (!board.Place(piece, solution[i].anchor)) return false;
    }
    return board.IsSolved();
}

TEST(BoardSolver, CountsFillingsOfSmallBoards) {
    const struct {
        const char* what;
        const char* level;
        bool turns;
        std::uint64_t solutions;
    } cases[] = {
        // Pieces of one form are interchangeable: five single cells fill a row one way.
        {"five single cells", "1,5,2,3,4,5,6", false, 1},
        // A row of four: two single cells and a domino. Odd columns sit half a row lower, so the
        // pairs (0,1) and (2,3) have one form and the pair (1,2) another, which only a turn gives.
        {"domino without turns", "1,4,2,3,4,4", false, 2},
        {"domino with turns", "1,4,2,3,4,4", true, 3},
        {"two different pieces", "2,3,2,2,3,0,3,3", false, 1},
        // Spare free cells may stay empty: one single cell on a row of three free cells.
        {"spare cells", "1,3,2,-1,-1", false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BoardSolver::Options options;
        options.allowTurns = c.turns;
        const LevelData level(c.level, "0", 0);
        const BoardSolver::Result r = BoardSolver::Solve(level, options);
        EXPECT_EQ(r.solutions, c.solutions);
        EXPECT_TRUE(r.complete);
        EXPECT_GE(r.nodes, level.Shapes().size());
        EXPECT_TRUE(Replays(level, r.first));
        EXPECT_GE(r.difficulty, 1.0);
    }
}

TEST(BoardSolver, CapsAndLevelsWithoutAnswer) {
    // A row of eight free cells with four single cells has seventy fillings.
    BoardSolver::Options few;
    few.maxSolutions = 5;
    const BoardSolver::Result capped = BoardSolver::Solve("1,8,2,3,4,5,-1,-1,-1,-1", few);
    EXPECT_EQ(capped.solutions, 5u);
    EXPECT_FALSE(capped.complete);
    BoardSolver::Options many;
    many.maxSolutions = 100;
    const BoardSolver::Result all = BoardSolver::Solve("1,8,2,3,4,5,-1,-1,-1,-1", many);
    EXPECT_EQ(all.solutions, 70u) << "four interchangeable cells on eight: one filling per choice of four";
    EXPECT_TRUE(all.complete);

    BoardSolver::Options tight;
    tight.maxNodes = 3;
    const BoardSolver::Result cut = BoardSolver::Solve("1,5,2,3,4,5,6", tight);
    EXPECT_FALSE(cut.complete);
    EXPECT_EQ(cut.solutions, 0u);

    for (const char* bad : {"", "2,2,2", "1,3,-1,-1,-1"}) {
        SCOPED_TRACE(bad);
        const BoardSolver::Result r = BoardSolver::Solve(bad, {});
        EXPECT_EQ(r.solutions, 0u);
        EXPECT_TRUE(r.first.empty());
        EXPECT_EQ(r.difficulty, 0.0);
    }
}

TEST(BoardSolver, CurveMeansTensAndFindsTheLargestFall) {
    std::vector<double> levels;
    for (int i = 0; i < 25; ++i) levels.push_back(i < 10 ? 2.0 : i < 20 ? 5.0 : 4.0);
    const auto curve = BoardSolver::Curve(levels);
    EXPECT_EQ(curve, (std::vector<double>{2.0, 5.0, 4.0}));
    EXPECT_DOUBLE_EQ(BoardSolver::LargestFall(curve), 1.0);
    EXPECT_DOUBLE_EQ(BoardSolver::LargestFall({1.0, 2.0, 3.0}), 0.0);
}

// Every shipped level has a filling the solver finds by itself, with turns in rotate packs only.
TEST(BoardSolver, EveryShippedLevelHasASolution) {
    namespace fs = std::filesystem;
    using json = nlohmann::json;
    const fs::path root(TESSARA_SOURCE_DIR);
    std::set<int> rotatePacks;
    {
        std::ifstream in(root / "content" / "tables" / "pack.json");
        for (const json& pack : json::parse(in))
            if (pack.at("bid").get<int>() == 3) rotatePacks.insert(pack.at("pid").get<int>());
    }
    // Every level file of the content, as the build packs them.
    json rows = json::array();
    for (const auto& entry : fs::directory_iterator(root / "content" / "levels")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        json doc = json::parse(in);
        if (doc.is_object() && doc.contains("loadGame")) doc = doc["loadGame"];
        for (const json& row : doc) rows.push_back(row);
    }
    ASSERT_FALSE(rows.empty());
    std::map<int, std::vector<double>> byPack;
    for (const json& row : rows) {
        const int pid = row.at("pid").get<int>();
        const int lid = row.at("lid").get<int>();
        SCOPED_TRACE("pack " + std::to_string(pid) + " level " + std::to_string(lid));
        // The map data is the level text, then (when the level has decoys) an obstacle layout.
        std::vector<std::string> values;
        std::stringstream text(row.at("map_data").get<std::string>());
        for (std::string v; std::getline(text, v, ',');) values.push_back(v);
        ASSERT_GE(values.size(), 2u);
        const std::size_t length = static_cast<std::size_t>(std::stoi(values[0]) * std::stoi(values[1]) + 2);
        ASSERT_GE(values.size(), length);
        std::string levelText;
        for (std::size_t i = 0; i < length; ++i) levelText += (i ? "," : "") + values[i];
        const LevelData level(levelText, std::to_string(pid), lid - 1);
        BoardSolver::Options options;
        options.allowTurns = rotatePacks.count(pid) > 0;
        const BoardSolver::Result r = BoardSolver::Solve(level, options);
        ASSERT_GE(r.solutions, 1u);
        EXPECT_TRUE(Replays(level, r.first));
        byPack[pid].push_back(r.difficulty);
    }
    for (const auto& [pid, levels] : byPack) {
        std::string line = "pack " + std::to_string(pid) + " difficulty by tens:";
        for (double d : BoardSolver::Curve(levels)) {
            char figure[16];
            std::snprintf(figure, sizeof figure, " %.1f", d);
            line += figure;
        }
        std::printf("%s\n", line.c_str());
    }
}

}  // namespace
