/*
 * Draws sprites in memory and inspects their pixels, with no window or graphics device involved.
 * One shared ArtRequest is built once into a sprite list, and most tests look sprites up in it by
 * name; the rest call the shape functions or BuildSprites directly. The expected names and sizes
 * are parsed at run time from the comment table in the factory's header, so that table is test
 * input: changing a sprite means changing its row too.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "engine/art/SpriteFactory.h"

using engine::Bitmap;
using namespace engine::art;

namespace {

// Pixels are four bytes in the order red, green, blue, alpha, so index 3 is the coverage that the
// shape tests measure.
int Alpha(const Bitmap& b, int x, int y) {
    return b.At(x, y)[3];
}

// Rows of the name table in the factory's header: name, width, height.
struct DocumentedSprite {
    std::string name;
    int width = 0;
    int height = 0;
};

// If the header cannot be opened, getline fails at once and the list comes back empty; the
// caller's size assertion turns that into a clear failure.
std::vector<DocumentedSprite> ReadDocumentedSprites() {
    std::ifstream in(std::string(TESSARA_SOURCE_DIR) + "/src/engine/art/SpriteFactory.h");
    std::vector<DocumentedSprite> out;
    // Group 1 is the name, group 3 the end of a range when there is one, groups 4 and 5 the width
    // and height. Names must be lower case, and a space must follow the x. A line of any other
    // shape is skipped silently, so a mistyped row shows up later as a sprite built but not
    // documented.
    const std::regex row(R"(^// \| ([a-z_0-9]+)( \.\. ([a-z_0-9]+))? +\| +(\d+) x +(\d+) +\|)");
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, row)) continue;
        const int w = std::stoi(m[4]), h = std::stoi(m[5]);
        if (m[3].matched) {
            // "hex_tile_0 .. hex_tile_9": a numbered range.
            const std::string first = m[1], last = m[3];
            // Cuts after the last character that is not a digit: "hex_tile_0" gives the stem
            // "hex_tile_" and the number 0. Both ends of the range are taken to share this stem,
            // and numbers are written back without leading zeros.
            const std::string stem = first.substr(0, first.find_last_not_of("0123456789") + 1);
            const int from = std::stoi(first.substr(stem.size())), to = std::stoi(last.substr(stem.size()));
            for (int i = from; i <= to; ++i) out.push_back({stem + std::to_string(i), w, h});
        } else {
            out.push_back({m[1], w, h});
        }
    }
    return out;
}

// Three tiles of their own colours and every icon drawing once, named by its number.
const ArtRequest& TestRequest() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The icon names must follow the same pattern as IconName, which other tests use to find them.
    static const ArtRequest request = [] {
        ArtRequest r;
        r.tiles = {{"tile_red", 0xd0302aff}, {"tile_yellow", 0xf0c020ff}, {"tile_blue", 0x3050c0ff}};
        for (int k = 0; k < ICON_KIND_COUNT; ++k)
            r.icons.push_back({"icon_" + std::to_string(k), static_cast<IconKind>(k)});
        return r;
    }();
    return request;
}

std::string IconName(IconKind kind) {
    return "icon_" + std::to_string(static_cast<int>(kind));
}

const std::vector<NamedSprite>& AllSprites() {
    // The sprites are drawn once, by whichever test asks first, and later tests share the result.
    // They must therefore treat it as read-only, and the timing line appears once per run.
    static const std::vector<NamedSprite> sprites = [] {
        const auto start = std::chrono::steady_clock::now();
        auto built = BuildSprites(TestRequest());
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::cout << "[ info ] BuildSprites: " << built.size() << " sprites in " << ms << " ms\n";
        return built;
    }();
    return sprites;
}

// A missing name is recorded as a failure without stopping the test, and the caller gets an empty
// bitmap. A caller that goes on to read pixels has to check for that first, as the tile colour
// test does.
const Bitmap& Sprite(const std::string& name) {
    for (const auto& s : AllSprites())
        if (s.name == name) return s.bitmap;
    static const Bitmap none;
    ADD_FAILURE() << "no sprite " << name;
    return none;
}

}  // namespace

TEST(SpriteFactoryTest, HexagonIsFlatToppedWithTemplateProportions) {
    // A regular hexagon lying on a flat side is about 0.866 times as high as it is wide, and these
    // three sizes keep that ratio after rounding: 222 / 256 is 0.867.
    for (const auto& [w, h] : {std::pair{256, 222}, std::pair{128, 111}, std::pair{46, 40}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const Bitmap b = Hexagon(w, h, 0xffffffff);
        ASSERT_EQ(b.width, w);
        ASSERT_EQ(b.height, h);
        ASSERT_EQ(b.rgba.size(), static_cast<std::size_t>(w) * h * 4);

        EXPECT_EQ(Alpha(b, w / 2, h / 2), 255);
        // The slanted sides leave the corners of the bounding box outside the shape, so these
        // pixels must be fully transparent.
        for (const auto& [x, y] :
             {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
            EXPECT_EQ(Alpha(b, x, y), 0) << "box corner " << x << "," << y;

        // Covered width per row: the full box at mid height, half of it along the flat top and bottom.
        auto covered = [&](int y) {
            int n = 0;
            // A pixel counts once it is at least about half covered, which places the measured
            // edge near the true outline.
            for (int x = 0; x < w; ++x) n += Alpha(b, x, y) >= 128;
            return n;
        };
        EXPECT_NEAR(covered(h / 2), w, 2);
        // A quarter of the way down, the width is midway between the half-width top and the full
        // middle: for 256 that is 192, give or take 3.
        EXPECT_NEAR(covered(h / 4), w * 3 / 4, 3);
        EXPECT_NEAR(covered(h - 1 - h / 4), w * 3 / 4, 3);

        // The top edge is horizontal: across its middle every column starts at the same row.
        for (int x = w * 3 / 10; x <= w * 7 / 10; ++x) {
            // The flat top runs from a quarter to three quarters of the width, 64 to 192 for 256,
            // and the scan covers only 76 to 179 to keep clear of the corners. Row 0 may be partly
            // covered, but row 1 must be solid.
            EXPECT_GT(Alpha(b, x, 0), 64) << "column " << x;
            EXPECT_EQ(Alpha(b, x, 1), 255) << "column " << x;
        }

        // The slanted sides are antialiased: each row has partly covered pixels at its left end.
        for (int y = 2; y < h - 2; ++y) {
            if (std::abs(y - h / 2) < 2) continue;  // at the corner the edge can fall on a pixel boundary
            bool partial = false;
            // The scan goes inward from the left and stops at the first solid pixel, so only the
            // outline itself can supply the partial coverage.
            for (int x = 0; x < w / 2; ++x) {
                const int a = Alpha(b, x, y);
                if (a > 0 && a < 255) partial = true;
                if (a == 255) break;
            }
            EXPECT_TRUE(partial) << "row " << y;
        }
    }
}

TEST(SpriteFactoryTest, EveryDocumentedAndRequestedSpriteIsBuiltOnceAtItsSize) {
    // The request's tiles first, the stock pictures in the table's order, then the request's icons.
    auto documented = ReadDocumentedSprites();
    ASSERT_GT(documented.size(), 25u) << "could not read the name table";
    // Inserting at the front while walking backwards keeps the request's order: blue, then yellow,
    // then red leaves red first.
    for (auto it = TestRequest().tiles.rbegin(); it != TestRequest().tiles.rend(); ++it)
        documented.insert(documented.begin(), {it->name, 256, 222});
    for (const auto& icon : TestRequest().icons) documented.push_back({icon.name, 96, 96});
    std::map<std::string, int> counts;
    for (const auto& s : AllSprites()) ++counts[s.name];
    std::set<std::string> names;
    for (const auto& d : documented) {
        SCOPED_TRACE(d.name);
        EXPECT_TRUE(names.insert(d.name).second) << "documented twice";
        // operator[] yields 0 for a sprite that was never built, so this catches missing sprites
        // as well as duplicates.
        EXPECT_EQ(counts[d.name], 1);
        const Bitmap& b = Sprite(d.name);
        EXPECT_EQ(b.width, d.width);
        EXPECT_EQ(b.height, d.height);
        EXPECT_EQ(b.rgba.size(), static_cast<std::size_t>(b.width) * b.height * 4);
        int drawn = 0;
        // Starting at 3 and stepping by 4 visits the alpha bytes only.
        for (std::size_t i = 3; i < b.rgba.size(); i += 4) drawn += b.rgba[i] > 0;
        EXPECT_GT(drawn, 0) << "nothing drawn";
    }
    std::vector<std::string> documentedOrder, builtOrder;
    for (const auto& d : documented) documentedOrder.push_back(d.name);
    for (const auto& s : AllSprites()) builtOrder.push_back(s.name);
    // The order is part of the contract, so moving a row in the header table without moving the
    // drawing fails here.
    EXPECT_EQ(builtOrder, documentedOrder);
    for (const auto& s : AllSprites()) {
        // Two borders must fit in the shorter side with at least a pixel to spare: a border of 32
        // needs more than 64 pixels.
        EXPECT_TRUE(names.count(s.name)) << s.name << " is built but not documented";
        // A 9-slice border must leave a middle to stretch.
        EXPECT_LT(s.border * 2, std::min(s.bitmap.width, s.bitmap.height)) << s.name;
    }
}

TEST(SpriteFactoryTest, TilesCarryTheirRequestedColours) {
    for (const auto& tile : TestRequest().tiles) {
        SCOPED_TRACE(tile.name);
        const Bitmap& b = Sprite(tile.name);
        ASSERT_FALSE(b.Empty());
        // Just below the gloss the face shows the colour itself, only a little lighter or darker.
        const std::uint8_t* c = b.At(b.width / 2, b.height * 2 / 3);
        EXPECT_EQ(c[3], 255);
        // Colours are packed as 0xRRGGBBAA, so 0xd0302aff unpacks to 208, 48, 42. The alpha byte
        // is not compared, because the face is checked for full opacity separately.
        const int want[3] = {static_cast<int>(tile.rgba >> 24), static_cast<int>((tile.rgba >> 16) & 0xff),
                             static_cast<int>((tile.rgba >> 8) & 0xff)};
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[k], want[k], 24) << "channel " << k;
        // The rim is darker than the face, the upper bevel lighter.
        const std::uint8_t* rim = b.At(b.width / 2, b.height - 3);
        const std::uint8_t* bevel = b.At(b.width / 2, 14);
        // Shades are compared by the sum of the channels, because in a strongly coloured tile one
        // channel may hardly change.
        EXPECT_LT(rim[0] + rim[1] + rim[2], c[0] + c[1] + c[2]);
        EXPECT_GT(bevel[0] + bevel[1] + bevel[2], c[0] + c[1] + c[2]);
    }
}

TEST(SpriteFactoryTest, LooksMeantForTintingAreWhiteAndSilhouetteIsTranslucent) {
    // Multiplying white by a tint gives exactly the tint; any shading in these pictures would tint
    // unevenly. A new picture meant for tinting has to be added to this list.
    std::vector<std::string> white = {"panel", "dot", "white", "hex_base", "hex_outline", "pattern_hex_outline",
                                      "hex_board_border"};
    for (IconKind k : {IconKind::Star, IconKind::Gear, IconKind::Padlock, IconKind::Cross})
        white.push_back(IconName(k));
    for (const std::string& name : white) {
        SCOPED_TRACE(name);
        const Bitmap& b = Sprite(name);
        // Fully transparent pixels are skipped, since their colour is not visible. Partly covered
        // ones count, so an edge must fade through alpha and not through grey.
        bool allWhite = true;
        for (std::size_t i = 0; i < b.rgba.size(); i += 4)
            if (b.rgba[i + 3] > 0 && (b.rgba[i] != 255 || b.rgba[i + 1] != 255 || b.rgba[i + 2] != 255))
                allWhite = false;
        EXPECT_TRUE(allWhite);
    }
    const Bitmap& s = Sprite("hex_silhouette");
    const std::uint8_t* c = s.At(s.width / 2, s.height / 2);
    // The wide limits only ask for something see-through and dark: alpha from 61 to 219 and
    // channels averaging below 40.
    EXPECT_GT(c[3], 60);
    EXPECT_LT(c[3], 220);
    EXPECT_LT(c[0] + c[1] + c[2], 120);
}

TEST(SpriteFactoryTest, TransparentEdgePixelsKeepTheEdgeColour) {
    // Linear filtering mixes in the colour of transparent neighbours; black there would draw a dark
    // fringe around every tile.
    const Bitmap& b = Sprite("tile_yellow");
    int checked = 0;
    for (int y = 1; y < b.height - 1; ++y) {
        for (int x = 1; x < b.width - 1; ++x) {
            // Selects a transparent pixel whose right neighbour is drawn, that is, one just
            // outside a left edge.
            if (Alpha(b, x, y) != 0 || Alpha(b, x + 1, y) == 0) continue;
            const std::uint8_t* c = b.At(x, y);
            EXPECT_GT(c[0] + c[1] + c[2], 120) << x << "," << y;
            ++checked;
        }
    }
    // Without a minimum count the test would pass even if no edge pixel had been found.
    EXPECT_GT(checked, 50);
}

TEST(SpriteFactoryTest, EveryIconKindHasADrawingOfItsOwn) {
    // The set compares whole pixel arrays, so insertion fails only when two kinds give identical
    // pictures. A new kind with no drawing of its own is caught if it falls back to another's.
    std::set<std::vector<std::uint8_t>> seen;
    for (int k = 0; k < ICON_KIND_COUNT; ++k) {
        const Bitmap& b = Sprite(IconName(static_cast<IconKind>(k)));
        EXPECT_TRUE(seen.insert(b.rgba).second) << "kind " << k << " draws the picture of another kind";
    }
}

TEST(SpriteFactoryTest, ATakenNameIsDrawnOnceAndTheFirstEntryWins) {
    ArtRequest r;
    // Stock names beat the request, even though tiles come first in the output, and tiles beat
    // icons. So "dup" must be the red tile, not the blue one or the star, while "panel" and
    // "white" stay the stock pictures.
    r.tiles = {{"dup", 0xff0000ff}, {"dup", 0x0000ffff}, {"panel", 0x00ff00ff}};
    r.icons = {{"dup", IconKind::Star}, {"white", IconKind::Coin}, {"only_icon", IconKind::Crown}};
    const auto sprites = BuildSprites(r);
    std::map<std::string, int> counts;
    for (const auto& s : sprites) ++counts[s.name];
    for (const auto& [name, n] : counts) EXPECT_EQ(n, 1) << name;
    EXPECT_EQ(counts.count("only_icon"), 1u);
    for (const auto& s : sprites) {
        if (s.name == "dup") {
            // The point lies two thirds down a 256 x 222 tile, where the colour test also samples
            // the face. More red than blue tells the first entry from the second.
            EXPECT_GT(s.bitmap.At(128, 148)[0], s.bitmap.At(128, 148)[2]) << "the red tile";
        } else if (s.name == "panel") {
            EXPECT_EQ(s.border, 32) << "the stock panel, not a tile";
        } else if (s.name == "white") {
            EXPECT_EQ(s.bitmap.width, 4) << "the stock square, not an icon";
        }
    }
}

TEST(SpriteFactoryTest, HalfSizeAveragesWithoutDarkeningEdges) {
    // Columns 0 to 2 are made opaque white and column 3 is left untouched, so the right half of
    // the reduced picture mixes covered and uncovered pixels.
    Bitmap b(4, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            std::uint8_t* p = b.At(x, y);
            p[0] = p[1] = p[2] = 255;
            p[3] = 255;
        }
    }
    const Bitmap h = HalfSize(b);
    ASSERT_EQ(h.width, 2);
    ASSERT_EQ(h.height, 1);
    EXPECT_EQ(h.At(0, 0)[3], 255);
    // Two opaque and two transparent pixels average to 127.5. The colour has to be weighted by
    // alpha, or the uncovered column would pull the white down.
    EXPECT_NEAR(h.At(1, 0)[3], 128, 1);
    EXPECT_EQ(h.At(1, 0)[0], 255) << "a half-covered pixel must stay white, not grey";

    const Bitmap odd = HalfSize(Hexagon(45, 39, 0xff0000ff));
    // Odd sizes round up, so the last column and row are kept: 45 gives 23 and 39 gives 20.
    EXPECT_EQ(odd.width, 23);
    EXPECT_EQ(odd.height, 20);

    const auto chain = MipChain(Sprite("tile_red"), 16);
    // The first entry is the full-size picture. Another halving would give 16 x 14, whose height
    // is below the 16 passed in.
    ASSERT_EQ(chain.size(), 4u);  // 256 x 222, 128 x 111, 64 x 56, 32 x 28
    EXPECT_EQ(chain[3].width, 32);
    EXPECT_EQ(chain[3].height, 28);
    EXPECT_EQ(chain[3].At(16, 14)[3], 255);
}

TEST(SpriteFactoryTest, DegenerateSizesGiveEmptyOrSmallBitmaps) {
    // Zero and negative sizes must give an empty bitmap before any size is computed from them;
    // converted to unsigned, a negative one would become huge.
    EXPECT_TRUE(Hexagon(0, 10, 0xffffffff).Empty());
    EXPECT_TRUE(Hexagon(-5, -5, 0xffffffff).Empty());
    EXPECT_TRUE(BevelHexagon(-1, 20, 0xff0000ff).Empty());
    EXPECT_TRUE(RoundedRect(0, 0, 4, 0xffffffff).Empty());
    // An oversized corner radius is limited instead of turning the outline inside out.
    const Bitmap round = Hexagon(64, 56, 0xffffffff, 500.0f);
    // The radius of 500 is far larger than the 64 x 56 box. A solid centre and a clear corner show
    // that the outline kept its shape.
    EXPECT_EQ(Alpha(round, 32, 28), 255);
    EXPECT_EQ(Alpha(round, 0, 0), 0);
    const Bitmap tiny = BevelHexagon(8, 7, 0xff0000ff);
    EXPECT_GT(Alpha(tiny, 4, 3), 200);
}
