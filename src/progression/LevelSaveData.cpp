#include "progression/LevelSaveData.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "board/LevelData.h"

LevelSaveData::LevelSaveData(LevelData& levelData, LevelData* obstacleData, bool isRotateLevel) {
    std::size_t pieces = levelData.Shapes().size();
    std::size_t total = pieces + (obstacleData ? obstacleData->Shapes().size() : 0);
    placedCellPositions.assign(total, std::nullopt);
    rotateCounts.assign(total, 0);
    minMoveCount = static_cast<int>(pieces);
    if (isRotateLevel) SetDefaultRotate(levelData, obstacleData);
}

LevelSaveData::LevelSaveData(const nlohmann::ordered_json& saveData) {
    LoadSave(saveData);
}

std::shared_ptr<LevelSaveData> LevelSaveData::Clone(const std::shared_ptr<LevelSaveData>& self) const {
    auto copy = std::make_shared<LevelSaveData>();
    copy->placedCellPositions = placedCellPositions;
    copy->rotateCounts = rotateCounts;
    copy->hintsPlaced = hintsPlaced;
    copy->isClone = true;
    copy->Origin = self;
    return copy;
}

nlohmann::ordered_json LevelSaveData::Save() const {
    const LevelSaveData* record = this;
    while (record->isClone && record->Origin) record = record->Origin.get();
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["placed_cell_positions"] = PositionsText(record->placedCellPositions);
    out["hints_placed"] = record->hintsPlaced;
    out["rotate_counts"] = record->rotateCounts;
    return out;
}

bool LevelSaveData::LoadSave(const nlohmann::ordered_json& saveData) {
    placedCellPositions.clear();
    hintsPlaced.clear();
    rotateCounts.clear();
    if (!saveData.is_object()) return false;
    bool intact = true;
    if (auto it = saveData.find("placed_cell_positions"); it != saveData.end() && it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        placedCellPositions = ParsePositions(text);
        if (placedCellPositions.empty() && !text.empty()) intact = false;
    } else {
        intact = false;
    }
    const std::size_t pieces = placedCellPositions.size();
    // A hint names a piece of this record, once; anything else is dropped (a long list of
    // repeats would otherwise build the same hint over and over at every start).
    if (auto it = saveData.find("hints_placed"); it != saveData.end() && it->is_array()) {
        std::vector<bool> seen(pieces, false);
        for (const auto& v : *it) {
            if (!v.is_number_integer() && !v.is_number_unsigned()) {
                intact = false;
                continue;
            }
            auto index = v.get<std::int64_t>();
            if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX))
                continue;
            if (index < 0 || static_cast<std::uint64_t>(index) >= pieces) continue;
            if (seen[static_cast<std::size_t>(index)]) continue;
            seen[static_cast<std::size_t>(index)] = true;
            hintsPlaced.push_back(static_cast<int>(index));
        }
    } else {
        intact = false;
    }
    rotateCounts.assign(pieces, 0);
    if (auto it = saveData.find("rotate_counts"); it != saveData.end() && it->is_array()) {
        std::size_t i = 0;
        for (const auto& v : *it) {
            if (i >= rotateCounts.size()) break;
            // A turn is one of six steps; any other value counts as unturned.
            if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() >= 0 &&
                v.get<std::int64_t>() < 6)
                rotateCounts[i] = v.get<int>();
            else if (v.is_number_unsigned() && v.get<std::uint64_t>() < 6)
                rotateCounts[i] = static_cast<int>(v.get<std::uint64_t>());
            ++i;
        }
    } else {
        intact = false;
    }
    return intact;
}

void LevelSaveData::SetDefaultRotate(LevelData& levelData, LevelData* /*obstacleData*/) {
    for (int& r : rotateCounts) r = 0;
    for (const auto& shape : levelData.Shapes()) {
        if (shape.index < 0 || static_cast<std::size_t>(shape.index) >= rotateCounts.size()) continue;
        rotateCounts[static_cast<std::size_t>(shape.index)] = (levelData.LevelIndex() * shape.index) % 6;
    }
}

int LevelSaveData::GetRemainedBlockCount() const {
    int count = 0;
    for (const auto& p : placedCellPositions)
        if (!p) ++count;
    return count;
}

std::string LevelSaveData::PositionsText(const std::vector<std::optional<CellPos>>& positions) {
    std::string text;
    for (const auto& p : positions) {
        if (!text.empty()) text += ',';
        text += p ? std::to_string(p->x) + "," + std::to_string(p->y) : std::string("-1,-1");
    }
    return text;
}

std::vector<std::optional<CellPos>> LevelSaveData::ParsePositions(const std::string& text) {
    std::vector<int> values;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        int v = 0;
        const char* first = text.data() + start;
        const char* last = text.data() + end;
        auto [ptr, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || ptr != last) return {};
        values.push_back(v);
        start = end + 1;
    }
    if (values.empty() || values.size() % 2 != 0) return {};
    std::vector<std::optional<CellPos>> positions;
    for (std::size_t i = 0; i < values.size(); i += 2) {
        if (values[i] == -1 || values[i + 1] == -1)
            positions.emplace_back(std::nullopt);
        else
            positions.emplace_back(CellPos(values[i], values[i + 1]));
    }
    return positions;
}
