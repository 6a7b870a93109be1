/*
 * Decides whether packs and levels are open, reading the answer afresh from the game's completion
 * marks, the preferences and the player's flags on each call. IsPackLocked holds the pack rules,
 * and IsPackShownLocked passes its result on to the list so that padlock and tap agree. Announcing
 * a pack also affects its lock, since an announced Star pack stays open.
 */
#include "progression/PackLocks.h"

#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "level/LevelData.h"
#include "progression/GameManager.h"
#include "progression/PackInfo.h"
#include "shell/CurrencyManager.h"

namespace {
struct OpenAllSwitch {
    std::function<bool()> openAll;
};
}  // namespace

// Returned by reference, so a caller installs or clears the switch by assigning to it.
std::function<bool()>& PackLocks::OpenAll() {
    return engine::AppState<OpenAllSwitch>().openAll;
}

bool PackLocks::IsPackAnnounced(const PackInfo& packInfo) {
    engine::App* app = engine::App::CurrentOrNull();
    // Without a running app no pack counts as announced.
    return app && app->GetPrefs().GetString(AnnouncementKey(packInfo.packId), "") == "true";
}

void PackLocks::SetPackAnnounced(const PackInfo& packInfo) {
    if (engine::App* app = engine::App::CurrentOrNull())
        app->GetPrefs().SetString(AnnouncementKey(packInfo.packId), "true");
}

bool PackLocks::IsLevelLocked(const GameManager& game, const LevelData& levelData) {
    if (game.unlockAllLevels || levelData.LevelIndex() <= 0) return false;
    auto mark = game.packLastCompletedLevel.find(levelData.PackId());
    // A pack without a mark has only its first level open.
    if (mark == game.packLastCompletedLevel.end()) return true;
    // The mark is a level index: with a mark of 3, level 4 is open and level 5 is locked.
    return mark->second + 1 < levelData.LevelIndex();
}

bool PackLocks::IsPackLocked(const GameManager& game, const PackInfo& packInfo) {
    // Calling an empty std::function throws, so it is tested first.
    if (OpenAll() && OpenAll()()) return false;
    switch (packInfo.unlockType) {
        case PackUnlockType::Star: {
            // Once announced, a pack stays open even if the completed count is below its
            // threshold. Otherwise a threshold of 20 locks it at 19 levels and opens it at 20.
            if (PlayerDataManager::Instance().UnlockAllPacks() || IsPackAnnounced(packInfo)) return false;
            return game.GetNumTotalCompletedLevels() < packInfo.unlockCoinsAmount;
        }
        case PackUnlockType::Rotate:
            return !PlayerDataManager::Instance().RotateModeEnabled();
        case PackUnlockType::None:
        case PackUnlockType::IAP:
            return false;
    }
    // Reached only by a value outside the enum, which PackInfo's cast from the table number lets
    // through; such a pack is open.
    return false;
}

bool PackLocks::TryUnlockPackWithCoins(GameManager& game, const PackInfo& packInfo) {
    CurrencyManager* currency = CurrencyManager::Instance();
    // Payment comes first, so a failed one leaves the unlocked packs unchanged.
    if (!currency || !currency->TrySpend("coins", packInfo.unlockCoinsAmount)) return false;
    game.unlockedPacks.insert(packInfo.packId);
    return true;
}

// The pack is not const because LevelDatas may have to make its levels here.
float PackLocks::GetPackProgress(const GameManager& game, PackInfo& packInfo) {
    const auto count = packInfo.LevelDatas().size();
    if (count == 0) return 0.0f;
    return static_cast<float>(game.GetNumCompletedLevels(packInfo)) / static_cast<float>(count);
}

bool PackLocks::IsPackShownLocked(const GameManager& game, const PackInfo& packInfo) {
    // The padlock says what a tap does: it is drawn exactly when the pack cannot be opened. A
    // pack open by its count but not yet announced opens (with its announcement) when tapped.
    return IsPackLocked(game, packInfo);
}
