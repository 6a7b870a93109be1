/*
 * Copies the row field by field, so the pack can outlive the row.
 */
#include "server/LevelPack.h"

#include "tables/GameSpec.h"

LevelPack::LevelPack(const PacketDataSpecLevelPack& row)
    : bid(row.bid),
      pid(row.pid),
      keyName(row.key_name),
      keyDesc(row.key_desc),
      unlockType(row.unlock_type),
      coins(row.coins),
      productKey(row.product_key) {}
