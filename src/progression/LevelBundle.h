#pragma once

#include <string>

struct PacketDataSpecLevelBundle;

// One row of the bundle table.
struct LevelBundle {
    int bid = 0;
    std::string key;  // localisation key of the bundle's name

    LevelBundle() = default;
    LevelBundle(int bid, std::string key) : bid(bid), key(std::move(key)) {}
    explicit LevelBundle(const PacketDataSpecLevelBundle& row);
};
