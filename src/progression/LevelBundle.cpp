/*
 * Turns a table row into a LevelBundle, copying bid and key.
 */
#include "progression/LevelBundle.h"

#include "server/GameSpec.h"

LevelBundle::LevelBundle(const PacketDataSpecLevelBundle& row) : bid(row.bid), key(row.key) {}
