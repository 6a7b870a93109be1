// The layers as the include lines draw them: the pure libraries (the level model, the generator, the
// content tables) know nothing but themselves and the standard library; the engine, the platform
// and the shell know nothing of the game; the drawn board knows nothing of the session, the economy
// or the server. Every include of every file under src/ is read; a new line that breaks a rule
// fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Include {
    std::string file;    // relative to src/
    std::string folder;  // the first path element of the included file
    int line = 0;
};

// The quoted includes of every source file in a folder of src/ (and its subfolders).
std::vector<Include> IncludesIn(const std::string& folder) {
    static const std::regex quoted(R"(^\s*#\s*include\s*"([^"/]+)/[^"]*")");
    const fs::path src = fs::path(TESSARA_SOURCE_DIR) / "src";
    std::vector<Include> found;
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
                found.push_back({fs::relative(entry.path(), src).generic_string(), m[1].str(), line});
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
};

TEST(Layering, LowerLayersIncludeNothingFromTheOnesAbove) {
    for (const auto& [folder, allowed] : MAY_INCLUDE) {
        SCOPED_TRACE(folder);
        const auto includes = IncludesIn(folder);
        EXPECT_FALSE(includes.empty());
        for (const Include& inc : includes)
            if (!allowed.count(inc.folder))
                ADD_FAILURE() << inc.file << ":" << inc.line << " includes from " << inc.folder << "/";
    }
}

// The pure libraries build without the engine's libraries: no SDL, no SQLite, no HTTP client.
TEST(Layering, ThePureLibrariesIncludeNoEngineLibrary) {
    static const std::regex library(R"(^\s*#\s*include\s*<(SDL|sqlite3|curl|httplib))");
    const fs::path src = fs::path(TESSARA_SOURCE_DIR) / "src";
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
