// The level session's progress: completion marks, per-level records and the ad counters, kept in
// the save file "game".
#include <charconv>

#include "engine/App.h"
#include "progression/GameManager.h"

namespace {

std::optional<int> ParseInt(std::string_view text) {
    int v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

double NowMilliseconds() {
    if (engine::App* app = engine::App::CurrentOrNull()) return app->GetClock().UtcMilliseconds();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

// (pack number, level index) of a global level id: 60 levels per pack, counting from 1.
std::pair<int, int> SplitGid(int gid) {
    return {(gid - 1) / GameManager::LEVELS_PER_PACK + 1, (gid - 1) % GameManager::LEVELS_PER_PACK};
}

}  // namespace

nlohmann::ordered_json GameManager::Save() {
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    nlohmann::ordered_json unlocked = nlohmann::ordered_json::array();
    for (const auto& id : unlockedPacks) unlocked.push_back(id);
    root["unlocked_packs"] = std::move(unlocked);

    nlohmann::ordered_json marks = nlohmann::ordered_json::array();
    for (const auto& [packId, level] : packLastCompletedLevel) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        entry["pack_id"] = packId;
        entry["last_completed_level"] = level;
        marks.push_back(std::move(entry));
    }
    root["last_completed"] = std::move(marks);

    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    for (const auto& [id, record] : levelSaveDatas) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        entry["id"] = id;
        entry["data"] = record->Save();
        records.push_back(std::move(entry));
    }
    root["level_save_datas"] = std::move(records);
    root["num_levels_till_ad"] = NumLevelsTillAd;
    root["last_ad_timestamp"] = LastAdTimestamp;
    return root;
}

void GameManager::LoadSaveData(bool exists, const nlohmann::ordered_json& saveData) {
    if (!exists || !saveData.is_object()) {
        NumLevelsTillAd = numLevelsBetweenAds;
        LastAdTimestamp = NowMilliseconds();
        return;
    }
    // A damaged file loses only what cannot be read; of duplicate entries the last one wins.
    if (auto it = saveData.find("unlocked_packs"); it != saveData.end() && it->is_array())
        for (const auto& v : *it)
            if (v.is_string()) unlockedPacks.insert(v.get<std::string>());
    if (auto it = saveData.find("last_completed"); it != saveData.end() && it->is_array()) {
        for (const auto& entry : *it) {
            if (!entry.is_object()) continue;
            auto pack = entry.find("pack_id");
            auto level = entry.find("last_completed_level");
            if (pack == entry.end() || !pack->is_string() || level == entry.end() ||
                !level->is_number_integer())
                continue;
            packLastCompletedLevel[pack->get<std::string>()] = level->get<int>();
        }
    }
    if (auto it = saveData.find("level_save_datas"); it != saveData.end() && it->is_array()) {
        for (const auto& entry : *it) {
            if (!entry.is_object()) continue;
            auto id = entry.find("id");
            auto data = entry.find("data");
            if (id == entry.end() || !id->is_string() || data == entry.end()) continue;
            levelSaveDatas[id->get<std::string>()] = std::make_shared<LevelSaveData>(*data);
        }
    }
    if (auto it = saveData.find("num_levels_till_ad"); it != saveData.end() && it->is_number())
        NumLevelsTillAd = it->get<int>();
    else
        NumLevelsTillAd = numLevelsBetweenAds;
    if (auto it = saveData.find("last_ad_timestamp"); it != saveData.end() && it->is_number())
        LastAdTimestamp = it->get<double>();
    else
        LastAdTimestamp = NowMilliseconds();
}

std::shared_ptr<LevelSaveData> GameManager::GetLevelSaveData(LevelData& levelData, LevelData* obstacleData,
                                                             bool isRotateLevel) {
    auto it = levelSaveDatas.find(levelData.Id());
    if (!obstacleData || it == levelSaveDatas.end())
        return CreateLevelSaveData(levelData, obstacleData, isRotateLevel);
    std::size_t needed = levelData.Shapes().size() + obstacleData->Shapes().size();
    if (it->second->placedCellPositions.size() >= needed) return it->second;
    // The level's pieces changed since the record was made.
    auto fresh = std::make_shared<LevelSaveData>(levelData, obstacleData, isRotateLevel);
    it->second = fresh;
    return fresh;
}

std::shared_ptr<LevelSaveData> GameManager::CreateLevelSaveData(LevelData& levelData, LevelData* obstacleData,
                                                                bool isRotateLevel) {
    auto record = std::make_shared<LevelSaveData>(levelData, obstacleData, isRotateLevel);
    // Levels played without an obstacle layout (daily puzzle, editor test) are never stored.
    if (obstacleData) levelSaveDatas[levelData.Id()] = record;
    return record;
}

std::shared_ptr<LevelSaveData> GameManager::GetLevelSaveData(int gid) const {
    if (gid < 1) return nullptr;
    auto [p, i] = SplitGid(gid);
    auto it = levelSaveDatas.find(std::to_string(p) + "_" + std::to_string(i));
    return it == levelSaveDatas.end() ? nullptr : it->second;
}

bool GameManager::IsLevelCompleted(const LevelData& levelData) const {
    auto it = packLastCompletedLevel.find(levelData.PackId());
    return it != packLastCompletedLevel.end() && it->second >= levelData.LevelIndex();
}

bool GameManager::IsLevelCompleted(const std::string& id) const {
    auto sep = id.find('_');
    if (sep == std::string::npos) return false;
    auto p = ParseInt(std::string_view(id).substr(0, sep));
    auto i = ParseInt(std::string_view(id).substr(sep + 1));
    if (!p || !i) return false;
    auto it = packLastCompletedLevel.find(std::to_string(*p));
    return it != packLastCompletedLevel.end() && it->second >= *i;
}

bool GameManager::IsLevelCompleted(int gid) const {
    if (gid < 1) return false;
    auto [p, i] = SplitGid(gid);
    auto it = packLastCompletedLevel.find(std::to_string(p));
    return it != packLastCompletedLevel.end() && it->second >= i;
}

void GameManager::SetLevelComplete(const LevelData& levelData) {
    auto it = packLastCompletedLevel.find(levelData.PackId());
    int mark = it == packLastCompletedLevel.end() ? -1 : it->second;
    if (mark < levelData.LevelIndex()) packLastCompletedLevel[levelData.PackId()] = levelData.LevelIndex();
}

int GameManager::GetCountOfCrown() const {
    int crowns = 0;
    for (const auto& bundle : bundleInfos)
        for (const auto& pack : bundle.packInfos)
            if (GetNumCompletedLevels(*pack) == LEVELS_PER_PACK) ++crowns;
    return crowns;
}

int GameManager::GetCountOfLevelCompletedInTime(float time) const {
    int count = 0;
    for (const auto& [id, record] : levelSaveDatas)
        if (IsLevelCompleted(id) && record->timeToSolve <= time) ++count;
    return count;
}
