#pragma once

#include <string>

struct PacketDataSpecLevelBundle;

// One row of the bundle table.
struct LevelBundle {
    int bid = 0;
    std::string key;  // localisation key of the bundle's name

    LevelBundle() = default;
    LevelBundle(int bundleId, std::string bundleKey) : bid(bundleId), key(std::move(bundleKey)) {}
    explicit LevelBundle(const PacketDataSpecLevelBundle& row);
};
