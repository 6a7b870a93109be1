// The player's progress: completion marks, per-level records and the ad counters, kept in the
// save file "game".
#include "progression/SessionProgress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "engine/App.h"
#include "engine/Number.h"
#include "level/LevelData.h"

namespace {

// Without a running app the system clock answers, so Load can still set a start time for the
// adverts.
double NowMilliseconds() {
    if (engine::App* app = engine::App::CurrentOrNull()) return app->GetClock().UtcMilliseconds();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

// (pack number, level index) of a global level id: 60 levels per pack, counting from 1.
std::pair<int, int> SplitGid(int gid) {
    // Taking 1 off first keeps a pack's last level in its pack: 60 gives (1, 59) and 61 gives (2,
    // 0). The id must be at least 1, since 0 would give index -1; both callers test for that.
    return {(gid - 1) / SessionProgress::LEVELS_PER_PACK + 1, (gid - 1) % SessionProgress::LEVELS_PER_PACK};
}

// --- stored values, each within its range or absent ---------------------------------------------

constexpr std::size_t MAX_ID_LENGTH = 64;
// Level starts until the next advert; counted down at every start, so it may go below zero.
constexpr std::int64_t MAX_AD_COUNT = 1'000'000'000;
// 2200-01-01 00:00 UTC in milliseconds.
constexpr double MAX_TIMESTAMP_MS = 7258118400000.0;

// A pack or level id: a short text.
std::optional<std::string> IdText(const nlohmann::ordered_json& v) {
    if (!v.is_string()) return std::nullopt;
    const auto& text = v.get_ref<const std::string&>();
    // The length is counted in bytes, and an empty text is refused because it could not name a
    // pack or level.
    if (text.empty() || text.size() > MAX_ID_LENGTH) return std::nullopt;
    return text;
}

// A whole number within [low, high]; numbers written as floats or beyond the range are absent.
std::optional<std::int64_t> IntegerIn(const nlohmann::ordered_json& v, std::int64_t low, std::int64_t high) {
    // Tested first because the library also calls unsigned values integers, and one above the
    // signed range would turn negative when read as signed. Only the upper bound is checked here,
    // so low must be zero or less, as it is for both callers.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (high < 0 || u > static_cast<std::uint64_t>(high)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (!v.is_number_integer()) return std::nullopt;
    auto i = v.get<std::int64_t>();
    if (i < low || i > high) return std::nullopt;
    return i;
}

std::optional<int> LevelIndexValue(const nlohmann::ordered_json& v) {
    // With 60 levels per pack the highest index is 59, so a stored 60 counts as absent.
    auto i = IntegerIn(v, 0, SessionProgress::LEVELS_PER_PACK - 1);
    if (!i) return std::nullopt;
    return static_cast<int>(*i);
}

std::optional<int> AdCountValue(const nlohmann::ordered_json& root, const char* key) {
    auto it = root.find(key);
    if (it == root.end()) return std::nullopt;
    auto i = IntegerIn(*it, -MAX_AD_COUNT, MAX_AD_COUNT);
    if (!i) return std::nullopt;
    // The cast cannot overflow, as the allowed billion fits in a 32-bit int.
    return static_cast<int>(*i);
}

std::optional<double> TimestampValue(const nlohmann::ordered_json& root, const char* key) {
    auto it = root.find(key);
    // Whole numbers and floats are both accepted here, unlike for the counters.
    if (it == root.end() || !it->is_number()) return std::nullopt;
    double v = it->get<double>();
    // NaN would pass both range comparisons, since each is false for it, so finiteness has to be
    // tested on its own.
    if (!std::isfinite(v) || v < 0.0 || v > MAX_TIMESTAMP_MS) return std::nullopt;
    return v;
}

// With the marks unreadable, a record with every piece on the board is a level that was solved.
void RecoverMarksFromRecords(const std::map<std::string, std::shared_ptr<LevelSaveData>>& records,
                             std::map<std::string, int>& marks) {
    for (const auto& [id, record] : records) {
        const auto& placed = record->placedCellPositions;
        // The test for empty is needed because any_of finds nothing in an empty list, and a record
        // without pieces would then pass as solved.
        if (placed.empty() || std::any_of(placed.begin(), placed.end(), [](const auto& p) { return !p; }))
            continue;
        // The id is the pack, an underscore and the index: "2_14" yields pack "2" and index 14.
        auto sep = id.find('_');
        if (sep == std::string::npos) continue;
        auto index = engine::ParseNumber(std::string_view(id).substr(sep + 1));
        if (!index || *index < 0 || *index >= SessionProgress::LEVELS_PER_PACK) continue;
        const std::string pack = id.substr(0, sep);
        auto it = marks.find(pack);
        // A mark is only ever raised, so one that was readable survives and the furthest solved
        // record wins, whatever the order of the records.
        if (it == marks.end() || it->second < *index) marks[pack] = *index;
    }
}

}  // namespace

// Writes every key that Load looks for, empty lists included, because Load takes a missing key as
// damage.
nlohmann::ordered_json SessionProgress::Save() const {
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
        // Relies on the map holding no null record; the code that fills it stores freshly made
        // ones.
        entry["data"] = record->Save();
        records.push_back(std::move(entry));
    }
    root["level_save_datas"] = std::move(records);
    root["num_levels_till_ad"] = NumLevelsTillAd;
    root["last_ad_timestamp"] = LastAdTimestamp;
    return root;
}

