/*
 * Turns the two item enumerations into text, spelled exactly like their enumerators. A value
 * outside the enumeration falls past the switch and gives its number instead.
 */
#include "server/ItemType.h"

// Since stored keys are built from these names, changing one would orphan what players already
// have saved under it.
std::string ItemTypeName(ItemType type) {
    switch (type) {
        case ItemType::Hint:
            return "Hint";
        case ItemType::Coin:
            return "Coin";
        case ItemType::ADRemoved:
            return "ADRemoved";
        case ItemType::Last:
            return "Last";
    }
    // For example, a value of 9 gives "9".
    return std::to_string(static_cast<int>(type));
}

std::string ItemGetPathName(ITEM_GET_PATH path) {
    switch (path) {
        case ITEM_GET_PATH::DailyReward:
            return "DailyReward";
        case ITEM_GET_PATH::QuestReward:
            return "QuestReward";
        case ITEM_GET_PATH::InGameRewardAD:
            return "InGameRewardAD";
        case ITEM_GET_PATH::DailyMisisonReward:
            return "DailyMisisonReward";
        case ITEM_GET_PATH::Shop:
            return "Shop";
        case ITEM_GET_PATH::Other:
            return "Other";
        case ITEM_GET_PATH::Subscribe:
            return "Subscribe";
        case ITEM_GET_PATH::FreeCoin:
            return "FreeCoin";
        case ITEM_GET_PATH::StarterPack:
            return "StarterPack";
    }
    return std::to_string(static_cast<int>(path));
}
