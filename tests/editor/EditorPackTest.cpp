// The editor's packs: rows split into level and obstacle texts, committing edits, the rows built
// for the file and for uploads, and the pack file in its encodings.

#include <gtest/gtest.h>

#include <fstream>

#include "EditorWorld.h"
#include "editor/EditorConfiguration.h"
#include "editor/EditorPackData.h"
#include "editor/LevelCreator.h"
#include "editor/LevelDataPorter.h"
#include "level/BoardSolver.h"
#include "server/GameDataLoader.h"
#include "shell/Utilities.h"

namespace {

const std::string FILLED = "3,3,2,2,2,3,1,3,4,4,4";

std::vector<GameTableData> Rows(int pid, const std::vector<std::string>& maps, int gid = 1) {
    return PackRows(pid, maps, gid);
}

}  // namespace

TEST(EditorPack, RowsSplitIntoLevelAndObstacleTexts) {
    const std::string obstacle = "3,3,2,2,-1,-1,1,-1,-1,-1,-1";
    EditorPack pack("1", Rows(1, {"3,3,-1,-1,-1,-1,-1,-1,-1,-1,-1", FILLED + "," + obstacle}));
    ASSERT_EQ(pack.Count(), 2u);
    // No obstacle text: after parsing it is the level's board without pieces.
    EXPECT_EQ(pack.datas[0], "3,3,-1,-1,-1,-1,-1,-1,-1,-1,-1");
    EXPECT_EQ(pack.obstacleDatas[0], "3,3,-1,-1,-1,-1,-1,-1,-1,-1,-1");
    EXPECT_EQ(pack.datas[1], FILLED);
    EXPECT_EQ(pack.obstacleDatas[1], obstacle);
    EXPECT_EQ(pack.Junk()[1]->Shapes().size(), 1u);
    // A layout without pieces is written without the comma and obstacle text.
    EXPECT_EQ(pack.MapData(0), pack.datas[0]);
    EXPECT_EQ(pack.MapData(1), FILLED + "," + obstacle);
    // Obstacle mode hands out the layouts.
    EXPECT_EQ(pack.Levels(true)[1].get(), pack.GetObstacleData(1));
}

TEST(EditorPack, ApplyChangeCommitsOnlyACompleteValidLevel) {
    struct Case {
        std::string edit;
        EditorPack::CommitResult result;
        std::string committed;
    };
    const std::vector<Case> cases{
        {"", EditorPack::CommitResult::NothingToCommit, FILLED},
        {"3,3,2,2,2,3,1,3,4,4,-1", EditorPack::CommitResult::Unfilled, FILLED},
        {"3,3,2,2,2,4,1,4,4,4,4", EditorPack::CommitResult::Invalid, FILLED},  // piece 1 missing
        {"3,3,2,2,2,2,1,3,3,3,3", EditorPack::CommitResult::Committed, "3,3,2,2,2,2,1,3,3,3,3"},
    };
    for (const auto& c : cases) {
        EditorPack pack("1", Rows(1, {FILLED}));
        LevelData* level = pack.GetLevelData(0);
        if (!c.edit.empty()) level->Temp(c.edit);
        EXPECT_EQ(pack.ApplyChange(*level), c.result) << c.edit;
        EXPECT_EQ(pack.datas[0], c.committed) << c.edit;
    }
}

TEST(EditorPack, BoardChangeIsFoundByRowAndColumnCounts) {
    struct Case {
        std::string level, obstacle;
        bool different;
    };
    auto board = [](int rows, int cols) {
        std::string t = std::to_string(rows) + "," + std::to_string(cols);
        for (int i = 0; i < rows * cols; ++i) t += ",-1";
        return t;
    };
    const std::vector<Case> cases{
        {board(5, 7), board(5, 6), true},
        {board(5, 7), board(5, 7), false},
        // Counts of two digits that share their first character.
        {board(12, 3), board(13, 3), true},
        {board(3, 12), board(3, 13), true},
    };
    for (const auto& c : cases) {
        EditorPack pack("1");
        pack.datas = {c.level};
        pack.obstacleDatas = {c.obstacle};
        pack.Parse();
        EXPECT_EQ(pack.IsDataDiffrentAt(0), c.different) << c.level.substr(0, 5) << " / " << c.obstacle.substr(0, 5);
    }
}

