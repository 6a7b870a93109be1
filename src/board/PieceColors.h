#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/Color.h"

// The ten piece colours of the game, in the order the tile pictures "hex_tile_0" .. "hex_tile_9"
// are drawn. A piece's colour is (piece number + 4 x colour index) mod 10.
namespace PieceColors {

inline constexpr std::array<std::uint32_t, 10> RGB = {0xce280d, 0x1a976b, 0x983cc5, 0xe45d1b, 0x0194c5,
                                                      0xce2486, 0xf3b204, 0x2b4fc1, 0x6ea827, 0x7e40ff};

// The table as colours (built once).
[[nodiscard]] const std::vector<engine::Color>& Colors();
// The slot of a piece's colour for a level's colour index, always within 0 .. 9.
[[nodiscard]] int SlotFor(int pieceIndex, int colorIndex);

}  // namespace PieceColors
