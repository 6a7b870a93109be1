#pragma once

#include <vector>

#include "engine/art/SpriteFactory.h"

namespace engine::art {

// One icon drawing, 96 x 96, white on transparent except the coin.
[[nodiscard]] engine::Bitmap Icon(IconKind kind);
// The requested icons, in the request's order.
[[nodiscard]] std::vector<NamedSprite> BuildIcons(const std::vector<IconRequest>& icons);

// A gold coin with a hexagon emblem, size x size pixels.
[[nodiscard]] engine::Bitmap CoinPicture(int size);

}  // namespace engine::art
