// Checks every shipped level: well formed, fully covered, connected pieces, room for every piece
// and decoy in the holding area, no level twice and none that looks like the one before it, and
// difficulty that rises; and the shipped file is what the recipes build.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "TempFolder.h"
#include "level/HexGeometry.h"
#include "level/HoldingLayout.h"
#include "level/LevelData.h"

namespace {

namespace fs = std::filesystem;
using Cells = std::vector<CellPos>;
using json = nlohmann::json;

// The packs check derives gid from this and expects lids 1 to 60. The difficulty test sizes its
// lists with it but writes 50 and 60 as plain numbers, so change them together.
constexpr int LEVELS_PER_PACK = 60;

// One level of the table. The tests index by lid - 1, because lid counts from 1.
struct Row {
    int gid = 0;
    int pid = 0;
    int lid = 0;
    std::string level;
    std::string obstacles;  // empty when the level has none
};

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file that is missing or malformed makes parse throw, which fails the calling test instead of
// handing back an empty document.
json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in);
}

// Empty text gives an empty list, but an empty or non-numeric part between commas makes stoi
// throw.
std::vector<int> Values(const std::string& text) {
    std::vector<int> values;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) values.push_back(std::stoi(part));
    return values;
}

// Reverses Values for a range. The comma goes in front of a number only once text is filled, so
// there is none at either end, and an empty range gives an empty string.
std::string Join(std::vector<int>::const_iterator from, std::vector<int>::const_iterator to) {
    std::string text;
    for (auto it = from; it != to; ++it) text += (text.empty() ? "" : ",") + std::to_string(*it);
    return text;
}

// The rows of one level file, the map data split into the level and its obstacle text the way
// the game reads it.
std::vector<Row> RowsOf(const fs::path& file) {
    std::vector<Row> rows;
    json doc = ReadJson(file);
    if (doc.is_object() && doc.contains("loadGame")) doc = doc["loadGame"];
    for (const json& element : doc) {
        Row row{element.at("gid").get<int>(), element.at("pid").get<int>(), element.at("lid").get<int>(), "",
                ""};
        std::vector<int> values = Values(element.at("map_data").get<std::string>());
        size_t length = values.size() >= 2 ? static_cast<size_t>(values[0] * values[1] + 2) : 0;
        if (values.size() > length) {
            row.level = Join(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(length));
            row.obstacles = Join(values.begin() + static_cast<std::ptrdiff_t>(length), values.end());
        } else {
            row.level = Join(values.begin(), values.end());
        }
        rows.push_back(row);
    }
    return rows;
}

// The game table as shipped: every row of every level file.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = [] {
        std::vector<Row> result;
        for (const auto& entry :
             fs::directory_iterator(fs::path(TESSARA_SOURCE_DIR) / "content" / "levels")) {
            if (entry.path().extension() != ".json") continue;
            std::vector<Row> file = RowsOf(entry.path());
            result.insert(result.end(), file.begin(), file.end());
        }
        return result;
    }();
    return rows;
}

// Packs of the rotate-mode bundle (bundle 3) in the shipped pack table.
std::set<int> RotatePacks() {
    std::set<int> packs;
    for (const json& pack : ReadJson(fs::path(TESSARA_SOURCE_DIR) / "content" / "tables" / "pack.json"))
        if (pack.at("bid").get<int>() == 3) packs.insert(pack.at("pid").get<int>());
    return packs;
}

std::vector<Cells> PiecesOf(const LevelData& level) {
    // Pieces are stored by their index, not by their order in Shapes(), so the indices must run
    // from 0 to the count minus one without repeats. The cells are copied, which lets callers pass
    // a temporary LevelData.
    std::vector<Cells> pieces(level.Shapes().size());
    for (const LevelData::Shape& shape : level.Shapes())
        pieces[static_cast<size_t>(shape.index)] = shape.originCellPositions;
    return pieces;
}

