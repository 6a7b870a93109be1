// The front's part of the "game" save file: the progress itself lives in SessionProgress.
#include "progression/GameManager.h"
#include "progression/PackInfo.h"
#include "progression/SessionProgress.h"
#include "shell/SaveManager.h"

// The result of the progress part goes out unchanged, so a field kept in GameManager itself is not
// saved unless SessionProgress writes it too.
nlohmann::ordered_json GameManager::Save() {
    return progressPart->Save();
}

void GameManager::LoadSaveData(bool exists, const nlohmann::ordered_json& saveData) {
    // A true result from Load asks for the file stored under SaveId() to be kept as a damaged
    // copy. Without a SaveManager instance that step is skipped, and the load itself has already
    // run.
    if (progressPart->Load(exists, saveData))
        if (SaveManager* saves = SaveManager::Instance()) saves->KeepDamagedCopy(SaveId());
}

int GameManager::GetCountOfCrown() const {
    int crowns = 0;
    // Crowns are counted afresh from bundleInfos on each call, so an empty list gives 0. The match
    // must be exact: a pack one level short of LEVELS_PER_PACK adds nothing, and two full packs
    // among three give 2. Pack entries must not be null, since each is dereferenced.
    for (const auto& bundle : bundleInfos)
        for (const auto& pack : bundle.packInfos)
            if (GetNumCompletedLevels(*pack) == GameOptions::LEVELS_PER_PACK) ++crowns;
    return crowns;
}

std::shared_ptr<LevelSaveData> GameManager::GetLevelSaveData(LevelData& levelData, LevelData* obstacleData,
                                                             bool isRotateLevel) {
    return progressPart->GetLevelSaveData(levelData, obstacleData, isRotateLevel);
}

std::shared_ptr<LevelSaveData> GameManager::GetLevelSaveData(int gid) const {
    return progressPart->GetLevelSaveData(gid);
}

std::shared_ptr<LevelSaveData> GameManager::CreateLevelSaveData(LevelData& levelData, LevelData* obstacleData,
                                                                bool isRotateLevel) {
    return progressPart->CreateLevelSaveData(levelData, obstacleData, isRotateLevel);
}

bool GameManager::IsLevelCompleted(const LevelData& levelData) const {
    return progressPart->IsLevelCompleted(levelData);
}

bool GameManager::IsLevelCompleted(const std::string& id) const {
    return progressPart->IsLevelCompleted(id);
}

bool GameManager::IsLevelCompleted(int gid) const {
    return progressPart->IsLevelCompleted(gid);
}

void GameManager::SetLevelComplete(const LevelData& levelData) {
    progressPart->SetLevelComplete(levelData);
}

int GameManager::GetCountOfLevelCompletedInTime(float time) const {
    return progressPart->GetCountOfLevelCompletedInTime(time);
}
