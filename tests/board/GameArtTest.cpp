/*
 * Checks the game's art request against the tables written as comments in GameArt.h, in names and
 * in order, so that neither can change alone. ReadTables parses that header's source text while
 * the test runs, so the source tree must be present at TESSARA_SOURCE_DIR. The first test then
 * builds every sprite and sound to find missing or clashing names, and the second compares a pixel
 * of each built piece tile with PieceColors.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "board/GameArt.h"
#include "board/PieceColors.h"
#include "engine/art/SoundSynth.h"
#include "engine/art/SpriteFactory.h"

namespace {

// The names of the two tables in the game's art header: pictures (numbered ranges written
// "a_0 .. a_9") and sound ids.
struct Documented {
    std::vector<std::string> sprites;
    std::vector<std::string> sounds;
};

Documented ReadTables() {
    std::ifstream in(std::string(TESSARA_SOURCE_DIR) + "/src/board/GameArt.h");
    const std::regex row(R"(^// \| ([a-z_0-9-]+)( \.\. ([a-z_0-9]+))? +\|)");
    Documented out;
    bool sounds = false;
    for (std::string line; std::getline(in, line);) {
        // Stays set for the rest of the file, so the picture table has to come before the sound
        // table.
        if (line.rfind("// | sound id", 0) == 0) sounds = true;
        std::smatch m;
        // The picture heading "name" fits the pattern and is skipped by hand; "sound id" has a
        // space inside and fails to match.
        if (!std::regex_search(line, m, row) || m[1] == "name") continue;
        auto& list = sounds ? out.sounds : out.sprites;
        if (!m[3].matched) {
            list.push_back(m[1]);
            continue;
        }
        const std::string first = m[1], last = m[3];
        // Cuts the trailing digits: "a_0 .. a_9" gives the stem "a_" and the numbers 0 to 9. The
        // last name is cut at the same length, so both ends must share the stem.
        const std::string stem = first.substr(0, first.find_last_not_of("0123456789") + 1);
        for (int i = std::stoi(first.substr(stem.size())); i <= std::stoi(last.substr(stem.size())); ++i)
            list.push_back(stem + std::to_string(i));
    }
    return out;
}

}  // namespace

TEST(GameArtTest, TheRequestIsTheDocumentedTables) {
    const auto request = GameArt::Request();
    const Documented docs = ReadTables();
    std::vector<std::string> requested, sounds;
    for (const auto& t : request.tiles) requested.push_back(t.name);
    for (const auto& i : request.icons) requested.push_back(i.name);
    for (const auto& s : request.sounds) sounds.push_back(s.id);
    EXPECT_EQ(requested, docs.sprites);
    EXPECT_EQ(sounds, docs.sounds);

    // Every requested picture is drawn once beside the stock ones, none of which it shadows.
    std::map<std::string, int> built;
    for (const auto& s : engine::art::BuildSprites(GameArt::Request())) ++built[s.name];
    for (const auto& name : docs.sprites) EXPECT_EQ(built[name], 1) << name;
    // A requested picture with a stock name would share its map key and make the total one too
    // small.
    EXPECT_EQ(built.size(), docs.sprites.size() + engine::art::BuildSprites({}).size());
    std::set<std::string> ids;
    for (const auto& s : engine::art::SynthesiseSounds(request.sounds, 22050)) ids.insert(s.id);
    EXPECT_EQ(ids, std::set<std::string>(docs.sounds.begin(), docs.sounds.end()));
}

TEST(GameArtTest, PieceTilesCarryThePieceColoursInOrder) {
    const auto request = GameArt::Request();
    ASSERT_EQ(request.tiles.size(), PieceColors::RGB.size());
    std::map<std::string, engine::Bitmap> tiles;
    for (auto& s : engine::art::BuildSprites(request))
        if (s.name.rfind("hex_tile_", 0) == 0) tiles[s.name] = std::move(s.bitmap);
    for (std::size_t i = 0; i < PieceColors::RGB.size(); ++i) {
        SCOPED_TRACE(i);
        const engine::Bitmap& b = tiles["hex_tile_" + std::to_string(i)];
        // A missing tile gets a default bitmap from operator[], so stop here before its pixels are
        // read.
        ASSERT_FALSE(b.Empty());
        // Just below the gloss the face shows the colour itself, only a little lighter or darker.
        const std::uint8_t* c = b.At(b.width / 2, b.height * 2 / 3);
        const std::uint32_t rgb = PieceColors::RGB[i];
        // Colours are packed as 0xRRGGBB: 0x336699 gives 51, 102 and 153.
        EXPECT_NEAR(c[0], static_cast<int>(rgb >> 16), 24);
        EXPECT_NEAR(c[1], static_cast<int>((rgb >> 8) & 0xff), 24);
        EXPECT_NEAR(c[2], static_cast<int>(rgb & 0xff), 24);
    }
}
