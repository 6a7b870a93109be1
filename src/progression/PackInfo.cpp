/*
 * Carries a pack's table values and makes its LevelData objects on demand. Either getter calls
 * CreateLevelDatas when its list is unset, which fetches the pack's texts from GameDataLoader and
 * fills both lists through SetLevelTexts. An unset optional means "not made yet", while an empty
 * vector means "made, but without levels".
 */
#include "progression/PackInfo.h"

#include "level/LevelData.h"
#include "server/GameDataLoader.h"
#include "server/LevelPack.h"
#include "server/PackData.h"

PackInfo::PackInfo(const LevelPack& row)
    : packId(std::to_string(row.pid)),
      packName(row.keyName),
      packDescription(row.keyDesc),
      unlockType(static_cast<PackUnlockType>(row.unlockType)),
      unlockCoinsAmount(row.coins),
      unlockIAPProductId(row.productKey) {}

// Defaulted here because destroying the unique_ptr members needs the full LevelData type, which
// the header only declares.
PackInfo::PackInfo(PackInfo&&) noexcept = default;
PackInfo& PackInfo::operator=(PackInfo&&) noexcept = default;
PackInfo::~PackInfo() = default;

const std::vector<std::unique_ptr<LevelData>>& PackInfo::LevelDatas() {
    if (!levelDatas) CreateLevelDatas();
    return *levelDatas;
}

const std::vector<std::unique_ptr<LevelData>>& PackInfo::ObstacleDatas() {
    if (!obstacleDatas) CreateLevelDatas();
    return *obstacleDatas;
}

void PackInfo::CreateLevelDatas() {
    LevelDataList* list = GameDataLoader::GetPack(packId);
    // Storing empty lists marks the pack as made, so later calls do not look it up again.
    if (!list) {
        levelDatas.emplace();
        obstacleDatas.emplace();
        return;
    }
    SetLevelTexts(list->datas, list->obstacleDatas);
}

void PackInfo::SetLevelTexts(const std::vector<std::string>& levels,
                             const std::vector<std::string>& obstacles) {
    // Replacing the vectors destroys the earlier level objects, and pointers taken from them end
    // here.
    levelDatas.emplace();
    obstacleDatas.emplace();
    for (std::size_t i = 0; i < levels.size(); ++i) {
        int index = static_cast<int>(i);
        auto level = std::make_unique<LevelData>(levels[i], packId, index);
        // A shorter obstacle list counts as empty texts for the remaining levels.
        std::string obstacle = i < obstacles.size() ? obstacles[i] : std::string();
        // A level without an obstacle layout gets its own board without pieces.
        if (obstacle.empty()) obstacle = level->GetDataByGridCellType(false);
        obstacleDatas->push_back(std::make_unique<LevelData>(obstacle, packId, index));
        // Moved last, since the fallback obstacle text above is read from this level.
        levelDatas->push_back(std::move(level));
    }
}