TEST(EditorPackData, RowsNumberPacksAndLevelsInOrder) {
    EditorPackData data = EditorPackData::FromRows(
        [] {
            auto a = Rows(4, {FILLED, FILLED, FILLED}, 181);
            auto b = Rows(9, {FILLED, FILLED}, 481);
            a.insert(a.end(), b.begin(), b.end());
            return a;
        }());
    EXPECT_EQ(data.GetPackNames(), (std::vector<std::string>{"4", "9"}));
    std::vector<std::tuple<int, int, int>> ids;
    for (const auto& r : data.GetDataArray()) ids.emplace_back(r.gid, r.pid, r.lid);
    // The pack ids stay (so a saved pack 4 reads back as pack 4), the gids run on.
    EXPECT_EQ(ids, (std::vector<std::tuple<int, int, int>>{{1, 4, 1}, {2, 4, 2}, {3, 4, 3}, {4, 9, 1}, {5, 9, 2}}));
    EXPECT_EQ(EditorPackData::FromRows(data.GetDataArray()).GetPackNames(), data.GetPackNames());
    // A pack named otherwise takes its position.
    data.AddNewPack("Draft").datas.push_back(FILLED);
    EXPECT_EQ(data.GetDataArray().back().pid, 3);
    EXPECT_EQ(data.ToJson().rfind(R"({"loadGame":[{"gid":1,"pid":4,"lid":1,"map_data":")", 0), 0u);
    // A copy replaces the pack of that id.
    data.AddNewCopy("9", *data.GetPack("4"));
    EXPECT_EQ(data.GetPack("9")->Count(), 3u);
    EXPECT_EQ(data.datas.size(), 3u);
}

TEST(EditorPackData, UploadRowsTakeTheServerIdOrItsFallback) {
    GameSpec spec;
    spec.spec_game = Rows(2, {FILLED}, 500);
    GameDataLoader::Clear();
    GameDataLoader::ParseGameSpec(spec);
    EditorPack pack("2");
    for (int i = 0; i < 7; ++i) {
        pack.datas.push_back(FILLED);
        pack.obstacleDatas.push_back("");
    }
    pack.Parse();
    auto first = EditorPackData::LevelToTableData(pack, *pack.GetLevelData(0), {});
    auto seventh = EditorPackData::LevelToTableData(pack, *pack.GetLevelData(6), {});
    ASSERT_TRUE(first && seventh);
    EXPECT_EQ(first->gid, 500);
    EXPECT_EQ(seventh->gid, 67);  // (2 - 1) * 60 + 7
    EXPECT_EQ(seventh->lid, 7);
    EXPECT_EQ(seventh->pid, 2);
    GameDataLoader::Clear();
    // A pack whose id is not a number cannot be uploaded.
    EditorPack named("Test");
    named.datas = {FILLED};
    named.Parse();
    EXPECT_FALSE(EditorPackData::LevelToTableData(named, *named.GetLevelData(0), {}));
    EXPECT_FALSE(EditorPackData::PackToTableData(named, {}));
}

TEST(EditorPackFile, WrittenAsUtf16AndReadBackInEitherEncoding) {
    TempFolder dir;
    EditorPackData data = EditorPackData::FromRows(Rows(1, {FILLED, "2,2,2,2,3,3"}));
    data.GetPack("1")->datas.push_back("1,1,2");
    data.GetPack("1")->obstacleDatas.push_back("");
    ASSERT_TRUE(data.WriteFile(dir.path));
    const auto bytes = Utilities::ReadWholeFile(EditorPackData::FilePath(dir.path));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*EditorPackData::DecodeText(*bytes), data.ToJson() + "\r\n");
    EXPECT_EQ(*bytes, EditorPackData::ToUtf16Le(data.ToJson() + "\r\n"));
    EXPECT_EQ(bytes->size(), 2 + 2 * (data.ToJson().size() + 2));

    EditorPackData read;
    ASSERT_EQ(read.ReadFile(dir.path), EditorPackData::ReadResult::Loaded);
    EXPECT_EQ(read.ToJson(), data.ToJson());

    // The same packs as UTF-8 (with or without a byte-order mark) read alike.
    for (const std::string prefix : {"", "\xEF\xBB\xBF"}) {
        std::ofstream(EditorPackData::FilePath(dir.path), std::ios::binary | std::ios::trunc) << prefix + data.ToJson();
        EditorPackData utf8;
        ASSERT_EQ(utf8.ReadFile(dir.path), EditorPackData::ReadResult::Loaded);
        EXPECT_EQ(utf8.ToJson(), data.ToJson());
    }
    // Text beyond ASCII survives the round trip.
    EXPECT_EQ(EditorPackData::DecodeText(EditorPackData::ToUtf16Le("Pack \xC3\xA9 \xF0\x9F\x8E\xB2")),
              std::string("Pack \xC3\xA9 \xF0\x9F\x8E\xB2"));
}

TEST(EditorPackFile, DamagedFilesAreSetAsideAndChangeNothing) {
    const std::vector<std::string> damaged{
        std::string("\xFF\xFE{\0", 4) + "x",          // odd length
        std::string("\xFF\xFE\x00\xD8\x41\x00", 6),   // lone surrogate
        "{\"loadGame\":[{\"gid\":1}]}",                // member missing
        "{\"loadGame\":[{\"gid\":\"1\",\"pid\":1,\"lid\":1,\"map_data\":\"\"}]}",  // wrong type
        "\xC3(",                                        // not UTF-8
        "",
    };
    for (const auto& bytes : damaged) {
        TempFolder dir;
        std::filesystem::create_directories(dir.path / "maps");
        std::ofstream(EditorPackData::FilePath(dir.path), std::ios::binary) << bytes;
        EditorPackData data = EditorPackData::FromRows(Rows(1, {FILLED}));
        const std::string before = data.ToJson();
        EXPECT_EQ(data.ReadFile(dir.path), EditorPackData::ReadResult::Damaged);
        EXPECT_EQ(data.ToJson(), before);
        EXPECT_FALSE(std::filesystem::exists(EditorPackData::FilePath(dir.path)));
        EXPECT_TRUE(std::filesystem::exists(dir.path / "maps" / "p_data.json.bad"));
    }
    TempFolder empty;
    EditorPackData none;
    EXPECT_EQ(none.ReadFile(empty.path), EditorPackData::ReadResult::Missing);
}