// Floods from the first cell through its neighbours and compares the number reached with the
// number of distinct cells. The list must not be empty.
bool Connected(const std::vector<CellPos>& cells) {
    std::set<std::pair<int, int>> all;
    for (const CellPos& c : cells) all.insert({c.x, c.y});
    std::set<std::pair<int, int>> seen{{cells[0].x, cells[0].y}};
    std::vector<CellPos> queue{cells[0]};
    // The queue grows while it is walked, so it is indexed; a push_back may reallocate and would
    // invalidate iterators.
    for (size_t i = 0; i < queue.size(); ++i)
        for (const CellPos& n : HexGeometry::AllNeighbours(queue[i]))
            if (all.count({n.x, n.y}) && seen.insert({n.x, n.y}).second) queue.push_back(n);
    return seen.size() == all.size();
}

std::string Where(const Row& row) {
    return "pack " + std::to_string(row.pid) + " level " + std::to_string(row.lid);
}

TEST(Content, PacksAreCompleteAndNumberedAsTheGameExpects) {
    std::map<int, std::set<int>> lids;
    std::set<int> gids;
    for (const Row& row : Rows()) {
        // Numbers run on from pack to pack: pack 1 ends at 60, and pack 3 level 5 is 2 * 60 + 5 =
        // 125.
        EXPECT_EQ(row.gid, (row.pid - 1) * LEVELS_PER_PACK + row.lid) << Where(row);
        EXPECT_TRUE(gids.insert(row.gid).second) << "gid " << row.gid << " twice";
        lids[row.pid].insert(row.lid);
    }
    ASSERT_GE(lids.size(), 8u);
    for (int pid = 1; pid <= 12; ++pid) {
        ASSERT_EQ(lids[pid].size(), static_cast<size_t>(LEVELS_PER_PACK)) << "pack " << pid;
        // Sixty distinct numbers with lowest 1 and highest 60 leave no gap. The size assertion
        // above also guarantees that begin and rbegin have an element to point to.
        EXPECT_EQ(*lids[pid].begin(), 1);
        EXPECT_EQ(*lids[pid].rbegin(), LEVELS_PER_PACK);
    }
    for (int pid : RotatePacks()) EXPECT_TRUE(lids.count(pid)) << "rotate pack " << pid << " has no levels";
    EXPECT_TRUE(RotatePacks().count(11));
}

TEST(Content, EveryLevelIsValidFullyCoveredAndConnected) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(Where(row));
        LevelData level(row.level, std::to_string(row.pid), row.lid - 1);
        // A failed ASSERT leaves the whole test, so the first level that does not parse hides the
        // rows after it, while the EXPECT checks let the loop go on.
        ASSERT_TRUE(level.ParseLevelFile()) << level.ParseError();
        EXPECT_TRUE(level.IsValid());
        EXPECT_FALSE(level.Shapes().empty());
        for (int code : Values(row.level)) EXPECT_NE(code, -1) << "a coverable cell without a piece";
        for (const LevelData::Shape& shape : level.Shapes())
            EXPECT_TRUE(Connected(shape.originCellPositions)) << "piece " << shape.index;

        if (row.obstacles.empty()) continue;
        LevelData obstacles(row.obstacles, std::to_string(row.pid), row.lid - 1);
        ASSERT_TRUE(obstacles.ParseLevelFile()) << obstacles.ParseError();
        EXPECT_TRUE(obstacles.IsValid());
        EXPECT_FALSE(obstacles.Shapes().empty()) << "an obstacle text is only written when it has pieces";
        EXPECT_EQ(obstacles.GridCellTypes(), level.GridCellTypes())
            << "the obstacle layout lies on the same board";
        for (const LevelData::Shape& shape : obstacles.Shapes())
            EXPECT_TRUE(Connected(shape.originCellPositions)) << "obstacle piece " << shape.index;
    }
}

TEST(Content, EveryPieceAndDecoyFindsRoomInTheHoldingArea) {
    // Fetched once before the loop, since each call reads and parses the pack table again.
    const std::set<int> rotate = RotatePacks();
    for (const Row& row : Rows()) {
        SCOPED_TRACE(Where(row));
        LevelData level(row.level, std::to_string(row.pid), row.lid - 1);
        std::vector<Cells> decoys;
        if (!row.obstacles.empty())
            decoys = PiecesOf(LevelData(row.obstacles, std::to_string(row.pid), row.lid - 1));
        EXPECT_TRUE(
            HoldingLayout::AllPiecesFit(PiecesOf(level), decoys, row.lid - 1, rotate.count(row.pid) > 0));
    }
}

