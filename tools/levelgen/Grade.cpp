/*
 * Grades a file of levels: it reads the rows, sorts them by pack and level, solves each board and
 * prints its solution count and difficulty, then a curve for each pack and, if asked, a picture of
 * them all. A bad row or an unsolved level is reported and counted but does not stop the run, so
 * one pass shows every such problem. The count decides the exit status at the end, while an
 * unreadable level file or a failed plot ends the run with 1 directly. Results go to `out`, and
 * complaints about files and rows to `err`.
 */
#include "Grade.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "DifficultyPlot.h"
#include "level/BoardSolver.h"
#include "level/LevelData.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The bundle whose packs are played with turning pieces.
constexpr int ROTATE_BUNDLE = 3;

// Writes the picture whole: a temporary file beside it, then renamed over it.
bool WritePlot(const std::string& file, const std::map<int, std::vector<double>>& byPack, std::ostream& err) {
    const fs::path target(file);
    fs::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << DifficultySvg(byPack);
        // Small writes may still sit in the buffer, so without the flush a full disk could go
        // unnoticed by the check below.
        out.flush();
        if (!out) {
            err << "levelgen: cannot write " << file << "\n";
            std::error_code ec;
            fs::remove(temporary, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) {
        err << "levelgen: cannot write " << file << "\n";
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

struct Row {
    int pid = 0;
    int lid = 0;
    std::string level;  // the map data without its obstacle layout
};

std::optional<json> ReadJson(const fs::path& file, std::ostream& err) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        err << "levelgen: cannot read " << file.string() << "\n";
        return std::nullopt;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // test turns into a message.
    json doc = json::parse(in, nullptr, false);
    if (doc.is_discarded()) {
        err << "levelgen: " << file.string() << " is not JSON\n";
        return std::nullopt;
    }
    return doc;
}

std::optional<int> Int(const json& row, const char* key) {
    // The order matters: on a const object, operator[] needs the key to exist, so `contains` has
    // to come first. The value is then read as long long so that the range can be checked before
    // it is narrowed.
    if (!row.is_object() || !row.contains(key) || !row[key].is_number_integer()) return std::nullopt;
    const auto value = row[key].get<long long>();
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int>(value);
}

// The map data holds the level text and, when the level has decoys, an obstacle layout of the
// same board after it. The solver grades the level's own pieces only.
std::string LevelPart(const std::string& mapData) {
    // Keeps the two dimensions and as many values as their product. For "1,2,5,6,0,0" that is 1 *
    // 2 + 2 = 4 fields, so "1,2,5,6" is returned and the rest dropped.
    std::size_t at = 0;
    long long dims[2] = {0, 0};
    for (long long& d : dims) {
        const std::size_t end = std::min(mapData.find(',', at), mapData.size());
        const auto [ptr, ec] = std::from_chars(mapData.data() + at, mapData.data() + end, d);
        // A text that does not start with two usable sizes is returned unchanged, which leaves it
        // to the level parser to report what is wrong. The upper bound also keeps the product
        // below small.
        if (ec != std::errc() || ptr != mapData.data() + end || d < 1 || d > 4096) return mapData;
        at = end + 1;
    }
    const long long values = dims[0] * dims[1] + 2;
    std::size_t end = 0;
    for (long long i = 0; i < values; ++i) {
        end = mapData.find(',', end);
        // Fewer commas than values means that nothing follows the level, so the whole text is the
        // level.
        if (end == std::string::npos) return mapData;
        ++end;
    }
    return mapData.substr(0, end - 1);
}

// A missing or unreadable table is not an error for the run: the set stays empty and all packs are
// graded without turns.
std::set<int> RotatePacks(const fs::path& table, std::ostream& err) {
    std::set<int> packs;
    const std::optional<json> doc = ReadJson(table, err);
    if (!doc || !doc->is_array()) {
        err << "levelgen: no pack table, so no pack is graded with turns\n";
        return packs;
    }
    for (const json& pack : *doc)
        if (Int(pack, "bid") == ROTATE_BUNDLE)
            if (const auto pid = Int(pack, "pid")) packs.insert(*pid);
    return packs;
}

std::string Figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

int RunGrade(const std::string& levelsFile, const std::string& packTable, std::ostream& out,
             std::ostream& err, const std::string& plotFile) {
    const fs::path levels =
        levelsFile.empty() ? fs::path("content") / "levels" / "levels.json" : fs::path(levelsFile);
    const fs::path table =
        packTable.empty() ? levels.parent_path() / ".." / "tables" / "pack.json" : fs::path(packTable);

    std::optional<json> doc = ReadJson(levels, err);
    if (!doc) return 1;
    // The list may be the whole document or sit under this key; from here on both forms are
    // handled alike.
    if (doc->is_object() && doc->contains("loadGame")) doc = (*doc)["loadGame"];
    if (!doc->is_array()) {
        err << "levelgen: " << levels.string() << " holds no list of levels\n";
        return 1;
    }
    const std::set<int> rotate = RotatePacks(table, err);

    int failures = 0;
    std::vector<Row> rows;
    for (std::size_t i = 0; i < doc->size(); ++i) {
        const json& element = (*doc)[i];
        const auto pid = Int(element, "pid");
        const auto lid = Int(element, "lid");
        // A found pid proves that the element is an object, so the later lookups by key are
        // reached only when they are valid.
        if (!pid || !lid || !element.contains("map_data") || !element["map_data"].is_string()) {
            err << "levelgen: row " << i + 1 << " lacks pid, lid or map_data\n";
            ++failures;
            continue;
        }
        rows.push_back({*pid, *lid, LevelPart(element["map_data"].get<std::string>())});
    }
    // byPack is filled in this order, so each curve runs by rising level id whatever the order in
    // the file. Rows with equal ids keep their file order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::pair(a.pid, a.lid) < std::pair(b.pid, b.lid);
    });

    std::map<int, std::vector<double>> byPack;
    for (const Row& row : rows) {
        BoardSolver::Options options;
        options.allowTurns = rotate.count(row.pid) > 0;
        const LevelData level(row.level, std::to_string(row.pid), row.lid - 1);
        out << "pack " << row.pid << " level " << row.lid << ": ";
        if (!level.ParseLevelFile()) {
            out << "not a level (" << level.ParseError() << ")\n";
            ++failures;
            continue;
        }
        const BoardSolver::Result r = BoardSolver::Solve(level, options);
        // True when the search stopped at its node limit. The counts are then lower bounds,
        // printed with ">=", and zero solutions means none found so far rather than none at all,
        // hence the two messages below.
        const bool nodeCap = !r.complete && r.nodes >= options.maxNodes;
        const bool solutionCap = r.solutions >= options.maxSolutions || nodeCap;
        if (r.solutions == 0) {
            out << (nodeCap ? "no solution found within " + std::to_string(options.maxNodes) + " nodes"
                            : std::string("no solution"))
                << "\n";
            ++failures;
            continue;
        }
        out << "solutions " << (solutionCap ? ">=" : "") << r.solutions << " nodes " << (nodeCap ? ">=" : "")
            << r.nodes << " difficulty " << Figure(r.difficulty) << "\n";
        // Reached only by solved levels, so a failed one leaves no gap: if level 3 fails, level 4
        // becomes the third point of the curve and the plot.
        byPack[row.pid].push_back(r.difficulty);
    }

    for (const auto& [pid, difficulty] : byPack) {
        const std::vector<double> curve = BoardSolver::Curve(difficulty);
        out << "pack " << pid << ": curve";
        for (double d : curve) out << " " << Figure(d);
        out << "; largest fall " << Figure(BoardSolver::LargestFall(curve)) << "\n";
    }
    // Written even when some levels failed, so the picture of the solved ones is still there to
    // look at.
    if (!plotFile.empty() && !WritePlot(plotFile, byPack, err)) return 1;
    if (failures > 0) {
        err << "levelgen: " << failures << " level" << (failures == 1 ? "" : "s")
            << " without a solution or unreadable\n";
        return 1;
    }
    return 0;
}
