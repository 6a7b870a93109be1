#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "progression/LevelSaveData.h"
#include "server/GameOptions.h"

class LevelData;

// The player's progress as plain data: the completion mark of each pack (its last completed level
// index), the record of every level played from a pack, the unlocked packs and the advert
// counters, with the "game" save file's text. Nothing here needs a running game.
class SessionProgress {
public:
    static constexpr int LEVELS_PER_PACK = GameOptions::LEVELS_PER_PACK;

    std::map<std::string, int> packLastCompletedLevel;
    std::map<std::string, std::shared_ptr<LevelSaveData>> levelSaveDatas;
    std::set<std::string> unlockedPacks;
    int NumLevelsTillAd = 0;
    double LastAdTimestamp = 0.0;
    int numLevelsBetweenAds = 3;

    [[nodiscard]] nlohmann::ordered_json Save() const;
    // Reads a save file's text (exists false: none was found). A damaged file loses only what
    // cannot be read; answers whether anything was dropped.
    bool Load(bool exists, const nlohmann::ordered_json& saveData);

    // The level's record: the stored one, a fresh one when the level's pieces changed, or a new
    // one (stored only for levels with an obstacle layout).
    [[nodiscard]] std::shared_ptr<LevelSaveData> GetLevelSaveData(LevelData& levelData,
                                                                  LevelData* obstacleData,
                                                                  bool isRotateLevel);
    // The stored record of a global level id, or null when there is none.
    [[nodiscard]] std::shared_ptr<LevelSaveData> GetLevelSaveData(int gid) const;
    std::shared_ptr<LevelSaveData> CreateLevelSaveData(LevelData& levelData, LevelData* obstacleData,
                                                       bool isRotateLevel);
    [[nodiscard]] bool IsLevelCompleted(const LevelData& levelData) const;
    [[nodiscard]] bool IsLevelCompleted(const std::string& id) const;
    [[nodiscard]] bool IsLevelCompleted(int gid) const;
    // Moves the pack's mark up to the level (never down).
    void SetLevelComplete(const LevelData& levelData);
    [[nodiscard]] int GetNumTotalCompletedLevels() const;
    [[nodiscard]] int GetNumCompletedLevels(const std::string& packId) const;
    [[nodiscard]] int GetCountOfLevelCompletedInTime(float time) const;
};
