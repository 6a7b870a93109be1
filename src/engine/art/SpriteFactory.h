#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Bitmap.h"
#include "engine/art/ArtRequest.h"

// The art, drawn by code once at start-up. Every picture is an engine::Bitmap (RGBA, straight alpha)
// under a stable name; the renderer turns them into textures. Pictures marked "white" are meant to be
// tinted by the colour of the image that shows them; the others carry their own colours and are shown
// with a white tint.
//
// The stock pictures below are always drawn. The colour tiles (256 x 222, like a board cell) and the
// icons (96 x 96) are drawn as an ArtRequest names them.
//
// | name                     | size      | look                                                        |
// |--------------------------|-----------|-------------------------------------------------------------|
// | hex_base                 | 256 x 222 | white flat hexagon (a tile's base image; tinted navy it is  |
// |                          |           | the silhouette of a piece in the holding area)              |
// | hex_silhouette           | 256 x 222 | dark navy, semi-transparent hexagon                         |
// | hex_outline              | 256 x 222 | white hexagon ring (outline around a piece's tiles)         |
// | hex_board_empty          | 256 x 222 | empty board cell: dark, recessed, slightly inset            |
// | hex_board_block          | 256 x 222 | blocked board cell: slate stone with a bevel and a stud     |
// | hex_board_border         | 256 x 222 | white hexagon filling the box; the board's plate under the  |
// |                          |           | cells (tint it, e.g. white at low alpha)                    |
// | hex_marker               | 128 x 111 | holding-area cell: faint white ring                         |
// | panel                    |  96 x  96 | white rounded rectangle, 9-slice border 32                  |
// | panel_shadow             | 128 x 128 | soft black shadow of a panel, 9-slice border 48             |
// | button                   |  96 x 104 | white rounded button with a darker lower lip, 9-slice 36    |
// | button_round             | 128 x 136 | white round button with a darker lower lip                  |
// | bar                      |  64 x  32 | white capsule (progress bars, switch tracks), 9-slice 15    |
// | banner                   | 256 x  96 | white title ribbon with darker folded tails, 9-slice 40     |
// | hex_button               | 160 x 139 | light bevelled hexagon (level buttons; tint it)             |
// | toggle_knob              |  64 x  64 | white knob with a soft shadow                               |
// | dot                      |  32 x  32 | white disc (page indicator)                                 |
// | circle_soft              |  64 x  64 | white radial glow fading to transparent (particles)         |
// | sparkle                  |  64 x  64 | white four-pointed glint                                    |
// | burst                    | 256 x 256 | white sunburst rays fading outward                          |
// | ribbon                   |  40 x 120 | white wavy ribbon with folds (confetti, fireworks)          |
// | confetti                 |  16 x  24 | white rounded chip                                          |
// | coin                     | 128 x 128 | gold coin with a hexagon emblem (flying coin effect)        |
// | box                      | 160 x 128 | red gift box body with a gold ribbon (daily reward)         |
// | box_lid                  | 176 x  72 | the gift box's lid with the bow                             |
// | backdrop                 |   8 x 256 | white to grey vertical gradient (play backdrop)             |
// | pattern_hex              | 192 x 166 | white filled hexagon (background pattern)                   |
// | pattern_hex_outline      | 192 x 166 | white hexagon ring (background pattern)                     |
// | pattern_circle_outline   | 160 x 160 | white ring (background pattern)                             |
// | pattern_triangle_outline | 160 x 140 | white rounded triangle ring (background pattern)            |
// | white                    |   4 x   4 | opaque white square                                         |
//
// Sizes are the pixel sizes of the bitmaps; the shown
// size comes from the rectangle that displays them.
namespace engine::art {

struct NamedSprite {
    std::string name;
    engine::Bitmap bitmap;
    int border = 0;  // 9-slice inset in pixels on every side; 0 = stretch the whole picture
};

// The request's tiles, in its order, then every picture of the table above in the table's order, then
// the request's icons. A request entry whose name is taken, by a stock picture or an earlier entry,
// is left out, so every name is drawn once.
[[nodiscard]] std::vector<NamedSprite> BuildSprites(const ArtRequest& request);

// Primitives, also usable on their own. Colours are 0xRRGGBBAA.
// A flat-topped hexagon filling the box: corners on the box's left and right sides at mid height,
// top and bottom edges horizontal from width / 4 to 3 width / 4.
[[nodiscard]] engine::Bitmap Hexagon(int width, int height, std::uint32_t rgba, float cornerRadius = 0.0f);
// A piece tile: rim, lit bevel and glossy face in the given colour.
[[nodiscard]] engine::Bitmap BevelHexagon(int width, int height, std::uint32_t rgba);
[[nodiscard]] engine::Bitmap RoundedRect(int width, int height, float radius, std::uint32_t rgba);
[[nodiscard]] engine::Bitmap Disc(int diameter, std::uint32_t rgba);
// Halves a bitmap with a 2 x 2 box filter (premultiplied), for smaller copies of large sprites.
[[nodiscard]] engine::Bitmap HalfSize(const engine::Bitmap& source);
// The bitmap followed by its successive halvings down to `minSide` pixels on the shorter side. Drawing a
// sprite far below its size (the holding area shows tiles at 0.18) from the level nearest the shown size
// keeps its edges smooth where plain linear filtering would skip texels.
[[nodiscard]] std::vector<engine::Bitmap> MipChain(const engine::Bitmap& source, int minSide = 8);

}  // namespace engine::art