// The level text with its pieces numbered in reading order: the same cut under other piece
// numbers is the same level to a player.
std::string Renumbered(const std::string& level) {
    std::vector<int> values = Values(level);
    std::map<int, int> numbers;
    for (size_t i = 2; i < values.size(); ++i)
        if (values[i] >= 2)
            values[i] = numbers.try_emplace(values[i], static_cast<int>(numbers.size()) + 2).first->second;
    return Join(values.begin(), values.end());
}

// Every level whose board another level of any pack has already shipped, rotate packs included:
// a rotate level whose pieces start unturned plays exactly like an ordinary level with its text,
// and a turned one is still the same board.
std::vector<std::string> Repeats(const std::vector<Row>& rows) {
    std::vector<std::string> repeats;
    std::map<std::string, const Row*> seen;
    for (const Row& row : rows) {
        auto [first, fresh] = seen.try_emplace(Renumbered(row.level), &row);
        if (!fresh) repeats.push_back(Where(row) + " repeats " + Where(*first->second));
    }
    return repeats;
}

// Every level with the outline and the piece sizes of the level before it in its pack: the two
// read as the same level.
std::vector<std::string> LookAlikes(const std::vector<Row>& rows) {
    struct Look {
        std::vector<std::vector<LevelData::CellType>> outline;
        std::vector<size_t> sizes;
        bool operator==(const Look&) const = default;
    };
    std::map<int, std::map<int, Look>> packs;  // by pack, then by level
    for (const Row& row : rows) {
        LevelData level(row.level, std::to_string(row.pid), row.lid - 1);
        Look look{level.GridCellTypes(), {}};
        for (const LevelData::Shape& shape : level.Shapes())
            look.sizes.push_back(shape.originCellPositions.size());
        std::sort(look.sizes.begin(), look.sizes.end());
        packs[row.pid][row.lid] = look;
    }
    std::vector<std::string> alike;
    for (const auto& [pid, levels] : packs)
        for (const auto& [lid, look] : levels)
            if (levels.count(lid - 1) && levels.at(lid - 1) == look)
                alike.push_back("pack " + std::to_string(pid) + " level " + std::to_string(lid));
    return alike;
}

TEST(Content, NoLevelShipsTwiceNorLooksLikeTheOneBeforeIt) {
    EXPECT_EQ(Repeats(Rows()), std::vector<std::string>{});
    EXPECT_EQ(LookAlikes(Rows()), std::vector<std::string>{});
}

struct BuildOutcome {
    int status = -1;
    std::string log;  // what levelgen printed
};

// Runs `levelgen --pack` on a recipe, as the content is rebuilt.
BuildOutcome BuildPacks(const fs::path& recipe, const fs::path& out) {
    const fs::path levelgen = fs::read_symlink("/proc/self/exe").parent_path() / "levelgen";
    const fs::path log = out.string() + ".log";
    auto quoted = [](const fs::path& path) { return "'" + path.string() + "'"; };
    const std::string command = quoted(levelgen) + " --pack " + quoted(recipe) + " --out " + quoted(out) +
                                " > " + quoted(log) + " 2>&1";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(log)};
}

