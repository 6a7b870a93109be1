#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "progression/PackUnlockType.h"

class LevelData;
struct LevelPack;

// One playable pack: its table values and, made on first use, its levels and the obstacle
// layouts index-aligned with them. The level objects live as long as the pack.
class PackInfo {
public:
    std::string packId;
    std::string packName;         // localisation key
    std::string packDescription;  // localisation key
    PackUnlockType unlockType = PackUnlockType::None;
    int unlockCoinsAmount = 0;
    std::string unlockIAPProductId;
    bool IsRotateModePack = false;

    PackInfo() = default;
    explicit PackInfo(const LevelPack& row);
    PackInfo(PackInfo&&) noexcept;
    PackInfo& operator=(PackInfo&&) noexcept;
    ~PackInfo();

    // The pack's levels, made from the game data's level list on first use (empty without one).
    [[nodiscard]] const std::vector<std::unique_ptr<LevelData>>& LevelDatas();
    [[nodiscard]] const std::vector<std::unique_ptr<LevelData>>& ObstacleDatas();
    // Gives the pack these level texts (index-aligned; an empty obstacle text means the level's
    // board without pieces), replacing any made before.
    void SetLevelTexts(const std::vector<std::string>& levels, const std::vector<std::string>& obstacles);
    [[nodiscard]] bool HasLevelDatas() const { return levelDatas.has_value(); }

private:
    void CreateLevelDatas();
    std::optional<std::vector<std::unique_ptr<LevelData>>> levelDatas;
    std::optional<std::vector<std::unique_ptr<LevelData>>> obstacleDatas;
};
