/*
 * Draws the icons as bitmaps from signed distance shapes: a function gives each point a distance,
 * negative inside, and a raster fills or erases by it. Taking the min joins shapes, and
 * subtracting a number grows one. Icon picks the drawing for a kind, and BuildIcons calls it for
 * each request and pairs the bitmap with the requested name. Each drawing works on its own raster,
 * so they share no state, but within one drawing the order of fills and erases matters.
 */
#include "engine/art/IconArt.h"
#include "engine/art/ArtStamps.h"

#include <cmath>

#include "engine/art/Raster.h"
#include "engine/art/Shapes.h"

namespace engine::art {

namespace {

// The drawings below use literal coordinates on a 96 x 96 grid, so changing this alone would
// resize the canvas and not the shapes. Only the coin scales with its size.
constexpr int S = 96;
const Rgba WHITE{1, 1, 1, 1};

// Tip of an arrow at the end of an arc: a triangle pointing along the arc's direction of travel.
std::vector<Vec2> ArcArrowHead(Vec2 c, float r, float angle, float direction, float size) {
    const Vec2 radial{std::cos(angle), std::sin(angle)};
    // With y pointing down, a direction of 1 travels clockwise: at angle 0 the radial is (1, 0)
    // and the tangent (0, 1), which is downwards.
    const Vec2 tangent = Vec2{-radial.y, radial.x} * direction;
    const Vec2 end = c + radial * r;
    // The tip lies 1.1 sizes ahead of the arc's end and the base 0.2 behind it, so the head
    // overlaps the stroke and leaves no seam. Size 17 gives 18.7 ahead, 3.4 behind and a base 34
    // wide.
    return {end + tangent * (size * 1.1f), end + radial * size - tangent * (size * 0.2f),
            end - radial * size - tangent * (size * 0.2f)};
}

Bitmap Star(bool outline) {
    Raster r(S, S);
    const auto pts = StarCorners({48, 52}, 40, 17);
    auto star = [pts](Vec2 p) { return SdPolygon(p, pts) - 3.0f; };
    if (outline) {
        // Keeps the points whose star distance lies between -9 and 0: a band 9 pixels wide inside
        // the star, so the outline has the same outer edge as the filled star.
        r.Fill([&](Vec2 p) { return std::fabs(star(p) + 4.5f) - 4.5f; }, WHITE);
    } else {
        r.Fill(star, WHITE);
    }
    return r.ToBitmap();
}

Bitmap Bulb() {
    // The neck starts at y 54 while the glass reaches down to 63, so the two merge into one shape.
    // The glint has to be erased after the glass is filled.
    Raster r(S, S);
    const RoundedPolygon neck({{33, 54}, {63, 54}, {59, 68}, {37, 68}}, 2.0f);
    r.Fill([&](Vec2 p) { return std::min(SdCircle(p, {48, 36}, 27), neck(p)); }, WHITE);
    r.Fill(
        [](Vec2 p) {
            return std::min(SdSegment(p, {38, 75}, {58, 75}, 3.5f), SdSegment(p, {41, 85}, {55, 85}, 3.5f));
        },
        WHITE);
    // A glint on the glass.
    r.Erase([](Vec2 p) { return SdArc(p, {48, 36}, 17, PI * 1.08f, PI * 1.42f, 3.0f); });
    return r.ToBitmap();
}

Bitmap Padlock() {
    Raster r(S, S);
    r.Fill(
        [](Vec2 p) {
            // The arc from PI to 2 PI is the upper half, as y points down. It ends at x 48 - 19 =
            // 29 and 48 + 19 = 67, where the legs take over and run down into the body, whose top
            // is at y 40.
            const float shackle =
                std::min({SdArc(p, {48, 38}, 19, PI, 2 * PI, 6.0f), SdSegment(p, {29, 38}, {29, 50}, 6.0f),
                          SdSegment(p, {67, 38}, {67, 50}, 6.0f)});
            return std::min(shackle, SdRoundBox(p, {48, 64}, {32, 24}, 8));
        },
        WHITE);
    r.Erase([](Vec2 p) {
        return std::min(SdCircle(p, {48, 60}, 6.5f), SdSegment(p, {48, 60}, {48, 73}, 3.0f));
    });
    return r.ToBitmap();
}

Bitmap Back() {
    Raster r(S, S);
    const RoundedPolygon head({{10, 48}, {46, 16}, {46, 80}}, 4.0f);
    // The shaft spans x 38 to 86 and the head ends at 46, so they overlap by 8 pixels and join
    // without a gap.
    r.Fill([&](Vec2 p) { return std::min(head(p), SdRoundBox(p, {62, 48}, {24, 11}, 5)); }, WHITE);
    return r.ToBitmap();
}

Bitmap Gear() {
    Raster r(S, S);
    constexpr int TEETH = 8;
    std::vector<Vec2> gear;
    // Each tooth adds four corners, from foot to top and back to foot. The offsets must stay in
    // rising order, and a tooth's 0.6 radians must stay below the spacing of 2 PI / 8, about
    // 0.785, or the outline would cross itself.
    for (int i = 0; i < TEETH; ++i) {
        const float a = 2 * PI * i / TEETH;
        const float offsets[4] = {-0.30f, -0.17f, 0.17f, 0.30f};
        const float radii[4] = {31, 43, 43, 31};
        for (int k = 0; k < 4; ++k)
            gear.push_back(
                {48 + std::cos(a + offsets[k]) * radii[k], 48 + std::sin(a + offsets[k]) * radii[k]});
    }
    // The disc of radius 33 covers the tooth feet at radius 31, hiding the straight edges between
    // the teeth so that the body looks round.
    r.Fill([&](Vec2 p) { return std::min(SdPolygon(p, gear), SdCircle(p, {48, 48}, 33)); }, WHITE);
    r.Erase([](Vec2 p) { return SdCircle(p, {48, 48}, 13); });
    return r.ToBitmap();
}

Bitmap Cart() {
    Raster r(S, S);
    const RoundedPolygon basket({{24, 28}, {88, 28}, {79, 58}, {31, 58}}, 4.0f);
    r.Fill(
        [&](Vec2 p) {
            const float handle = SdPolyline(p, {{6, 18}, {18, 18}, {30, 66}, {78, 66}}, 4.5f);
            return std::min({handle, basket(p), SdCircle(p, {36, 80}, 7), SdCircle(p, {72, 80}, 7)});
        },
        WHITE);
    // These cuts stay within the basket, which spans y 28 to 58, and make its grid. They come
    // after the fill because they take away from it.
    r.Erase([](Vec2 p) {
        return std::min(SdSegment(p, {34, 43}, {78, 43}, 2.0f), SdSegment(p, {56, 34}, {56, 52}, 2.0f));
    });
    return r.ToBitmap();
}

// A circular arrow; clockwise puts the head at the end reached turning clockwise.
Bitmap CircleArrow(bool clockwise, bool hexCentre) {
    Raster r(S, S);
    const Vec2 c{48, 50};
    // The arc leaves a gap of 0.55 + 0.95 = 1.5 radians around the top. The head sits at a1 for
    // clockwise and at a0 otherwise, and its tip takes up about 0.57 radians of that gap. A larger
    // head or a smaller gap could make it run into the other end.
    const float rad = 29, a0 = -PI * 0.5f + 0.55f, a1 = -PI * 0.5f + 2 * PI - 0.95f;
    const auto head =
        clockwise ? ArcArrowHead(c, rad, a1, 1.0f, 17.0f) : ArcArrowHead(c, rad, a0, -1.0f, 17.0f);
    const RoundedPolygon headShape(head, 2.0f);
    r.Fill([&](Vec2 p) { return std::min(SdArc(p, c, rad, a0, a1, 6.0f), headShape(p)); }, WHITE);
    // The hexagon's box is centred on c: 34 + 28 / 2 = 48 and 38 + 24 / 2 = 50. Moving c means
    // moving the box too.
    if (hexCentre) r.Fill(RoundedPolygon(HexagonCorners(34, 38, 28, 24), 3.0f), WHITE);
    return r.ToBitmap();
}

Bitmap Podium() {
    Raster r(S, S);
    r.Fill(
        [](Vec2 p) {
            // Each bar is given by its centre and half its size, and the three share a base line:
            // 66 + 20, 56 + 30 and 72 + 14 all make 86. A change in height needs a matching change
            // of centre.
            return std::min({SdRoundBox(p, {24, 66}, {11, 20}, 4), SdRoundBox(p, {48, 56}, {11, 30}, 4),
                             SdRoundBox(p, {72, 72}, {11, 14}, 4)});
        },
        WHITE);
    const auto star = StarCorners({48, 14}, 10, 4.2f);
    r.Fill([&](Vec2 p) { return SdPolygon(p, star) - 1.0f; }, WHITE);
    return r.ToBitmap();
}

Bitmap Cross() {
    Raster r(S, S);
    r.Fill(
        [](Vec2 p) {
            return std::min(SdSegment(p, {24, 24}, {72, 72}, 8), SdSegment(p, {72, 24}, {24, 72}, 8));
        },
        WHITE);
    return r.ToBitmap();
}

Bitmap TickMark() {
    Raster r(S, S);
    r.Fill([](Vec2 p) { return SdPolyline(p, {{16, 50}, {38, 72}, {80, 26}}, 8); }, WHITE);
    return r.ToBitmap();
}

Bitmap Chevron(bool right) {
    Raster r(S, S);
    r.Fill(
        [right](Vec2 p) {
            // Mirrors the sample point instead of the shape, so one set of corners serves both
            // directions: the tip at x 32 appears at 96 - 32 = 64.
            if (right) p.x = S - p.x;
            return SdPolyline(p, {{60, 18}, {32, 48}, {60, 78}}, 8.5f);
        },
        WHITE);
    return r.ToBitmap();
}

Bitmap Notes() {
    Raster r(S, S);
    // Turns the point around the head's centre and then measures an upright ellipse at the origin,
    // which gives a tilted head.
    auto head = [](Vec2 p, Vec2 c) { return SdEllipse(Rotate(p - c, 0.35f), {0, 0}, 12.5f, 9.0f); };
    const std::vector<Vec2> beam = {{38, 22}, {84, 11}, {84, 25}, {38, 36}};
    r.Fill(
        [&](Vec2 p) {
            // The second note is the first one moved 10 pixels up, head and stem alike, and the
            // beam slopes by 11 to cover both stem tops.
            return std::min({head(p, {29, 74}), head(p, {73, 64}),
                             SdRoundBox(p, {39.5f, 49}, {3.5f, 26}, 1.5f),
                             SdRoundBox(p, {80.5f, 39}, {3.5f, 26}, 1.5f), SdPolygon(p, beam)});
        },
        WHITE);
    return r.ToBitmap();
}

Bitmap Speaker() {
    Raster r(S, S);
    const RoundedPolygon cone({{28, 36}, {52, 16}, {52, 80}, {28, 60}}, 3.0f);
    r.Fill(
        [&](Vec2 p) {
            const float speaker = std::min(SdRoundBox(p, {20, 48}, {10, 12}, 3), cone(p));
            // Both waves are arcs around the middle of the cone's mouth and open to the right, as
            // angle 0 points along x.
            const float waves = std::min(SdArc(p, {52, 48}, 15, -0.8f, 0.8f, 4.0f),
                                         SdArc(p, {52, 48}, 30, -0.85f, 0.85f, 4.0f));
            return std::min(speaker, waves);
        },
        WHITE);
    return r.ToBitmap();
}

Bitmap Gift() {
    Raster r(S, S);
    for (float side : {-1.0f, 1.0f}) {
        const Vec2 c{48 + side * 12, 20};
        r.Fill(
            [c, side](Vec2 p) {
                const float e = SdEllipse(Rotate(p - c, side * 0.45f), {0, 0}, 12, 7.5f);
                // Intersects the ellipse with the outside of a smaller one, leaving a loop 4
                // pixels wide: a distance of -2 gives -2 and is drawn, while -6 gives 2 and stays
                // empty.
                return std::max(e, -(e + 4.0f));
            },
            WHITE);
    }
    r.Fill(
        [](Vec2 p) {
            return std::min(SdRoundBox(p, {48, 36}, {38, 9}, 4), SdRoundBox(p, {48, 66}, {32, 21}, 4));
        },
        WHITE);
    r.Erase([](Vec2 p) {
        return std::min({SdSegment(p, {40, 24}, {40, 90}, 1.6f), SdSegment(p, {56, 24}, {56, 90}, 1.6f),
                         SdSegment(p, {4, 46.5f}, {92, 46.5f}, 1.6f)});
    });
    return r.ToBitmap();
}

Bitmap Crown() {
    Raster r(S, S);
    const std::vector<Vec2> crown = {{12, 32}, {31, 52}, {48, 22}, {65, 52}, {84, 32}, {78, 70}, {18, 70}};
    r.Fill(
        [&](Vec2 p) {
            // The balls sit a few pixels above the three upper tips, so moving a tip means moving
            // its ball. The band starts at y 75, below the crown's grown edge at 71.5, which
            // leaves a thin gap.
            return std::min({SdPolygon(p, crown) - 1.5f, SdCircle(p, {12, 28}, 6), SdCircle(p, {48, 17}, 6),
                             SdCircle(p, {84, 28}, 6), SdRoundBox(p, {48, 80}, {31, 5}, 3)});
        },
        WHITE);
    return r.ToBitmap();
}

Bitmap PlayScreen() {
    Raster r(S, S);
    r.Fill([](Vec2 p) { return SdRoundBox(p, {48, 48}, {40, 30}, 11); }, WHITE);
    r.Erase(RoundedPolygon({{39, 33}, {64, 48}, {39, 63}}, 2.5f));
    return r.ToBitmap();
}

Bitmap Clipboard() {
    Raster r(S, S);
    r.Fill([](Vec2 p) { return SdRoundBox(p, {48, 54}, {31, 37}, 7); }, WHITE);
    // Clears a space larger than the clip, which then goes into it with a gap of 5 pixels at the
    // sides and 3 above and below. Filling the clip first would erase it here.
    r.Erase([](Vec2 p) { return SdRoundBox(p, {48, 17}, {17, 10}, 5); });
    r.Fill([](Vec2 p) { return SdRoundBox(p, {48, 17}, {12, 7}, 3.5f); }, WHITE);
    r.Erase([](Vec2 p) {
        float d = 1e9f;
        for (float y : {40.0f, 56.0f, 72.0f}) {
            d = std::min(d, SdSegment(p, {46, y}, {66, y}, 3.0f));
            d = std::min(d, SdPolyline(p, {{27, y}, {31, y + 4}, {37, y - 4}}, 2.2f));
        }
        return d;
    });
    return r.ToBitmap();
}

Bitmap Calendar() {
    Raster r(S, S);
    r.Fill([](Vec2 p) { return SdRoundBox(p, {48, 54}, {38, 34}, 8); }, WHITE);
    // The ring slots are cut wider than the rings drawn afterwards, 7 against 4, so that the rings
    // stand apart from the page.
    r.Erase([](Vec2 p) {
        float d = SdSegment(p, {6, 35}, {90, 35}, 1.8f);
        for (float x : {30.0f, 66.0f}) d = std::min(d, SdSegment(p, {x, 10}, {x, 26}, 7.0f));
        for (float y : {50.0f, 70.0f})
            for (float x : {30.0f, 48.0f, 66.0f}) d = std::min(d, SdRoundBox(p, {x, y}, {5.5f, 5.5f}, 2));
        return d;
    });
    r.Fill(
        [](Vec2 p) {
            return std::min(SdSegment(p, {30, 10}, {30, 26}, 4.0f), SdSegment(p, {66, 10}, {66, 26}, 4.0f));
        },
        WHITE);
    return r.ToBitmap();
}

Bitmap PlayCrossed() {
    Raster r(S, S);
    r.Fill(RoundedPolygon({{35, 28}, {68, 48}, {35, 68}}, 3.0f), WHITE);
    // Cuts a band through the play sign, wider than the bar laid into it next, so the bar stays
    // readable against the sign of the same colour.
    r.Erase([](Vec2 p) { return SdSegment(p, {22, 74}, {74, 22}, 9); });
    r.Fill(
        [](Vec2 p) {
            // The ring covers radii 32.5 to 43.5, and the bar's ends lie about 36.8 from the
            // centre, so the bar joins the ring on both sides.
            return std::min(std::fabs(Length(p - Vec2{48, 48}) - 38.0f) - 5.5f,
                            SdSegment(p, {22, 74}, {74, 22}, 5.5f));
        },
        WHITE);
    return r.ToBitmap();
}

// A pointing hand, white with a dark rim so it reads on any background: the index finger up, the
// other fingers folded over the palm, the thumb out to the left.
Bitmap Hand() {
    Raster r(S, S);
    auto hand = [](Vec2 p) {
        const float finger = SdSegment(p, {40, 12}, {40, 52}, 8.0f);
        const float palm = SdRoundBox(p, {52, 68}, {20, 18}, 10);
        const float folded = std::min({SdCircle(p, {55, 48}, 7.5f), SdCircle(p, {64, 50}, 7.0f), SdCircle(p, {71, 55}, 6.5f)});
        const float thumb = SdSegment(p, {34, 70}, {22, 56}, 7.0f);
        return std::min({finger, palm, folded, thumb});
    };
    // The same shape grown by 3.5 goes down first and the white covers all but its border. As the
    // parts are joined beforehand, the rim follows the outer outline and not each finger.
    r.Fill([&](Vec2 p) { return hand(p) - 3.5f; }, Rgba{0.10f, 0.12f, 0.22f, 1});
    r.Fill(hand, WHITE);
    return r.ToBitmap();
}

}  // namespace

Bitmap CoinPicture(int size) {
    Raster r(size, size);
    // Fixed lengths are meant for a 96 pixel coin and scale by k. At 96 the radius is 48 - 2 = 46,
    // at 192 it is 96 - 4 = 92.
    const float k = size / 96.0f;
    const Vec2 c{size * 0.5f, size * 0.5f};
    const float rad = size * 0.5f - 2.0f * k;
    auto at = [k](float v) { return v * k; };
    // Rim, then the face with a light top, an engraved ring, a raised hexagon and a glint.
    r.Draw([&](Vec2 p) { return SdCircle(p, c, rad); },
           [&](Vec2 p, float) {
               return Mix(FromHex(0xe9a514ff), FromHex(0xb36d0aff),
                          std::clamp((p.y - c.y + rad) / (2 * rad), 0.0f, 1.0f));
           });
    const float face = rad * 0.86f;
    r.Draw([&](Vec2 p) { return SdCircle(p, c, face); },
           [&](Vec2 p, float) {
               return Mix(FromHex(0xffe680ff), FromHex(0xf5b300ff),
                          std::clamp((p.y - c.y + face) / (2 * face), 0.0f, 1.0f));
           });
    r.Fill([&](Vec2 p) { return std::fabs(Length(p - c) - face * 0.84f) - at(1.3f); }, FromHex(0xd38d08c0));
    // The factor 0.867 is close to half the square root of 3, the height to width ratio of a
    // regular hexagon lying on a flat side.
    const float hw = face * 1.0f, hh = hw * 0.867f;
    const RoundedPolygon emblem(HexagonCorners(c.x - hw * 0.5f, c.y - hh * 0.5f, hw, hh), at(3.0f));
    const RoundedPolygon emblemShadow(HexagonCorners(c.x - hw * 0.5f, c.y - hh * 0.5f + at(2.5f), hw, hh),
                                      at(3.0f));
    // The shadow is the emblem moved down, so once the emblem is painted over it only a strip
    // along the lower edges shows.
    r.Fill(emblemShadow, FromHex(0xc57f05b0));
    r.Draw(emblem, [&](Vec2 p, float) {
        return Mix(FromHex(0xfff3b8ff), FromHex(0xffc21cff),
                   std::clamp((p.y - c.y + hh * 0.5f) / hh, 0.0f, 1.0f));
    });
    r.Fill([&](Vec2 p) { return SdArc(p, c, face * 0.66f, PI * 1.1f, PI * 1.38f, at(2.6f)); },
           FromHex(0xffffffd0));
    return r.ToBitmap();
}

Bitmap Icon(IconKind kind) {
    // There is no default case, so compilers that check switches over enumerations can warn when a
    // new kind has no drawing here.
    switch (kind) {
        case IconKind::Coin: return CoinPicture(S);
        case IconKind::Star: return Star(false);
        case IconKind::Bulb: return Bulb();
        case IconKind::Padlock: return Padlock();
        case IconKind::Back: return Back();
        case IconKind::Gear: return Gear();
        case IconKind::Cart: return Cart();
        case IconKind::TurnLeft: return CircleArrow(false, false);
        case IconKind::Podium: return Podium();
        case IconKind::StarOutline: return Star(true);
        case IconKind::Cross: return Cross();
        case IconKind::Tick: return TickMark();
        case IconKind::ChevronLeft: return Chevron(false);
        case IconKind::ChevronRight: return Chevron(true);
        case IconKind::Notes: return Notes();
        case IconKind::Speaker: return Speaker();
        case IconKind::TurnHexagon: return CircleArrow(true, true);
        case IconKind::Gift: return Gift();
        case IconKind::Crown: return Crown();
        case IconKind::Play: return PlayScreen();
        case IconKind::Clipboard: return Clipboard();
        case IconKind::Calendar: return Calendar();
        case IconKind::PlayCrossed: return PlayCrossed();
        case IconKind::Hand: return Hand();
    }
    // A value outside the enumeration draws nothing rather than anything undefined.
    return Raster(S, S).ToBitmap();
}

std::vector<NamedSprite> BuildIcons(const std::vector<IconRequest>& icons) {
    std::vector<NamedSprite> out;
    out.reserve(icons.size());
    // A kind asked for twice is drawn twice, and names are passed on without a check for
    // duplicates.
    for (const IconRequest& i : icons) out.push_back({i.name, Icon(i.kind), 0});
    return out;
}

}  // namespace engine::art

namespace engine::art::stamps {
const char* const ICON_ART = __DATE__ " " __TIME__;
}
