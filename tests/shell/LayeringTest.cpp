// The layers as the include lines draw them: the engine, the platform and the shell know nothing
// of the game, and the drawn board knows nothing of the session, the economy or the server. Every
// quoted include of every file under src/ is read; a new line that breaks a rule fails here.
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

struct Rule {
    const char* folder;
    std::set<std::string> forbidden;
    // Files that still break the rule, each named on its own.
    std::set<std::string> allowed;
};

const std::set<std::string> GAME_FOLDERS = {"board",        "progression", "economy", "server",
                                            "monetisation", "analytics",   "editor",  "app"};

TEST(Layering, LowerLayersIncludeNothingFromTheOnesAbove) {
    const Rule rules[] = {
        {"engine",
         {"platform", "shell", "board", "progression", "economy", "server", "monetisation", "analytics",
          "editor", "app"},
         {}},
        {"platform",
         {"shell", "board", "progression", "economy", "server", "monetisation", "analytics", "editor", "app"},
         {}},
        {"shell", GAME_FOLDERS, {}},
        {"board", {"progression", "economy", "server"}, {}},
    };
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.folder);
        const auto includes = IncludesIn(rule.folder);
        EXPECT_FALSE(includes.empty());
        for (const Include& inc : includes)
            if (rule.forbidden.count(inc.folder) && !rule.allowed.count(inc.file))
                ADD_FAILURE() << inc.file << ":" << inc.line << " includes from " << inc.folder << "/";
    }
}

}  // namespace
