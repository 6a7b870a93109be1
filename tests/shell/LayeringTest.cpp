// The layers as the include lines draw them: the pure libraries (the level model, the generator, the
// content tables) know nothing but themselves and the standard library; the engine, the platform
// and the shell know nothing of the game; the drawn board knows nothing of the session, the economy
// or the server. The game's folders keep one order, left to right: the wire and its tables,
// analytics, economy, monetisation, progression, then the editor and the app; none includes a
// folder to its right. Every include of every file under src/ is read; a new line that breaks a
// rule fails here, naming the file, the line and the include.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

struct Include {
    std::string file;    // relative to src/
    std::string folder;  // the first path element of the included file
    std::string path;    // the included file, as written
    int line = 0;
};

const fs::path SOURCE_ROOT = fs::path(TESSARA_SOURCE_DIR) / "src";

// The quoted includes of every source file in a folder of src (and its subfolders).
std::vector<Include> IncludesIn(const fs::path& src, const std::string& folder) {
    static const std::regex quoted(R"re(^\s*#\s*include\s*"(([^"/]+)/[^"]*)")re");
    std::vector<Include> found;
    if (!fs::is_directory(src / folder)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(src / folder)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream in(entry.path());
        std::string text;
        int line = 0;
        while (std::getline(in, text)) {
            ++line;
            std::smatch m;
            if (std::regex_search(text, m, quoted))
                found.push_back(
                    {fs::relative(entry.path(), src).generic_string(), m[2].str(), m[1].str(), line});
        }
    }
    return found;
}

// The folders each layer may include, its own among them.
const std::vector<std::pair<std::string, std::set<std::string>>> MAY_INCLUDE = {
    {"level", {"level"}},
    {"generator", {"level", "generator"}},
    {"tables", {"tables"}},
    {"engine", {"engine", "tables"}},
    {"platform", {"engine", "tables", "platform"}},
    {"shell", {"engine", "tables", "platform", "shell"}},
    {"board", {"engine", "tables", "platform", "shell", "level", "board"}},
    // The game, bottom to top.
    {"server", {"engine", "tables", "platform", "shell", "level", "server"}},
    {"analytics", {"engine", "tables", "platform", "shell", "level", "board", "server", "analytics"}},
    {"economy",
     {"engine", "tables", "platform", "shell", "level", "board", "server", "analytics", "economy"}},
    {"monetisation",
     {"engine", "tables", "platform", "shell", "level", "board", "server", "analytics", "economy",
      "monetisation"}},
    {"progression",
     {"engine", "tables", "platform", "shell", "level", "board", "server", "analytics", "economy",
      "monetisation", "progression"}},
    {"editor",
     {"engine", "tables", "platform", "shell", "level", "generator", "board", "server", "analytics",
      "economy", "monetisation", "progression", "editor"}},
    {"app",
     {"engine", "tables", "platform", "shell", "level", "generator", "board", "server", "analytics",
      "economy", "monetisation", "progression", "editor", "app"}},
};

// Every include of a folder it may not include, as "file:line includes "path" ...".
std::vector<std::string> Breaches(const fs::path& src) {
    std::vector<std::string> found;
    for (const auto& [folder, allowed] : MAY_INCLUDE)
        for (const Include& inc : IncludesIn(src, folder))
            if (!allowed.count(inc.folder))
                found.push_back(inc.file + ":" + std::to_string(inc.line) + " includes \"" + inc.path +
                                "\", which " + folder + "/ may not include");
    return found;
}

TEST(Layering, LowerLayersIncludeNothingFromTheOnesAbove) {
    for (const auto& [folder, allowed] : MAY_INCLUDE)
        EXPECT_FALSE(IncludesIn(SOURCE_ROOT, folder).empty()) << folder;
    for (const std::string& breach : Breaches(SOURCE_ROOT)) ADD_FAILURE() << breach;
}

// A folder including one to its right is named with its file, line and include; one including
// to its left, or below the game, is not.
TEST(Layering, AnIncludeToTheRightIsNamed) {
    TempFolder tmp;
    auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((tmp.path / file).parent_path());
        std::ofstream(tmp.path / file) << text;
    };
    write("economy/Purse.cpp",
          "#include \"economy/Purse.h\"\n#include \"analytics/Report.h\"\n"
          "  #  include \"progression/Session.h\"\n");
    write("server/Wire.h", "#include \"shell/Popup.h\"\n#include \"monetisation/Store.h\"\n");
    write("analytics/Report.h", "#include \"board/GameEvents.h\"\n#include <economy/Angled.h>\n");
    EXPECT_EQ(
        Breaches(tmp.path),
        (std::vector<std::string>{
            R"(server/Wire.h:2 includes "monetisation/Store.h", which server/ may not include)",
            R"(economy/Purse.cpp:3 includes "progression/Session.h", which economy/ may not include)"}));
}

// The pure libraries build without the engine's libraries: no SDL, no SQLite, no HTTP client.
TEST(Layering, ThePureLibrariesIncludeNoEngineLibrary) {
    static const std::regex library(R"(^\s*#\s*include\s*<(SDL|sqlite3|curl|httplib))");
    const fs::path& src = SOURCE_ROOT;
    for (const char* folder : {"level", "generator", "tables"}) {
        for (const auto& entry : fs::recursive_directory_iterator(src / folder)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path());
            int line = 0;
            for (std::string text; std::getline(in, text);) {
                ++line;
                if (std::regex_search(text, library))
                    ADD_FAILURE() << fs::relative(entry.path(), src).generic_string() << ":" << line << " " << text;
            }
        }
    }
}

}  // namespace
