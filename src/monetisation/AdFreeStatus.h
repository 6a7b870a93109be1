#pragma once

#include "economy/PlayerDataManager.h"
#include "server/ItemType.h"

// Whether the player plays without banner and interstitials (rewarded adverts stay available):
// the subscription's ad-free flag, or an owned ad-removal item. The one place that decides it.
[[nodiscard]] inline bool IsPlayerAdFree() {
    if (!PlayerDataManager::Exists()) return false;
    const PlayerDataManager& player = PlayerDataManager::Instance();
    return player.ADFree() || player.GetItemAmount(ItemType::ADRemoved) > 0;
}
