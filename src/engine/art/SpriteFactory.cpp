/*
 * Draws the game's pictures from signed distance functions: a shape gives the distance from a
 * point to its edge, negative inside, and a Raster turns that and a colour into pixels.
 * BuildSprites gathers one Job per tile and stock picture, and DrawAll runs them on several
 * threads while the calling thread builds the icons. The small functions in the first unnamed
 * namespace draw one stock picture each and share only constants, so their jobs can run in any
 * order. Within a picture the order of the Fill and Draw calls matters, because later shapes cover
 * earlier ones. The public primitives serve the stock list and can also be called directly, and
 * MipChain repeats HalfSize.
 */
#include "engine/art/SpriteFactory.h"
#include "engine/art/ArtStamps.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <set>
#include <thread>

#include "engine/ThreadBudget.h"
#include "engine/art/HexRelief.h"
#include "engine/art/IconArt.h"
#include "engine/art/Raster.h"
#include "engine/art/Shapes.h"

namespace engine::art {

namespace {

constexpr int TILE_W = 256;
// A regular flat-topped hexagon is 0.866 times as high as it is wide: 256 * 0.866 = 221.7, rounded
// to 222.
constexpr int TILE_H = 222;
// Corner rounding shared by every hexagon of the tile size, so tiles, silhouettes and outlines match.
constexpr float TILE_CORNER = 14.0f;
// A piece's tiles are shown at 0.93 of the cell; the empty cell's hole has the same size, so a placed
// piece covers it exactly while the board's plate shows between the cells.
constexpr float PIECE_TILE_SCALE = 0.93f;

const Rgba WHITE{1, 1, 1, 1};

float SmoothStep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A ring that runs inside a shape's edge: thickness pixels wide, its outer side on the edge.
template <class Shape>
auto InnerRing(const Shape& shape, float thickness) {
    // The shape is captured by copy, so a temporary such as TileHexagon(...) can be passed in and
    // the returned function still works after it is gone.
    return [shape, thickness](Vec2 p) {
        const float d = shape(p);
        // The larger of two distances is the overlap of two areas: inside the shape, and not
        // deeper than thickness. With thickness 22, d = -10 gives max(-10, -12) = -10, which is in
        // the ring, while d = -30 gives max(-30, 8) = 8, which is in the hole.
        return std::max(d, -(d + thickness));
    };
}

// The inset is a fraction of the whole width and height, shared by the two opposite sides. For
// Marker, 0.08 of 128 leaves a hexagon 117.76 wide with 5.12 pixels free on the left and on the
// right.
RoundedPolygon TileHexagon(float w, float h, float inset = 0.0f, float corner = TILE_CORNER) {
    const float iw = w * (1.0f - inset), ih = h * (1.0f - inset);
    return RoundedPolygon(HexagonCorners((w - iw) * 0.5f, (h - ih) * 0.5f, iw, ih), corner);
}

Bitmap HexOutline() {
    Raster r(TILE_W, TILE_H);
    r.Fill(InnerRing(TileHexagon(TILE_W, TILE_H), 22.0f), WHITE, 1.5f);
    return r.ToBitmap();
}

Bitmap BoardEmpty() {
    HexReliefStyle style;
    style.inset = 1.0f - PIECE_TILE_SCALE;
    // The corner shrinks with the hexagon, 14 * 0.93 = 13.02, so the hole keeps the proportions of
    // a full tile shown at that scale.
    style.cornerRadius = TILE_CORNER * PIECE_TILE_SCALE;
    style.rimWidth = 3;
    style.bevelWidth = 14;
    style.recessed = true;
    style.gloss = false;
    return HexRelief(TILE_W, TILE_H, style).Render(FromHex(0x0b1a3c8c));
}

Bitmap BoardBlock() {
    HexReliefStyle style;
    style.cornerRadius = TILE_CORNER;
    style.inset = 1.0f - PIECE_TILE_SCALE;
    style.gloss = false;
    const HexRelief relief(TILE_W, TILE_H, style);
    Raster r(TILE_W, TILE_H);
    relief.Paint(r, FromHex(0x56607aff));
    // A sunken stud in the middle marks the cell as closed.
    const Vec2 c{TILE_W * 0.5f, TILE_H * 0.5f};
    const float sw = TILE_W * 0.30f, sh = TILE_H * 0.30f;
    const RoundedPolygon stud(HexagonCorners(c.x - sw * 0.5f, c.y - sh * 0.5f, sw, sh), 6.0f);
    const RoundedPolygon studLow(HexagonCorners(c.x - sw * 0.5f, c.y - sh * 0.5f + 3.0f, sw, sh), 6.0f);
    // The lighter copy lies 3 pixels lower and is painted first, so only a thin bright lip stays
    // visible under the stud. Painted after the stud, it would hide nearly all of it.
    r.Fill(studLow, FromHex(0x8c97b0ff), 1.5f);
    r.Draw(
        stud,
        [&](Vec2 p, float) {
            // Runs from 0 at the stud's top edge to 1 at its bottom. The darker colour is on top,
            // which together with the bright lip below makes the stud look pressed in.
            const float t = std::clamp((p.y - (c.y - sh * 0.5f)) / sh, 0.0f, 1.0f);
            return Mix(FromHex(0x363e52ff), FromHex(0x4a5369ff), t);
        },
        Blend::Over, 1.5f);
    return r.ToBitmap();
}

Bitmap Marker() {
    constexpr int W = 128, H = 111;
    Raster r(W, H);
    const RoundedPolygon hex = TileHexagon(W, H, 0.08f, 6.0f);
    r.Fill(hex, FromHex(0xffffff10));
    // The ring uses the same hexagon as the fill, so their outer edges coincide. The last byte is
    // the alpha: 0x10 is about 6 percent for the fill and 0x38 about 22 percent for the ring.
    r.Fill(InnerRing(hex, 3.0f), FromHex(0xffffff38));
    return r.ToBitmap();
}

Bitmap PanelShadow() {
    constexpr int S = 128;
    Raster r(S, S);
    r.Draw(
        [](Vec2 p) {
            // Subtracting 24 grows the box by 24 pixels on each side. It spans 24 to 104, so the
            // grown shape spans 0 to 128 and just fills the bitmap.
            return SdRoundBox(p, {64, 64}, {40, 40}, 30) - 24.0f;
        },
        [](Vec2 p, float) {
            // The fade is measured from the box before it was grown. Alpha is 0.35 up to 10 pixels
            // inside that edge, half of it 6 pixels outside, and zero from 22 pixels on, which is
            // before the drawn shape ends at 24, so no hard rim appears.
            const float d = SdRoundBox(p, {64, 64}, {40, 40}, 30);
            return Rgba{0, 0, 0, 0.35f * (1.0f - SmoothStep(-10.0f, 22.0f, d))};
        });
    return r.ToBitmap();
}

// A white button with a grey lower lip: tinted, the lip becomes a darker shade of the tint.
Bitmap Button(int w, int h, int lip, float radius) {
    Raster r(w, h);
    const float hw = w * 0.5f;
    // The face and the grey base have the same size, with the base lip pixels lower. For 96 x 104
    // with a lip of 8, the face covers rows 0 to 96 and the base rows 8 to 104, so the face, drawn
    // second, leaves 8 rows of grey at the bottom.
    const float faceH = static_cast<float>(h - lip);
    r.Fill(
        [&](Vec2 p) {
            return SdRoundBox(p, {hw, lip + faceH * 0.5f}, {hw, faceH * 0.5f}, radius);
        },
        FromHex(0xadb3bdff));
    r.Draw(
        [&](Vec2 p) {
            return SdRoundBox(p, {hw, faceH * 0.5f}, {hw, faceH * 0.5f}, radius);
        },
        [&](Vec2 p, float d) {
            const float t = std::clamp(p.y / faceH, 0.0f, 1.0f);
            Rgba c = Mix(WHITE, FromHex(0xeef0f4ff), t);
            // A faint light line just inside the top edge.
            if (p.y < faceH * 0.5f) c = Mix(c, WHITE, 1.0f - SmoothStep(1.0f, 4.0f, -d));
            return c;
        });
    return r.ToBitmap();
}

Bitmap RoundButton() {
    // H must equal W + LIP. Both circles have radius 63, centred at y = 64 for the face and 136 -
    // 63 - 1 = 72 for the grey base, and that difference of 8 is the visible lip.
    constexpr int W = 128, H = 136, LIP = 8;
    Raster r(W, H);
    const float rad = W * 0.5f - 1.0f;
    r.Fill([&](Vec2 p) { return SdCircle(p, {W * 0.5f, H - rad - 1.0f}, rad); }, FromHex(0xadb3bdff));
    r.Draw(
        [&](Vec2 p) {
            return SdCircle(p, {W * 0.5f, rad + 1.0f}, rad);
        },
        [&](Vec2 p, float) {
            const float t = std::clamp(p.y / (H - LIP), 0.0f, 1.0f);
            return Mix(WHITE, FromHex(0xeef0f4ff), t);
        });
    return r.ToBitmap();
}

Bitmap Capsule() {
    constexpr int W = 64, H = 32;
    Raster r(W, H);
    // The radius equals half the height, so the ends are full half circles. StockJobs gives this
    // picture a border of 15, which leaves 2 of its 32 rows between the borders.
    r.Fill([](Vec2 p) { return SdRoundBox(p, {32, 16}, {32, 16}, 16); }, WHITE);
    return r.ToBitmap();
}

Bitmap ToggleKnob() {
    constexpr int S = 64;
    Raster r(S, S);
    // The shadow comes first and its centre is 4 pixels below the knob's, so the knob covers its
    // middle and more of it shows below than above.
    r.Draw(
        [](Vec2 p) {
            return SdCircle(p, {32, 34}, 30);
        },
        [](Vec2 p, float) {
            const float d = SdCircle(p, {32, 34}, 26);
            return Rgba{0, 0, 0, 0.30f * (1.0f - SmoothStep(-4.0f, 6.0f, d))};
        });
    r.Draw(
        [](Vec2 p) {
            return SdCircle(p, {32, 30}, 26);
        },
        [](Vec2 p, float) {
            // The knob starts at y = 30 - 26 = 4 and is 52 high, so the gradient spans it exactly.
            return Mix(WHITE, FromHex(0xe9ecf1ff), std::clamp((p.y - 4) / 52, 0.0f, 1.0f));
        });
    return r.ToBitmap();
}

Bitmap SoftCircle() {
    constexpr int S = 64;
    Raster r(S, S);
    r.Draw(
        [](Vec2 p) {
            return SdCircle(p, {32, 32}, 32);
        },
        [](Vec2 p, float) {
            const float t = std::clamp(Length(p - Vec2{32, 32}) / 32.0f, 0.0f, 1.0f);
            // Squaring makes the glow drop quickly: halfway out the alpha is 0.25, not 0.5. Only
            // alpha changes while the colour stays white, so the faint outer pixels do not turn
            // grey.
            const float a = (1.0f - t) * (1.0f - t);
            return Rgba{1, 1, 1, a};
        });
    return r.ToBitmap();
}

Bitmap Sparkle() {
    constexpr int S = 64;
    Raster r(S, S);
    const Vec2 c{32, 32};
    r.Draw([&](Vec2 p) { return SdCircle(p, c, 20); },
           [&](Vec2 p, float) {
               const float t = std::clamp(Length(p - c) / 20.0f, 0.0f, 1.0f);
               return Rgba{1, 1, 1, 0.45f * (1.0f - t) * (1.0f - t)};
           });
    // Long tips alternate with inner points 4 pixels off the centre in x and y, which makes the
    // four arms thin. The points must stay in order around the outline.
    const std::vector<Vec2> star = {{32, 1},  {36, 28}, {63, 32}, {36, 36},
                                    {32, 63}, {28, 36}, {1, 32},  {28, 28}};
    r.Fill([&](Vec2 p) { return SdPolygon(p, star); }, WHITE);
    return r.ToBitmap();
}

Bitmap Burst() {
    constexpr int S = 256;
    constexpr int RAYS = 16;
    Raster r(S, S);
    const Vec2 c{128, 128};
    r.Draw([&](Vec2 p) { return SdCircle(p, c, 127); },
           [&](Vec2 p, float) {
               const Vec2 q = p - c;
               const float len = Length(q);
               const float sector = 2 * PI / RAYS;
               // Adding PI moves the angle into 0 to 2 PI before the remainder is taken. std::fmod
               // keeps the sign of its first argument, so negative angles would otherwise fall
               // outside the sector. After half a sector is subtracted, 0 is the middle of a ray.
               float ang = std::atan2(q.y, q.x) + PI;
               ang = std::fmod(ang, sector) - sector * 0.5f;
               // Rays fill 45 % of each sector; their sides are antialiased by arc length.
               const float halfWidth = sector * 0.225f;
               // Angle times radius is arc length in pixels, so the soft side of a ray stays one
               // pixel wide at any distance. At radius 100 a ray reaches 0.088 * 100 = 8.8 pixels
               // to each side of its middle.
               const float edge = (std::fabs(ang) - halfWidth) * len;
               const float ray = std::clamp(0.5f - edge, 0.0f, 1.0f);
               const float fade = std::clamp(1.0f - len / 127.0f, 0.0f, 1.0f);
               const float core = 1.0f - SmoothStep(0.0f, 40.0f, len);
               // Near the centre the rays are narrower than a pixel and would blur to half
               // strength, so the glow of 0.6 takes over there and is gone at radius 40. Taking
               // the larger value rather than the sum keeps alpha within 1.
               return Rgba{1, 1, 1, std::max(ray * fade * fade, core * 0.6f)};
           });
    return r.ToBitmap();
}

Bitmap Ribbon() {
    constexpr int W = 40, H = 120;
    Raster r(W, H);
    // The centre line swings between x = 11 and x = 29. With 8 pixels of ribbon to each side the
    // picture stays within 3 to 37 of its 40 columns.
    auto centre = [](float y) { return 20.0f + 9.0f * std::sin(y / H * 2 * PI); };
    auto slope = [](float y) { return 9.0f * std::cos(y / H * 2 * PI) * 2 * PI / H; };
    auto shape = [&](Vec2 p) {
        // The horizontal distance is too long where the ribbon slants. Dividing by sqrt(1 +
        // slope²) turns it into roughly the distance at right angles to the edge, so slanted edges
        // are smoothed as evenly as upright ones. The outline itself does not move.
        const float band = (std::fabs(p.x - centre(p.y)) - 8.0f) / std::sqrt(1.0f + slope(p.y) * slope(p.y));
        const float ends = std::fabs(p.y - H * 0.5f) - (H * 0.5f - 2.0f);
        return std::max(band, ends);
    };
    r.Draw(shape, [&](Vec2 p, float) {
        // Folds: the ribbon turns toward the light where its centre line moves right.
        const float shade = 0.78f + 0.22f * (0.5f + 0.5f * slope(p.y) / (9.0f * 2 * PI / H));
        return Rgba{shade, shade, shade, 1};
    });
    return r.ToBitmap();
}

Bitmap Confetti() {
    Raster r(16, 24);
    r.Draw(
        [](Vec2 p) {
            return SdRoundBox(p, {8, 12}, {7, 11}, 3);
        },
        [](Vec2 p, float) {
            const float s = 0.85f + 0.15f * (p.x / 16.0f);
            return Rgba{s, s, s, 1};
        });
    return r.ToBitmap();
}

// The gift box in two parts so the lid can fly off.
Bitmap Box() {
    constexpr int W = 160, H = 128;
    Raster r(W, H);
    const Rgba redTop = FromHex(0xff5a6eff), redLow = FromHex(0xc9213fff);
    const Rgba goldTop = FromHex(0xffe07aff), goldLow = FromHex(0xf0a400ff);
    auto body = [](Vec2 p) { return SdRoundBox(p, {80, 66}, {68, 60}, 10); };
    r.Draw(body, [&](Vec2 p, float) { return Mix(redTop, redLow, std::clamp((p.y - 6) / 120, 0.0f, 1.0f)); });
    // Taking the larger distance clips the 26-pixel band to the box, so the gold follows the
    // rounded corners and cannot stick out above or below.
    r.Draw([&](Vec2 p) { return std::max(body(p), std::fabs(p.x - 80) - 13.0f); },
           [&](Vec2 p, float) { return Mix(goldTop, goldLow, std::clamp((p.y - 6) / 120, 0.0f, 1.0f)); });
    // Shadow under the lid's edge.
    r.Draw([&](Vec2 p) { return std::max(body(p), p.y - 20.0f); },
           [](Vec2 p, float) {
               return Rgba{0, 0, 0, 0.25f * (1.0f - std::clamp((p.y - 6) / 14, 0.0f, 1.0f))};
           });
    return r.ToBitmap();
}

Bitmap BoxLid() {
    constexpr int W = 176, H = 72;
    Raster r(W, H);
    const Rgba redTop = FromHex(0xff7082ff), redLow = FromHex(0xd92846ff);
    const Rgba gold = FromHex(0xffd23fff), goldDark = FromHex(0xe09400ff);
    auto lid = [](Vec2 p) { return SdRoundBox(p, {88, 53}, {84, 18}, 8); };
    // Bow: two loops and a knot.
    for (float side : {-1.0f, 1.0f}) {
        const Vec2 c{88 + side * 23, 21};
        auto loop = [c, side](Vec2 p) {
            // The angle changes sign with the side, which makes the two loops mirror images about
            // x = 88.
            const Vec2 q = Rotate(p - c, side * 0.30f);
            const float e = SdEllipse(q, {0, 0}, 22, 13);
            return std::max(e, -(e + 8.0f));
        };
        r.Draw(loop,
               [&](Vec2 p, float) { return Mix(gold, goldDark, std::clamp((p.y - 6) / 30, 0.0f, 1.0f)); });
    }
    r.Draw(lid, [&](Vec2 p, float) { return Mix(redTop, redLow, std::clamp((p.y - 35) / 36, 0.0f, 1.0f)); });
    r.Draw([&](Vec2 p) { return std::max(lid(p), std::fabs(p.x - 88) - 14.0f); },
           [&](Vec2 p, float) { return Mix(gold, goldDark, std::clamp((p.y - 35) / 36, 0.0f, 1.0f)); });
    // The knot goes last. It covers x = 76 to 100 and y = 20 to 40, hiding the gap between the
    // loops and the lid's top edge at y = 35.
    r.Fill([](Vec2 p) { return SdRoundBox(p, {88, 30}, {12, 10}, 5); }, goldDark);
    return r.ToBitmap();
}

Bitmap Backdrop() {
    constexpr int W = 8, H = 256;
    Raster r(W, H);
    for (int y = 0; y < H; ++y) {
        // Dividing by H - 1 rather than H makes the last row reach exactly 0.75. The columns are
        // identical, so the picture can be widened without any change in look.
        const float v = 1.0f - 0.25f * (static_cast<float>(y) / (H - 1));
        for (int x = 0; x < W; ++x) r.Put(x, y, {v, v, v, 1});
    }
    return r.ToBitmap();
}

Bitmap PatternHex(bool outline) {
    constexpr int W = 192, H = 166;
    Raster r(W, H);
    const RoundedPolygon hex = TileHexagon(W, H, 0.02f, 12.0f);
    if (outline) {
        r.Fill(InnerRing(hex, 14.0f), WHITE);
    } else {
        r.Fill(hex, WHITE);
    }
    return r.ToBitmap();
}

Bitmap PatternCircle() {
    Raster r(160, 160);
    // The inner term is the distance from a circle of radius 70, and subtracting 7 makes it a band
    // from radius 63 to 77. That is 14 thick, the same as the hexagon and triangle outlines.
    r.Fill([](Vec2 p) { return std::fabs(Length(p - Vec2{80, 80}) - 70.0f) - 7.0f; }, WHITE);
    return r.ToBitmap();
}

Bitmap PatternTriangle() {
    constexpr int W = 160, H = 140;
    Raster r(W, H);
    const RoundedPolygon tri({{80, 2}, {158, 138}, {2, 138}}, 12.0f);
    r.Fill(InnerRing(tri, 14.0f), WHITE);
    return r.ToBitmap();
}

// A title banner with folded tails; white and greys, so the tint colours it with darker folds.
Bitmap Banner() {
    constexpr int W = 256, H = 96;
    Raster r(W, H);
    const Rgba tail{0.80f, 0.80f, 0.82f, 1}, fold{0.55f, 0.55f, 0.58f, 1};
    for (float side : {-1.0f, 1.0f}) {
        // Both tails use the left side's coordinates. For the right one the point is reflected, so
        // x = 250 is tested as x = 6. A reflection keeps distances, so both sides get the same
        // edges.
        auto mirror = [side](Vec2 p) { return side < 0 ? p : Vec2{W - p.x, p.y}; };
        // The tail with a notch cut into its outer end.
        const std::vector<Vec2> tailShape = {{2, 26}, {40, 26}, {40, 84}, {2, 84}, {14, 55}};
        r.Fill([&](Vec2 p) { return SdPolygon(mirror(p), tailShape); }, tail);
        const std::vector<Vec2> foldShape = {{28, 62}, {40, 62}, {40, 80}};
        r.Fill([&](Vec2 p) { return SdPolygon(mirror(p), foldShape); }, fold);
    }
    // The front panel covers x = 28 to 228 and y = 8 to 64 and is drawn last, so it hides the
    // inner ends of the tails and leaves the folds showing just below it.
    r.Draw(
        [](Vec2 p) {
            return SdRoundBox(p, {128, 36}, {100, 28}, 3);
        },
        [](Vec2 p, float) {
            const float t = std::clamp((p.y - 8) / 56, 0.0f, 1.0f);
            return Mix(WHITE, Rgba{0.90f, 0.90f, 0.92f, 1}, t);
        });
    return r.ToBitmap();
}

// A white bevelled hexagon: tinted, its bevel shows in darker shades of the tint.
Bitmap HexButton() {
    constexpr int W = 160, H = 139;
    HexReliefStyle style;
    style.cornerRadius = 12;
    style.rimWidth = 4;
    style.bevelWidth = 14;
    style.gloss = false;
    return HexRelief(W, H, style).Render(Rgba{0.93f, 0.93f, 0.95f, 1});
}

Bitmap Solid(int w, int h, Rgba c) {
    Raster r(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) r.Put(x, y, c);
    return r.ToBitmap();
}

}  // namespace

// The rounding is limited to 0.4 of the hexagon's smaller extent: at 256 x 222 that is 0.4 *
// 221.7, about 88.7 pixels. An empty raster returns first, because std::clamp needs an upper bound
// that is not below the lower one.
Bitmap Hexagon(int width, int height, std::uint32_t rgba, float cornerRadius) {
    Raster r(width, height);
    if (r.Width() == 0 || r.Height() == 0) return r.ToBitmap();
    // Rounding beyond the inscribed size would turn the outline inside out.
    cornerRadius =
        std::clamp(cornerRadius, 0.0f, 0.4f * std::min(width * 0.866f, static_cast<float>(height)));
    r.Fill(RoundedPolygon(HexagonCorners(0, 0, static_cast<float>(width), static_cast<float>(height)),
                          cornerRadius),
           FromHex(rgba));
    return r.ToBitmap();
}

Bitmap BevelHexagon(int width, int height, std::uint32_t rgba) {
    // The relief is designed for a tile 256 wide and scales with the width alone. At 128 wide the
    // bevel is 12 and the rim 2.5, while the softness is held at 1 instead of dropping to 0.75.
    const float k = static_cast<float>(width) / TILE_W;
    HexReliefStyle style;
    style.cornerRadius = TILE_CORNER * k;
    style.rimWidth = 5 * k;
    style.bevelWidth = 24 * k;
    style.softness = std::max(1.0f, 1.5f * k);
    return HexRelief(width, height, style).Render(FromHex(rgba));
}

Bitmap RoundedRect(int width, int height, float radius, std::uint32_t rgba) {
    Raster r(width, height);
    // One vector serves as both centre and half extent, so the box touches all four sides of the
    // bitmap.
    const Vec2 half{width * 0.5f, height * 0.5f};
    r.Fill([&](Vec2 p) { return SdRoundBox(p, half, half, radius); }, FromHex(rgba));
    return r.ToBitmap();
}

Bitmap Disc(int diameter, std::uint32_t rgba) {
    Raster r(diameter, diameter);
    const float rad = diameter * 0.5f;
    // The radius is one pixel short of the bitmap's edge, which leaves room for the smoothed rim.
    r.Fill([&](Vec2 p) { return SdCircle(p, {rad, rad}, rad - 1.0f); }, FromHex(rgba));
    return r.ToBitmap();
}

// Colours are weighted by their alpha before averaging, then divided by the summed alpha. One
// opaque white pixel among three transparent ones gives white at alpha 0.25, and whatever colour
// the transparent pixels hold does not bleed in.
Bitmap HalfSize(const Bitmap& source) {
    // Rounding up keeps the last row or column of an odd size: 111 becomes 56. The lower limit of
    // 1 yields a one-pixel result even for an empty source.
    const int w = std::max(1, (source.width + 1) / 2), h = std::max(1, (source.height + 1) / 2);
    Raster r(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float sum[4] = {0, 0, 0, 0};
            int n = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const int sx = x * 2 + dx, sy = y * 2 + dy;
                    // The last block of an odd size hangs over the edge. Its missing pixels are
                    // skipped and not counted in n, so the border does not fade.
                    if (sx >= source.width || sy >= source.height) continue;
                    const std::uint8_t* s = source.At(sx, sy);
                    const float a = s[3] / 255.0f;
                    for (int k = 0; k < 3; ++k) sum[k] += s[k] / 255.0f * a;
                    sum[3] += a;
                    ++n;
                }
            }
            // Without this check a fully transparent block would divide by zero.
            if (n == 0 || sum[3] <= 0.0f) continue;
            r.Put(x, y, {sum[0] / sum[3], sum[1] / sum[3], sum[2] / sum[3], sum[3] / n});
        }
    }
    return r.ToBitmap();
}

