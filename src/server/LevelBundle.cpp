/*
 * Copies the row's values, so the bundle can outlive the row.
 */
#include "server/LevelBundle.h"

#include "tables/GameSpec.h"

LevelBundle::LevelBundle(const PacketDataSpecLevelBundle& row) : bid(row.bid), key(row.key) {}