// The editor's count after an edit: the board's solver with the editor's caps, and its console line.
// Pieces of one form are interchangeable, so swapping them is no new way.
TEST(EditorSolutionCount, CountsTheWaysThePiecesCoverTheBoard) {
    struct Case {
        std::string level;
        std::uint64_t solutions;
        bool complete;
        std::string line;
    };
    const std::vector<Case> cases{
        {"1,2,2,3", 1, true, "Solutions: 1, difficulty 1.58"},                 // two single cells: swapping them is the same filling
        {"2,2,2,2,3,3", 1, true, "Solutions: 1, difficulty 1.58"},             // two alike rows of two: swapping them is no new way
        {FILLED, 1, true, "Solutions: 1, difficulty 2.32"},                    // the two full rows are alike; the split middle row stays
        {"2,2,2,2,-1,-1", 2, true, "Solutions: 2, difficulty 1.00"},           // a free row is left empty either way
        {"1,1,1", 0, false, "Solutions: 0"},                  // no pieces at all: an exact none on the console
        {"1,6,2,3,4,5,6,7", 1, true, "Solutions: 1, difficulty 2.81"},         // six single cells in a column: one filling
        {"1,5,2,3,4,5,6", 1, true, "Solutions: 1, difficulty 2.58"},  // as levelgen --grade grades it
    };
    for (const auto& c : cases) {
        LevelData level(c.level, "1", 0);
        const auto r = BoardSolver::Solve(level, LevelCreator::SolutionOptions());
        EXPECT_EQ(r.solutions, c.solutions) << c.level;
        EXPECT_EQ(r.complete, c.complete) << c.level;
        EXPECT_EQ(LevelCreator::SolutionLine(level), c.line) << c.level;
    }
    // Stopping at the cap: the figure is a lower bound, and the line says so.
    LevelData two("2,2,2,2,-1,-1", "1", 0);
    BoardSolver::Options capped = LevelCreator::SolutionOptions();
    capped.maxSolutions = 1;
    const auto r = BoardSolver::Solve(two, capped);
    EXPECT_EQ(r.solutions, 1u);
    EXPECT_FALSE(r.complete);
    capped = LevelCreator::SolutionOptions();
    capped.maxNodes = 1;
    EXPECT_FALSE(BoardSolver::Solve(two, capped).complete);
}

TEST(EditorConfiguration, ReadsItsFlagsAndTheEditorSetting) {
    struct Case {
        std::string text;
        std::optional<std::pair<bool, bool>> flags;
    };
    const std::vector<Case> cases{
        {R"({"IsEditMode":true,"OpenAll":true})", std::pair{true, true}},
        {R"({"OpenAll":true})", std::pair{false, true}},
        {R"({"IsEditMode":"yes"})", std::pair{false, false}},  // wrong type reads as off
        {"[1]", std::nullopt},
        {"{", std::nullopt},
    };
    for (const auto& c : cases) {
        auto parsed = EditorConfiguration::Parse(c.text);
        ASSERT_EQ(parsed.has_value(), c.flags.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(std::pair(parsed->IsEditMode, parsed->OpenAll), *c.flags) << c.text;
        }
    }
    // Without the resource, the editor setting alone turns edit mode on.
    TempFolder dir;
    engine::AppConfig config = HeadlessConfig(dir.path, std::nullopt);
    config.resourcesDir = dir.path;
    engine::App app(config);
    tables::Settings::Install(tables::Settings());
    EXPECT_FALSE(EditorConfiguration::Instance().has_value());
    EditorConfiguration::Reload();
    tables::Settings::Instance().Set("editor", "1");
    ASSERT_TRUE(EditorConfiguration::Instance().has_value());
    EXPECT_TRUE(EditorConfiguration::Instance()->IsEditMode);
    EXPECT_FALSE(EditorConfiguration::Instance()->OpenAll);
    tables::Settings::Install(tables::Settings());
}

TEST(LevelDataPorter, OldFilesLoseTheirHeaderAndBecomeOnePack) {
    LevelDataPorter porter;
    porter.levelFiles = {
        "7,1,0,3,3,2,2,2,3,1,3,4,4,4",  // header 7,1,0 then a level text
        "9,9,9,1,2, 2 ,2\r\n",         // spaces and the line break of a text file go
        "1,2,3",                        // a header alone holds no level
        "",
    };
    EXPECT_EQ(porter.ConvertAll(),
              R"({"packId":"TestPack","datas":["3,3,2,2,2,3,1,3,4,4,4","1,2,2,2"],"obstacleDatas":[]})");
    EXPECT_EQ(LevelDataPorter().ConvertAll(), R"({"packId":"TestPack","datas":[],"obstacleDatas":[]})");
}