std::vector<Bitmap> MipChain(const Bitmap& source, int minSide) {
    std::vector<Bitmap> chain{source};
    // The test rounds down while HalfSize rounds up, so a halved level never falls below minSide.
    // A 256 x 222 bitmap with minSide 8 has shorter sides 222, 111, 56, 28 and 14, and stops
    // because 14 / 2 = 7. Raising minSide to at least 1 ends the loop at one pixel; with 0 it
    // would run forever.
    while (std::min(chain.back().width, chain.back().height) / 2 >= std::max(1, minSide))
        chain.push_back(HalfSize(chain.back()));
    return chain;
}

namespace {

// One picture to draw: its name, the border kept when it is stretched, and how it is drawn.
struct Job {
    std::string name;
    int border;
    // Runs on whichever thread claims the job, so it must not change anything that another job
    // uses.
    std::function<Bitmap()> draw;
};

// The pictures every build has, in the order they are listed.
std::vector<Job> StockJobs() {
    std::vector<Job> stock;
    auto add = [&stock](std::string name, std::function<Bitmap()> draw, int border = 0) {
        stock.push_back({std::move(name), border, std::move(draw)});
    };
    add("hex_base", [] { return Hexagon(TILE_W, TILE_H, 0xffffffff, TILE_CORNER); });
    add("hex_silhouette", [] { return Hexagon(TILE_W, TILE_H, 0x0014389c, TILE_CORNER); });
    add("hex_outline", [] { return HexOutline(); });
    add("hex_board_empty", [] { return BoardEmpty(); });
    add("hex_board_block", [] { return BoardBlock(); });
    add("hex_board_border", [] { return Hexagon(TILE_W, TILE_H, 0xffffffff, 4.0f); });
    add("hex_marker", [] { return Marker(); });

    add(
        "panel", [] { return RoundedRect(96, 96, 30.0f, 0xffffffff); }, 32);
    add(
        "panel_shadow", [] { return PanelShadow(); }, 48);
    add(
        "button", [] { return Button(96, 104, 8, 26.0f); }, 36);
    add("button_round", [] { return RoundButton(); });
    add(
        "bar", [] { return Capsule(); }, 15);
    add(
        "banner", [] { return Banner(); }, 40);
    add("hex_button", [] { return HexButton(); });
    add("toggle_knob", [] { return ToggleKnob(); });
    add("dot", [] { return Disc(32, 0xffffffff); });
    add("circle_soft", [] { return SoftCircle(); });
    add("sparkle", [] { return Sparkle(); });
    add("burst", [] { return Burst(); });
    add("ribbon", [] { return Ribbon(); });
    add("confetti", [] { return Confetti(); });
    add("coin", [] { return CoinPicture(128); });
    add("box", [] { return Box(); });
    add("box_lid", [] { return BoxLid(); });
    add("backdrop", [] { return Backdrop(); });
    add("pattern_hex", [] { return PatternHex(false); });
    add("pattern_hex_outline", [] { return PatternHex(true); });
    add("pattern_circle_outline", [] { return PatternCircle(); });
    add("pattern_triangle_outline", [] { return PatternTriangle(); });
    add("white", [] { return Solid(4, 4, WHITE); });
    return stock;
}

// Draws the jobs on a few threads (each into its own place) and the icons on this one.
std::vector<Bitmap> DrawAll(const std::vector<Job>& jobs, const std::vector<IconRequest>& iconRequests,
                            std::vector<NamedSprite>& icons) {
    // Sized in full before any thread starts. Each job writes only its own element and the vector
    // never grows meanwhile, so the elements need no lock.
    std::vector<Bitmap> drawn(jobs.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic increment hands each index to exactly one thread. Threads that finish a quick
        // picture simply take the next one, so slow pictures do not hold up a fixed share.
        for (std::size_t i = next++; i < jobs.size(); i = next++) drawn[i] = jobs[i].draw();
    };
    // The rest of the budget beside the caller; in a page the sounds' thread (ArtLoader) takes the
    // caller's share of the pool.
    const unsigned helpers = std::min(3u, ThreadBudget() - 1);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < helpers; ++t) threads.emplace_back(work);
    icons = BuildIcons(iconRequests);
    // After the icons the caller helps with whatever jobs are left. With no helpers it draws all
    // of them here.
    work();
    // Joining must come before the return: the threads use next, drawn and jobs by reference, and
    // it also makes their finished bitmaps visible to the caller.
    for (auto& t : threads) t.join();
    return drawn;
}

}  // namespace

