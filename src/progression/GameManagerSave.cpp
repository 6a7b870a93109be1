// The front's part of the "game" save file: the progress itself lives in SessionProgress.
#include "progression/GameManager.h"
#include "progression/PackInfo.h"
#include "shell/SaveManager.h"

nlohmann::ordered_json GameManager::Save() {
    return progress.Save();
}

void GameManager::LoadSaveData(bool exists, const nlohmann::ordered_json& saveData) {
    if (progress.Load(exists, saveData))
        if (SaveManager* saves = SaveManager::Instance()) saves->KeepDamagedCopy(SaveId());
}

int GameManager::GetCountOfCrown() const {
    int crowns = 0;
    for (const auto& bundle : bundleInfos)
        for (const auto& pack : bundle.packInfos)
            if (GetNumCompletedLevels(*pack) == LEVELS_PER_PACK) ++crowns;
    return crowns;
}
