/*
 * Turns the game table's rows into one list of level texts per pack. Parse groups the rows by pid
 * and builds a LevelDataList from each group, whose constructor runs SplitMapData on each row to
 * part the level text from the obstacle text. The finished lists are looked up by their decimal id
 * with a linear scan.
 */
#include "progression/PackData.h"

#include <charconv>
#include <map>

#include "server/GameSpec.h"

LevelDataList::LevelDataList(std::string packId) : packId(std::move(packId)) {}

LevelDataList::LevelDataList(std::string packId, const std::vector<GameTableData>& rows)
    : packId(std::move(packId)) {
    datas.reserve(rows.size());
    obstacleDatas.reserve(rows.size());
    for (const auto& row : rows) {
        // Each row adds one entry to both vectors, an empty one if it has no obstacle text, so the
        // same index means the same level in both.
        auto [level, obstacle] = SplitMapData(row.map_data);
        datas.push_back(std::move(level));
        obstacleDatas.push_back(std::move(obstacle));
    }
}

std::pair<std::string, std::string> LevelDataList::SplitMapData(std::string_view mapData) {
    // Read the header; a text whose header does not parse stays whole as the level text.
    auto readInt = [](std::string_view s, long long& out) {
        // from_chars stops at the first character it cannot use, so the end check is what rejects
        // "5x"; an empty piece already fails with an error code.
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
    // The two header values count as well: y = 2 and x = 3 give 8.
    long long values = y * x + 2;
    // Find the comma after the first `values` values.
    size_t pos = 0;
    for (long long i = 0; i < values; ++i) {
        pos = mapData.find(',', pos);
        // No comma after the last level value means no obstacle text follows. "1,2,0,0" has 4
        // values but 3 commas, so it is returned whole.
        if (pos == std::string_view::npos) return {std::string(mapData), std::string()};
        ++pos;
    }
    // pos is just past the separating comma, which goes to neither part: "1,1,7,9" becomes "1,1,7"
    // and "9".
    return {std::string(mapData.substr(0, pos - 1)), std::string(mapData.substr(pos))};
}

void PackData::Parse(const std::vector<GameTableData>& rows) {
    datas.clear();
    // The map sorts by pid, so the order of first appearance is kept apart: pids 3, 1, 3 give the
    // packs "3" and "1".
    std::vector<int> order;
    std::map<int, std::vector<GameTableData>> groups;
    for (const auto& row : rows) {
        auto [it, added] = groups.try_emplace(row.pid);
        if (added) order.push_back(row.pid);
        it->second.push_back(row);
    }
    for (int pid : order) datas.emplace_back(std::to_string(pid), groups[pid]);
}

// The pointer leads into datas, and Parse clears that list, so fetch it again after a Parse. An
// unknown id gives null.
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