std::vector<NamedSprite> BuildSprites(const ArtRequest& request) {
    // Every picture is independent of the others, so they are drawn on a few threads; the list
    // keeps the order below whatever thread finishes first.
    std::vector<Job> stock = StockJobs();
    std::set<std::string> taken;
    // Stock names are entered before the tiles and tiles before the icons, so a clash is decided
    // in that order and the later entry is dropped.
    for (const Job& j : stock) taken.insert(j.name);
    HexReliefStyle tileStyle;
    tileStyle.cornerRadius = TILE_CORNER;
    // One relief serves all tiles, and only the colour differs between them. Jobs hold it by
    // reference and may call Render at the same time, so it must outlive DrawAll and Render must
    // not change shared state.
    const HexRelief tile(TILE_W, TILE_H, tileStyle);
    std::vector<Job> jobs;
    jobs.reserve(request.tiles.size() + stock.size());
    for (const TileRequest& t : request.tiles) {
        if (!taken.insert(t.name).second) continue;
        // The colour is copied into the job, while the tile is captured by reference.
        jobs.push_back({t.name, 0, [&tile, rgba = t.rgba] { return tile.Render(FromHex(rgba)); }});
    }
    for (Job& j : stock) jobs.push_back(std::move(j));
    std::vector<IconRequest> iconRequests;
    for (const IconRequest& i : request.icons)
        if (taken.insert(i.name).second) iconRequests.push_back(i);

    std::vector<NamedSprite> icons;
    std::vector<Bitmap> drawn = DrawAll(jobs, iconRequests, icons);
    std::vector<NamedSprite> out;
    out.reserve(jobs.size() + icons.size());
    for (std::size_t i = 0; i < jobs.size(); ++i)
        out.push_back({std::move(jobs[i].name), std::move(drawn[i]), jobs[i].border});
    for (auto& icon : icons) out.push_back(std::move(icon));
    return out;
}

}  // namespace engine::art

namespace engine::art::stamps {
// The compiler fills in both macros when it compiles this source, so the text changes only when
// this source is compiled again, not at each start of the program.
const char* const SPRITE_FACTORY = __DATE__ " " __TIME__;
}