// Returns true when something had to be dropped or replaced. With no file, or a root that is no
// object, it sets fresh advert counters and returns false. Entries are added to the containers
// without clearing them first, so it expects an object that holds no progress yet.
bool SessionProgress::Load(bool exists, const nlohmann::ordered_json& saveData) {
    if (!exists || !saveData.is_object()) {
        NumLevelsTillAd = numLevelsBetweenAds;
        LastAdTimestamp = NowMilliseconds();
        return false;
    }
    // A damaged file loses only what cannot be read (a value out of its range counts as absent);
    // of duplicate entries the last one wins. Whatever is dropped stays in a copy of the file.
    bool damaged = false;
    if (auto it = saveData.find("unlocked_packs"); it != saveData.end() && it->is_array()) {
        for (const auto& v : *it) {
            if (auto id = IdText(v))
                unlockedPacks.insert(*id);
            else
                damaged = true;
        }
    } else {
        damaged = true;
    }
    // Kept apart from the general flag because damaged marks can be rebuilt, but only once the
    // records further down are loaded.
    bool marksDamaged = false;
    if (auto it = saveData.find("last_completed"); it != saveData.end() && it->is_array()) {
        for (const auto& entry : *it) {
            std::optional<std::string> pack;
            std::optional<int> level;
            if (entry.is_object()) {
                if (auto p = entry.find("pack_id"); p != entry.end()) pack = IdText(*p);
                if (auto l = entry.find("last_completed_level"); l != entry.end())
                    level = LevelIndexValue(*l);
            }
            // Both parts are needed: an index without a pack, or a pack without a valid index, is
            // dropped and triggers the recovery.
            if (!pack || !level) {
                marksDamaged = true;
                continue;
            }
            packLastCompletedLevel[*pack] = *level;
        }
    } else {
        marksDamaged = true;
    }
    if (auto it = saveData.find("level_save_datas"); it != saveData.end() && it->is_array()) {
        for (const auto& entry : *it) {
            std::optional<std::string> id;
            // For an entry that is no object this is the end iterator and the id stays empty, so
            // the test below drops it.
            auto data = entry.is_object() ? entry.find("data") : entry.end();
            if (entry.is_object())
                if (auto i = entry.find("id"); i != entry.end()) id = IdText(*i);
            if (!id || data == entry.end()) {
                damaged = true;
                continue;
            }
            auto record = std::make_shared<LevelSaveData>();
            // A record that loads only in part is still stored, with whatever LoadSave left in it,
            // and the file is reported as damaged.
            if (!record->LoadSave(*data)) damaged = true;
            levelSaveDatas[*id] = std::move(record);
        }
    } else {
        damaged = true;
    }
    if (marksDamaged) {
        damaged = true;
        // Runs after the record loop, since it reads the records, and adds to the marks that could
        // be read instead of replacing them.
        RecoverMarksFromRecords(levelSaveDatas, packLastCompletedLevel);
    }
    if (auto v = AdCountValue(saveData, "num_levels_till_ad")) {
        NumLevelsTillAd = *v;
    } else {
        damaged = true;
        // An unreadable counter starts a full interval again, just as without a file.
        NumLevelsTillAd = numLevelsBetweenAds;
    }
    if (auto v = TimestampValue(saveData, "last_ad_timestamp")) {
        LastAdTimestamp = *v;
    } else {
        damaged = true;
        // Taking the present moment makes the time since the last advert count from this load.
        LastAdTimestamp = NowMilliseconds();
    }
    return damaged;
}

