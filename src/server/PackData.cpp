/*
 * Sorts the rows of the game table into packs and keeps the levels that can be played. Parse
 * groups the rows by pid, splits and checks each one, and builds a LevelDataList from the rows
 * that passed, which splits them once more. CheckLevel runs from cheap to costly: header bounds,
 * full parse, piece count, then the holding layout. A level's index counts the levels kept before
 * it and is part of the layout check, so the order of the rows matters.
 */
#include "server/PackData.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <optional>

#include "level/HoldingLayout.h"
#include "level/LevelData.h"
#include "tables/GameSpec.h"
#include "tables/Settings.h"

LevelDataList::LevelDataList(std::string id) : packId(std::move(id)) {}

LevelDataList::LevelDataList(std::string id, const std::vector<GameTableData>& rows)
    : packId(std::move(id)) {
    datas.reserve(rows.size());
    obstacleDatas.reserve(rows.size());
    for (const auto& row : rows) {
        auto [level, obstacle] = SplitMapData(row.map_data);
        datas.push_back(std::move(level));
        obstacleDatas.push_back(std::move(obstacle));
    }
}

// For "2,3,1,1,1,2,2,2,9,9" the header gives 2 * 3 + 2 = 8 values: the level text is
// "2,3,1,1,1,2,2,2" and the obstacle text "9,9". With just those 8 values there is no eighth
// comma, and the whole text is the level.
std::pair<std::string, std::string> LevelDataList::SplitMapData(std::string_view mapData) {
    // Read the header; a text whose header does not parse stays whole as the level text.
    auto readInt = [](std::string_view s, long long& out) {
        // The field has to be used up to its end: "3 ", " 3" and an empty field fail, while "-3"
        // reads and is refused by the sign test below.
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && ptr == s.data() + s.size();
    };
    size_t first = mapData.find(',');
    size_t second = first == std::string_view::npos ? first : mapData.find(',', first + 1);
    long long y = 0;
    long long x = 0;
    if (second == std::string_view::npos || !readInt(mapData.substr(0, first), y) ||
        !readInt(mapData.substr(first + 1, second - first - 1), x) || y < 0 || x < 0)
        return {std::string(mapData), std::string()};
    // A text of n characters holds at most n values: a larger header (which could also overflow
    // the product) cannot be followed by an obstacle text.
    const auto length = static_cast<long long>(mapData.size());
    // At 20 characters, 5 x 5 stops here because 5 > 20 / 5. y > 0 guards the division; a y of 0
    // leaves just the two header values before the split.
    if (y > 0 && x > length / y) return {std::string(mapData), std::string()};
    long long values = y * x + 2;
    // Find the comma after the first `values` values.
    size_t pos = 0;
    for (long long i = 0; i < values; ++i) {
        pos = mapData.find(',', pos);
        if (pos == std::string_view::npos) return {std::string(mapData), std::string()};
        ++pos;
    }
    // pos stands one past the separating comma, which goes to neither part.
    return {std::string(mapData.substr(0, pos - 1)), std::string(mapData.substr(pos))};
}

LevelLimits LevelLimits::FromSettings() {
    LevelLimits limits;
    // The built-in maxSide is the fallback. A setting of 0 or less makes CheckOne refuse every
    // text.
    limits.maxSide = tables::Settings::Instance().GetInt("level_max_side", limits.maxSide);
    return limits;
}

