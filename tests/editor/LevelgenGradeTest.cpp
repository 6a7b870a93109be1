// `levelgen --grade` as the content maker runs it: a line per level and per pack, turns only in
// the rotate bundle's packs, and a failing status for rows it cannot grade.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string output;  // stdout and stderr together
};

fs::path Levelgen() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "levelgen";
}

Outcome RunLevelgen(const std::string& arguments) {
    Outcome outcome;
    FILE* pipe = popen((Levelgen().string() + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 4096> buffer{};
    for (size_t n = 0; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        outcome.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

class LevelgenGrade : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder / "levels");
        fs::create_directories(folder / "tables");
        // Pack 2 is in the rotate bundle.
        Write("tables/pack.json", R"([{"pid": 1, "bid": 1}, {"pid": 2, "bid": 3}])");
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }
    std::string Path(const std::string& name) const { return (folder / name).string(); }

    TempFolder tmp;
    const fs::path folder = tmp.path;
};

TEST_F(LevelgenGrade, GradesEachLevelAndEachPackWithTurnsOnlyInRotatePacks) {
    ASSERT_TRUE(fs::exists(Levelgen())) << "build levelgen first";
    // A row of four cells: two single cells and a domino lie two ways, three when the domino may
    // turn. The second row of pack 1 carries a decoy layout after its level text.
    Write("levels/levels.json", R"([
      {"gid": 2, "pid": 1, "lid": 2, "map_data": "1,5,2,3,4,5,6,1,5,2,-1,-1,-1,-1"},
      {"gid": 1, "pid": 1, "lid": 1, "map_data": "1,4,2,3,4,4"},
      {"gid": 61, "pid": 2, "lid": 1, "map_data": "1,4,2,3,4,4"}])");
    const Outcome graded = RunLevelgen("--grade " + Path("levels/levels.json"));
    EXPECT_EQ(graded.status, 0) << graded.output;
    EXPECT_NE(graded.output.find("pack 1 level 1: solutions 2 nodes "), std::string::npos) << graded.output;
    EXPECT_NE(graded.output.find("pack 1 level 2: solutions 1 nodes 5 difficulty 2.58\n"), std::string::npos)
        << graded.output;
    EXPECT_NE(graded.output.find("pack 2 level 1: solutions 3 nodes "), std::string::npos) << graded.output;
    EXPECT_LT(graded.output.find("pack 1 level 1:"), graded.output.find("pack 1 level 2:")) << "level order";
    EXPECT_NE(graded.output.find("pack 1: curve "), std::string::npos) << graded.output;
    EXPECT_NE(graded.output.find("; largest fall 0.00\n"), std::string::npos) << graded.output;

    // A cap that stops the count is shown as a lower bound: a row of eight cells, four spare.
    Write("levels/capped.json",
          R"([{"pid": 1, "lid": 1, "map_data": "1,12,2,3,4,5,-1,-1,-1,-1,-1,-1,-1,-1"}])");
    const Outcome capped = RunLevelgen("--grade " + Path("levels/capped.json"));
    EXPECT_NE(capped.output.find("solutions >=64 nodes "), std::string::npos) << capped.output;
}

TEST_F(LevelgenGrade, PlotDrawsALineAPackWithItsTenLevelMeans) {
    ASSERT_TRUE(fs::exists(Levelgen())) << "build levelgen first";
    // Pack 1: twelve levels (two tens, the second of two levels); pack 2: one level.
    std::string rows = "[";
    for (int lid = 1; lid <= 12; ++lid)
        rows += R"({"pid": 1, "lid": )" + std::to_string(lid) + R"(, "map_data": "1,4,2,3,4,4"},)";
    rows += R"({"pid": 2, "lid": 1, "map_data": "1,5,2,3,4,5,6"}])";
    Write("levels/levels.json", rows);
    const Outcome graded = RunLevelgen("--grade " + Path("levels/levels.json") + " --plot " + Path("curves.svg"));
    ASSERT_EQ(graded.status, 0) << graded.output;
    std::ifstream in(folder / "curves.svg");
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (auto at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
    EXPECT_EQ(count("<polyline"), 2u);
    EXPECT_EQ(count("class=\"mean\""), 3u);
    EXPECT_NE(svg.find("<title>pack 1 levels 11-12: "), std::string::npos);
    EXPECT_NE(svg.find(">pack 2</text>"), std::string::npos);
    // A picture that cannot be written fails the run.
    const Outcome nowhere =
        RunLevelgen("--grade " + Path("levels/levels.json") + " --plot " + Path("no-such-folder/curves.svg"));
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_NE(nowhere.output.find("cannot write"), std::string::npos) << nowhere.output;
}

TEST_F(LevelgenGrade, RowsItCannotGradeFailTheRun) {
    struct Case {
        const char* what;
        const char* file;
        const char* message;
    } cases[] = {
        {"no such file", "", "cannot read"},
        {"not JSON", R"([{"pid": 1, "lid)", "is not JSON"},
        {"not a list", R"({"pid": 1})", "holds no list of levels"},
        {"a row without its map data", R"([{"pid": 1, "lid": 1}])", "row 1 lacks pid, lid or map_data"},
        {"a level text that does not parse", R"([{"pid": 1, "lid": 1, "map_data": "1,x,2"}])", "not a level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(folder / "levels" / "case.json");
        if (*c.file) Write("levels/case.json", c.file);
        const Outcome outcome = RunLevelgen("--grade " + Path("levels/case.json"));
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
    }
}

}  // namespace