// Hands out the stored record when it still covers the level's pieces and otherwise makes a new
// one. Without an obstacle layout the result is always new and the stored record is left alone.
std::shared_ptr<LevelSaveData> SessionProgress::GetLevelSaveData(LevelData& levelData,
                                                                 LevelData* obstacleData,
                                                                 bool isRotateLevel) {
    auto it = levelSaveDatas.find(levelData.Id());
    if (!obstacleData || it == levelSaveDatas.end())
        return CreateLevelSaveData(levelData, obstacleData, isRotateLevel);
    std::size_t needed = levelData.Shapes().size() + obstacleData->Shapes().size();
    // With 9 level shapes and 3 obstacle shapes, 12 positions are needed: a record with 12 or more
    // is reused, one with 11 is replaced.
    if (it->second->placedCellPositions.size() >= needed) return it->second;
    // The level's pieces changed since the record was made.
    auto fresh = std::make_shared<LevelSaveData>(levelData, obstacleData, isRotateLevel);
    // The map entry now points to the new record. Anyone still holding the old pointer keeps a
    // valid object, but its changes no longer reach Save.
    it->second = fresh;
    return fresh;
}

// With an obstacle layout this replaces any record stored under the level's id, so earlier
// progress on that level is lost. GetLevelSaveData avoids it by looking first.
std::shared_ptr<LevelSaveData> SessionProgress::CreateLevelSaveData(LevelData& levelData,
                                                                    LevelData* obstacleData,
                                                                    bool isRotateLevel) {
    auto record = std::make_shared<LevelSaveData>(levelData, obstacleData, isRotateLevel);
    // Levels played without an obstacle layout (daily puzzle, editor test) are never stored.
    if (obstacleData) levelSaveDatas[levelData.Id()] = record;
    return record;
}

std::shared_ptr<LevelSaveData> SessionProgress::GetLevelSaveData(int gid) const {
    if (gid < 1) return nullptr;
    auto [p, i] = SplitGid(gid);
    // Rebuilds the text key with the index counted from 0, so global id 61 is looked up as "2_0".
    auto it = levelSaveDatas.find(std::to_string(p) + "_" + std::to_string(i));
    return it == levelSaveDatas.end() ? nullptr : it->second;
}

bool SessionProgress::IsLevelCompleted(const LevelData& levelData) const {
    auto it = packLastCompletedLevel.find(levelData.PackId());
    // There is one mark per pack, not one per level: a mark of 7 makes indexes 0 to 7 all
    // completed, even those that were never played.
    return it != packLastCompletedLevel.end() && it->second >= levelData.LevelIndex();
}

bool SessionProgress::IsLevelCompleted(const std::string& id) const {
    auto sep = id.find('_');
    if (sep == std::string::npos) return false;
    auto p = engine::ParseNumber(std::string_view(id).substr(0, sep));
    auto i = engine::ParseNumber(std::string_view(id).substr(sep + 1));
    // An id whose parts are not both numbers counts as not completed.
    if (!p || !i) return false;
    auto it = packLastCompletedLevel.find(std::to_string(*p));
    return it != packLastCompletedLevel.end() && it->second >= *i;
}

bool SessionProgress::IsLevelCompleted(int gid) const {
    if (gid < 1) return false;
    auto [p, i] = SplitGid(gid);
    auto it = packLastCompletedLevel.find(std::to_string(p));
    return it != packLastCompletedLevel.end() && it->second >= i;
}

void SessionProgress::SetLevelComplete(const LevelData& levelData) {
    auto it = packLastCompletedLevel.find(levelData.PackId());
    // -1 for a pack without a mark lets its first level, index 0, count as progress.
    int mark = it == packLastCompletedLevel.end() ? -1 : it->second;
    // The mark never goes down: at 7, solving index 3 leaves 7 and solving index 9 makes it 9.
    if (mark < levelData.LevelIndex()) packLastCompletedLevel[levelData.PackId()] = levelData.LevelIndex();
}

// Goes through the stored records, so a completed level without one is not counted. The mark test
// leaves out levels that have a record but are not completed, and a time equal to the limit
// counts.
int SessionProgress::GetCountOfLevelCompletedInTime(float time) const {
    int count = 0;
    for (const auto& [id, record] : levelSaveDatas)
        if (IsLevelCompleted(id) && record->timeToSolve <= time) ++count;
    return count;
}

int SessionProgress::GetNumTotalCompletedLevels() const {
    int total = 0;
    // Marks are indexes from 0, hence the added 1: marks of 4 and 0 make 5 + 1 = 6 levels.
    for (const auto& [pack, mark] : packLastCompletedLevel) total += mark + 1;
    return total;
}

int SessionProgress::GetNumCompletedLevels(const std::string& packId) const {
    auto it = packLastCompletedLevel.find(packId);
    // A pack without a mark gives 0, while a mark of 0 gives 1.
    return it == packLastCompletedLevel.end() ? 0 : it->second + 1;
}