// The recipes rebuild the shipped file byte for byte with the generator as it is now, so a change
// of the generator's search cannot change the content unnoticed. Unoptimised and sanitizer
// builds, where the generator runs many times slower, rebuild the first two packs only: a pack
// never depends on the packs after it.
TEST(Content, RecipesRebuildTheShippedLevels) {
    const fs::path content = fs::path(TESSARA_SOURCE_DIR) / "content";
    TempFolder tmp;
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
    const BuildOutcome built = BuildPacks(content / "recipes" / "packs.json", tmp.path / "levels.json");
    ASSERT_EQ(built.status, 0) << built.log;
    EXPECT_TRUE(ReadText(tmp.path / "levels.json") == ReadText(content / "levels" / "levels.json"))
        << "rebuild content/levels/levels.json from content/recipes/packs.json";
#else
    json recipe = ReadJson(content / "recipes" / "packs.json");
    recipe["packs"].erase(recipe["packs"].begin() + 2, recipe["packs"].end());
    std::ofstream(tmp.path / "recipe.json") << recipe.dump();
    const BuildOutcome built = BuildPacks(tmp.path / "recipe.json", tmp.path / "levels.json");
    ASSERT_EQ(built.status, 0) << built.log;
    json shipped = ReadJson(content / "levels" / "levels.json");
    shipped.erase(shipped.begin() + 2 * LEVELS_PER_PACK, shipped.end());
    EXPECT_EQ(ReadJson(tmp.path / "levels.json"), shipped);
#endif
}

// Small boards that the generator can only cut in a few ways. The second pack has the recipe and
// the seed of the first, so it would be the first pack again, and a 4 x 3 board cut in three
// pieces of 3 ... 5 cells has only two sets of sizes, so every level is drawn against the one
// before it.
TEST(ContentBuild, DrawsAgainRatherThanShipARepeat) {
    TempFolder tmp;
    const std::string pack =
        R"("seed": 5, "stages": [{"until": 6, "boards": ["rect 4x3"], "pieces": 3, "sizes": [3, 5]}])";
    std::ofstream(tmp.path / "recipe.json")
        << R"({"levels_per_pack": 6, "packs": [{"pid": 1, )" << pack << R"(}, {"pid": 2, )" << pack << "}]}";
    const BuildOutcome built = BuildPacks(tmp.path / "recipe.json", tmp.path / "levels.json");
    ASSERT_EQ(built.status, 0) << built.log;
    const std::vector<Row> rows = RowsOf(tmp.path / "levels.json");
    EXPECT_EQ(rows.size(), 12u);
    EXPECT_EQ(Repeats(rows), std::vector<std::string>{});
    EXPECT_EQ(LookAlikes(rows), std::vector<std::string>{});
}

// Without room to turn, the generator cuts a 2 x 2 board into two pieces of two in one way only:
// the second pack's level would be the first pack's again, so the build fails instead.
TEST(ContentBuild, FailsWhenOnlyARepeatWouldDo) {
    TempFolder tmp;
    const std::string pack =
        R"("stages": [{"until": 1, "boards": ["rect 2x2"], "pieces": 2, "sizes": [2, 2]}])";
    std::ofstream(tmp.path / "recipe.json") << R"({"levels_per_pack": 1, "packs": [{"pid": 1, "seed": 5, )"
                                            << pack << R"(}, {"pid": 2, "seed": 6, )" << pack << "}]}";
    const BuildOutcome built = BuildPacks(tmp.path / "recipe.json", tmp.path / "levels.json");
    EXPECT_EQ(built.status, 1);
    EXPECT_NE(built.log.find("pack 2 level 1: no level found"), std::string::npos) << built.log;
}

// Difficulty is measured by the number of pieces in a level, without counting obstacle pieces.
TEST(Content, PlayStartsGentlyAndGetsHarder) {
    std::map<int, std::vector<int>> pieces;  // per pack, by level
    for (const Row& row : Rows()) {
        auto& list = pieces[row.pid];
        list.resize(LEVELS_PER_PACK);
        list[static_cast<size_t>(row.lid - 1)] =
            static_cast<int>(LevelData(row.level, "", row.lid - 1).Shapes().size());
    }
    EXPECT_EQ(pieces[1][0], 3);
    // Averages the half-open range from ... to - 1, so to must be greater than from and within the
    // list.
    auto mean = [](const std::vector<int>& v, int from, int to) {
        double sum = 0;
        for (int i = from; i < to; ++i) sum += v[static_cast<size_t>(i)];
        return sum / (to - from);
    };
    for (auto& [pid, list] : pieces) EXPECT_GT(mean(list, 50, 60), mean(list, 0, 10)) << "pack " << pid;
    // A pack may average up to a quarter piece less than the one before: after 8.0, 7.75 passes
    // and 7.7 fails.
    for (int pid = 2; pid <= 10; ++pid)
        EXPECT_GE(mean(pieces[pid], 0, 60), mean(pieces[pid - 1], 0, 60) - 0.25) << "pack " << pid;
    // The slack above could add up to a drop of 9 * 0.25 = 2.25 pieces over nine steps, so the
    // overall rise is checked separately.
    EXPECT_GT(mean(pieces[10], 0, 60), mean(pieces[1], 0, 60) + 2);
}

