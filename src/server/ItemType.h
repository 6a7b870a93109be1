#pragma once

#include <string>

// What the player can own. Reward lists are flat (ItemType, amount) pairs.
enum class ItemType : int {
    Hint = 0,
    Coin = 1,
    ADRemoved = 2,
    Last = 3,  // end marker, never stored
};

// Where a reward came from; reported with earned hints.
enum class ITEM_GET_PATH : int {
    DailyReward = 0,
    QuestReward = 1,
    InGameRewardAD = 2,
    DailyMisisonReward = 3,
    Shop = 4,
    Other = 5,
    Subscribe = 6,
    FreeCoin = 7,
    StarterPack = 8,
};

// The enumeration value's name ("Hint", "Coin", "ADRemoved", "Last"); stored keys are built from it.
[[nodiscard]] std::string ItemTypeName(ItemType type);
[[nodiscard]] std::string ItemGetPathName(ITEM_GET_PATH path);
