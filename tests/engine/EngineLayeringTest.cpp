// The engine is below the game: it includes nothing of the game's folders, names none of the game's
// types, holds no copy of the piece palette and no name of a piece tile. The game hands the engine
// what to draw (engine::art::ArtRequest); these checks keep it that way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path SRC = fs::path(TESSARA_SOURCE_DIR) / "src";
const std::vector<std::string> GAME_FOLDERS = {"board",         "progression", "economy", "server",
                                               "monetisation", "analytics",   "editor"};
// Above the engine as well: the engine may include none of them either.
const std::vector<std::string> UPPER_FOLDERS = {"shell", "platform", "app"};

struct Source {
    fs::path path;
    std::vector<std::string> lines;
};

std::vector<Source> Sources(const fs::path& folder) {
    std::vector<Source> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const auto ext = e.path().extension();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        Source s{e.path(), {}};
        std::ifstream in(e.path());
        for (std::string line; std::getline(in, line);) s.lines.push_back(line);
        out.push_back(std::move(s));
    }
    std::sort(out.begin(), out.end(), [](const Source& a, const Source& b) { return a.path < b.path; });
    return out;
}

// Types a header defines (not mere forward declarations).
std::set<std::string> DefinedTypes(const std::vector<Source>& sources) {
    const std::regex def(R"(^(?:class|struct|enum class|enum)\s+([A-Z][A-Za-z0-9_]*)(?:\s+final)?\s*(?::|\{|$))");
    std::set<std::string> out;
    for (const auto& s : sources) {
        if (s.path.extension() != ".h") continue;
        for (const auto& line : s.lines) {
            std::smatch m;
            if (std::regex_search(line, m, def)) out.insert(m[1]);
        }
    }
    return out;
}

std::string Where(const Source& s, std::size_t line) {
    return fs::relative(s.path, SRC).generic_string() + ":" + std::to_string(line + 1);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

TEST(EngineLayeringTest, EngineIncludesNothingAboveIt) {
    const auto engine = Sources(SRC / "engine");
    ASSERT_GT(engine.size(), 20u) << "could not read the engine's sources";
    std::vector<std::string> folders = GAME_FOLDERS;
    folders.insert(folders.end(), UPPER_FOLDERS.begin(), UPPER_FOLDERS.end());
    const std::regex include(R"(^\s*#\s*include\s*[<"]([a-z_]+)/)");
    for (const auto& s : engine)
        for (std::size_t i = 0; i < s.lines.size(); ++i) {
            std::smatch m;
            if (!std::regex_search(s.lines[i], m, include)) continue;
            EXPECT_EQ(std::count(folders.begin(), folders.end(), m[1].str()), 0)
                << Where(s, i) << " includes " << m[1] << "/";
        }
}

TEST(EngineLayeringTest, EngineNamesNoGameTypeNorPieceArt) {
    const auto engine = Sources(SRC / "engine");
    std::vector<Source> game;
    for (const auto& f : GAME_FOLDERS) {
        auto more = Sources(SRC / f);
        game.insert(game.end(), more.begin(), more.end());
    }
    // A name the engine defines itself (a small Vec2 of the pure level model, say) is its own.
    std::set<std::string> gameTypes = DefinedTypes(game);
    ASSERT_GT(gameTypes.size(), 50u) << "could not read the game's types";
    for (const auto& own : DefinedTypes(engine)) gameTypes.erase(own);

    // The piece palette, read from the game's one table.
    std::set<std::string> palette;
    {
        std::ifstream in(SRC / "board" / "PieceColors.h");
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        const auto from = all.find("RGB");
        ASSERT_NE(from, std::string::npos) << "no palette table";
        const std::string table = all.substr(from, all.find(';', from) - from);
        const std::regex hex(R"(0x([0-9a-fA-F]{6})\b)");
        for (std::sregex_iterator it(table.begin(), table.end(), hex), end; it != end; ++it)
            palette.insert(Lower((*it)[1]));
    }
    ASSERT_EQ(palette.size(), 10u);

    const std::regex word(R"([A-Za-z_][A-Za-z0-9_]*)");
    for (const auto& s : engine)
        for (std::size_t i = 0; i < s.lines.size(); ++i) {
            const std::string& line = s.lines[i];
            for (std::sregex_iterator it(line.begin(), line.end(), word), end; it != end; ++it)
                EXPECT_EQ(gameTypes.count(it->str()), 0u) << Where(s, i) << " names the game's " << it->str();
            const std::string lower = Lower(line);
            EXPECT_EQ(lower.find("hex_tile"), std::string::npos) << Where(s, i) << " names a piece tile";
            EXPECT_EQ(lower.find("shapecolor"), std::string::npos) << Where(s, i) << " names the piece colours";
            for (const auto& c : palette)
                EXPECT_EQ(lower.find("0x" + c), std::string::npos) << Where(s, i) << " holds piece colour " << c;
        }
}