namespace {

// The pieces of a parsed level by number, each by its cells in the level text.
std::vector<std::vector<CellPos>> PiecesOf(const LevelData& level) {
    std::vector<std::vector<CellPos>> pieces(level.Shapes().size());
    for (const auto& shape : level.Shapes()) {
        if (shape.index < 0 || static_cast<std::size_t>(shape.index) >= pieces.size()) continue;
        pieces[static_cast<std::size_t>(shape.index)] = shape.originCellPositions;
    }
    return pieces;
}

// The row and column counts of a level text, when its first two values are integers.
std::optional<std::pair<long long, long long>> HeaderOf(std::string_view text) {
    auto readInt = [](std::string_view s, long long& out) {
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && ptr == s.data() + s.size();
    };
    size_t first = text.find(',');
    if (first == std::string_view::npos) return std::nullopt;
    // A second comma is optional here: "3,4" alone gives 3 and 4. Negative counts pass too and are
    // left to CheckOne.
    size_t second = text.find(',', first + 1);
    long long y = 0;
    long long x = 0;
    if (!readInt(text.substr(0, first), y) ||
        !readInt(text.substr(first + 1, second == std::string_view::npos ? text.npos : second - first - 1),
                 x))
        return std::nullopt;
    return std::make_pair(y, x);
}

// Why a level or obstacle text cannot be used, or none; fills level when it can.
std::optional<std::string> CheckOne(std::string_view text, const char* what, const LevelLimits& limits,
                                    std::optional<LevelData>& level) {
    auto header = HeaderOf(text);
    if (!header) return std::string(what) + " text has no row and column counts";
    // Tested before a LevelData is built, so an oversized header costs no parse: with a limit of
    // 32, 32 x 32 goes on and 33 x 5 stops.
    if (header->first < 1 || header->second < 1 || header->first > limits.maxSide ||
        header->second > limits.maxSide)
        return std::string(what) + " of " + std::to_string(header->first) + " x " +
               std::to_string(header->second) + " cells is outside 1 to " + std::to_string(limits.maxSide) +
               " a side";
    // level stays filled when a later test fails, so callers have to look at the returned problem
    // first.
    level.emplace(std::string(text), std::string(), 0);
    if (!level->ParseLevelFile()) return level->ParseError();
    if (!level->IsValid()) return std::string(what) + " pieces are not numbered without gaps";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> PackData::CheckLevel(std::string_view level, std::string_view obstacle,
                                                int levelIndex, bool rotatePack, const LevelLimits& limits) {
    std::optional<LevelData> board;
    if (auto problem = CheckOne(level, "board", limits, board)) return problem;
    std::vector<std::vector<CellPos>> obstaclePieces;
    if (!obstacle.empty()) {
        std::optional<LevelData> layout;
        if (auto problem = CheckOne(obstacle, "obstacle layout", limits, layout)) return problem;
        obstaclePieces = PiecesOf(*layout);
    }
    auto pieces = PiecesOf(*board);
    // Each piece takes at least one marker cell, so a longer list cannot fit: no layout needed.
    const std::size_t markerCells = static_cast<std::size_t>(HoldingLayout::WIDTH) *
                                    static_cast<std::size_t>(HoldingLayout::HeightFor(rotatePack));
    // levelIndex goes into the layout, so the verdict holds for that place in the pack and has to
    // be taken again when the level moves.
    if (pieces.size() + obstaclePieces.size() > markerCells ||
        !HoldingLayout::AllPiecesFit(pieces, obstaclePieces, levelIndex, rotatePack))
        return std::to_string(pieces.size() + obstaclePieces.size()) + " pieces do not fit the holding area";
    return std::nullopt;
}

void PackData::Parse(const std::vector<GameTableData>& rows, const std::set<int>& rotatePacks) {
    datas.clear();
    // The map sorts by pid, so order remembers first appearances: pids 5, 2, 5 give pack 5 with
    // two rows, then pack 2.
    std::vector<int> order;
    std::map<int, std::vector<GameTableData>> groups;
    for (const auto& row : rows) {
        auto [it, added] = groups.try_emplace(row.pid);
        if (added) order.push_back(row.pid);
        it->second.push_back(row);
    }
    const LevelLimits limits = LevelLimits::FromSettings();
    for (int pid : order) {
        // A level that can never be completed is left out, so the pack's later levels stay playable.
        std::vector<GameTableData> playable;
        const bool rotatePack = rotatePacks.count(pid) != 0;
        for (const auto& row : groups[pid]) {
            auto [level, obstacle] = LevelDataList::SplitMapData(row.map_data);
            // The index counts kept levels: if the second of three rows is refused, the third is
            // checked at 1, its index in the finished list.
            auto problem = CheckLevel(level, obstacle, static_cast<int>(playable.size()), rotatePack, limits);
            if (problem) {
                std::fprintf(stderr, "tessara: level %d of pack %d (gid %d) left out: %s\n", row.lid, pid,
                             row.gid, problem->c_str());
                continue;
            }
            playable.push_back(row);
        }
        // A pack whose levels were all refused is still added, with empty lists.
        datas.emplace_back(std::to_string(pid), playable);
    }
}

// Matches the text exactly, so "07" does not find pack 7. The pointer dies with the next Parse,
// which clears the list.
LevelDataList* PackData::GetPack(std::string_view packId) {
    for (auto& list : datas)
        if (list.packId == packId) return &list;
    return nullptr;
}

const LevelDataList* PackData::GetPack(std::string_view packId) const {
    for (const auto& list : datas)
        if (list.packId == packId) return &list;
    return nullptr;
}

std::vector<std::string> PackData::GetPackNames() const {
    std::vector<std::string> names;
    names.reserve(datas.size());
    for (const auto& list : datas) names.push_back(list.packId);
    return names;
}
