#pragma once

#include <string>

struct PacketDataSpecLevelPack;

// One row of the pack table.
struct LevelPack {
    int bid = 0;
    int pid = 0;
    std::string keyName;     // localisation key of the pack's name
    std::string keyDesc;     // localisation key of its description
    int unlockType = 0;      // a PackUnlockType: 0 open, 1 rotate mode, 2 sold in the shop, 3 by level count
    int coins = 0;           // for a level-count pack, the completed levels that open it
    std::string productKey;  // store product of a pack sold in the shop; empty otherwise

    LevelPack() = default;
    explicit LevelPack(const PacketDataSpecLevelPack& row);
};
