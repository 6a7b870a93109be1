#pragma once

#include <vector>

#include "engine/art/SpriteFactory.h"

namespace engine::art {

// The interface icons ("icon_..."), 96 x 96, white on transparent except the coin.
[[nodiscard]] std::vector<NamedSprite> BuildIcons();

// A gold coin with a hexagon emblem, size x size pixels.
[[nodiscard]] engine::Bitmap CoinPicture(int size);

}  // namespace engine::art