// The holding-area rule used above turns and hangs the shipped pieces as the board's own pieces
// turn: the same cells, the same anchor, and the anchor lands on the marker cell it is hung by.
TEST(Content, HoldingAreaRuleMatchesTheBoardGeometry) {
    int checked = 0;
    for (const Row& row : Rows()) {
        if (row.lid % 7 != 0) continue;
        LevelData level(row.level, std::to_string(row.pid), row.lid - 1);
        for (LevelData::Shape& shape : level.Shapes()) {
            for (int turns : {1, 2, 5, 6}) {
                // A copy, so that every turn count starts from the piece as loaded.
                LevelData::Shape turned = shape;
                turned.RotateCells(turns);
                const Cells mine = HexGeometry::RotateCells(shape.originCellPositions, turns);
                ASSERT_EQ(mine, turned.cellPositions) << Where(row);
                ASSERT_EQ(HexGeometry::RotateAnchorIndex(mine), turned.RotateAnchorIndex()) << Where(row);
                // The assertions above proved the same cells in the same order, so this index
                // names the same cell in mine, and in the mapped cells if Map keeps that order.
                const auto a = static_cast<size_t>(turned.RotateAnchorIndex());
                const CellPos anchor = turned.cellPositions[a];
                const HoldingLayout holding;
                // The targets include odd and even columns, because a hexagon's neighbours depend
                // on its column's parity.
                for (CellPos target : {CellPos{3, 11}, CellPos{4, 12}, CellPos{0, 1}}) {
                    auto mapped = holding.Map(mine, anchor, target);
                    if (!mapped) continue;
                    ASSERT_EQ(mapped->size(), mine.size()) << Where(row);
                    EXPECT_EQ((*mapped)[a], target) << Where(row);
                }
                ++checked;
            }
        }
    }
    // Counts one per piece and turn count, so the test cannot pass on an empty selection of
    // levels.
    EXPECT_GT(checked, 100);
}

TEST(Content, HoldingAreaLayoutFollowsTheRing) {
    using Home = std::optional<CellPos>;
    const int w = HoldingLayout::WIDTH;
    // One-cell pieces: the first at the bottom left, the next one cell further (its ring between).
    auto layout = HoldingLayout::LayOut({{{0, 0}}, {{5, 5}}}, w, 13);
    // With 13 rows the bottom one is row 12. Column 1 stays free as the ring, which puts the
    // second piece in column 2.
    EXPECT_EQ(layout, (std::vector<Home>{CellPos{0, 12}, CellPos{2, 12}}));
    // A piece too wide for the bottom row's anchors goes one row up, from column 0 again.
    Cells wide;
    for (int x = 0; x < 19; ++x) wide.emplace_back(x, 0);
    layout = HoldingLayout::LayOut({{{0, 0}}, wide}, w, 13);
    ASSERT_TRUE(layout[1].has_value());
    EXPECT_LT(layout[1]->y, 12);
    // Turning (4,5),(5,5) once gives (-1,2),(-1,3).
    EXPECT_EQ(HexGeometry::RotateCells({{4, 5}, {5, 5}}, 1), (Cells{{-1, 2}, {-1, 3}}));
    // Too many pieces: the last finds no room.
    std::vector<Cells> many(200, Cells{{0, 0}});
    // The result has one entry per piece in input order, and an entry without a value means no
    // room was found.
    EXPECT_FALSE(HoldingLayout::LayOut(many, w, 12).back().has_value());
}

}  // namespace
