/*
 * Puts art through the cache file, damages the file or changes the request, and checks which art
 * comes out. The first tests pass hand-made art straight to Encode, Store, Load and Decode under a
 * plain version number. The later ones go through LoadOrMakeArt, and there VersionFor turns the
 * request into the version that Load must be given. The fixture is built anew for each test, with
 * its own TempFolder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempFolder.h"
#include "engine/art/ArtCache.h"
#include "engine/art/ArtLoader.h"

using engine::art::Art;
using engine::art::ArtCache;

namespace {

class ArtCacheTest : public ::testing::Test {
protected:
    // The two sprites differ in size and border, the two sounds in rate, length and loop flag, so
    // mixed-up entries cannot compare equal. The pixel bytes run 0, 7, 14 and so on, which makes a
    // shifted read show.
    static Art Small() {
        Art art;
        engine::Bitmap b(3, 2);
        for (std::size_t i = 0; i < b.rgba.size(); ++i) b.rgba[i] = static_cast<std::uint8_t>(i * 7);
        art.sprites.push_back({"panel", b, 1});
        art.sprites.push_back({"white", engine::Bitmap(1, 1), 0});
        art.sounds.push_back({"put", 22050, {0, 1200, -1200, 5}, false});
        art.sounds.push_back({"bgm", 44100, {3, -3}, true});
        return art;
    }
    // The sizes are asserted first because the loops index both lists by the length of the first.
    // A failed ASSERT leaves this helper only; the calling test goes on.
    static void ExpectSame(const Art& a, const Art& b) {
        ASSERT_EQ(a.sprites.size(), b.sprites.size());
        for (std::size_t i = 0; i < a.sprites.size(); ++i) {
            EXPECT_EQ(a.sprites[i].name, b.sprites[i].name);
            EXPECT_EQ(a.sprites[i].border, b.sprites[i].border);
            EXPECT_EQ(a.sprites[i].bitmap.width, b.sprites[i].bitmap.width);
            EXPECT_EQ(a.sprites[i].bitmap.height, b.sprites[i].bitmap.height);
            EXPECT_EQ(a.sprites[i].bitmap.rgba, b.sprites[i].bitmap.rgba) << a.sprites[i].name;
        }
        ASSERT_EQ(a.sounds.size(), b.sounds.size());
        for (std::size_t i = 0; i < a.sounds.size(); ++i) {
            EXPECT_EQ(a.sounds[i].id, b.sounds[i].id);
            EXPECT_EQ(a.sounds[i].sampleRate, b.sounds[i].sampleRate);
            EXPECT_EQ(a.sounds[i].loop, b.sounds[i].loop);
            EXPECT_EQ(a.sounds[i].samples, b.sounds[i].samples) << a.sounds[i].id;
        }
    }
    // Truncating keeps the tail of a longer earlier case out of a shorter one. The stream closes
    // on return, so a following Load sees all the bytes.
    void Write(const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static engine::art::ArtRequest Request(std::uint32_t tileColour) {
        engine::art::ArtRequest r;
        r.tiles = {{"tile", tileColour}};
        r.icons = {{"star", engine::art::IconKind::Star}};
        r.sounds = {{"tap", engine::art::SoundRecipe::Tick}};
        return r;
    }
    // The pointer leads into the art passed in, so that art must outlive it. Null means that no
    // sprite has the name.
    static const engine::Bitmap* Find(const Art& art, const std::string& name) {
        for (const auto& s : art.sprites)
            if (s.name == name) return &s.bitmap;
        return nullptr;
    }

    TempFolder tmp;
    const std::filesystem::path dir = tmp.path;
    const std::filesystem::path file = dir / ArtCache::FILE_NAME;
};

TEST_F(ArtCacheTest, StoredArtReadsBackExactlyAndOnlyForItsVersion) {
    ASSERT_TRUE(ArtCache::Store(file, 42, Small()));
    auto back = ArtCache::Load(file, 42);
    ASSERT_TRUE(back.has_value());
    ExpectSame(Small(), *back);
    EXPECT_FALSE(ArtCache::Load(file, 43).has_value()) << "art of another build";
    EXPECT_FALSE(ArtCache::Load(dir / "missing.bin", 42).has_value());
    EXPECT_FALSE(std::filesystem::exists(dir / "art-cache.bin.tmp"));
    // What Store writes is what Encode makes.
    const auto bytes = ArtCache::Encode(42, Small());
    EXPECT_EQ(std::filesystem::file_size(file), bytes.size());
}

TEST_F(ArtCacheTest, DamagedFilesAreRefusedWithoutReadingGarbage) {
    const auto good = ArtCache::Encode(7, Small());
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"header only", {good.begin(), good.begin() + 32}});
    cases.push_back({"truncated by one byte", {good.begin(), good.end() - 1}});
    cases.push_back({"one byte more", good});
    cases.back().bytes.push_back(0);
    // The first four offsets lie within the 32 header bytes, the last two at the middle and the
    // very end. XOR with 0x10 alters a byte whatever it held, so none of these cases can equal the
    // good file.
    for (std::size_t at : {std::size_t{0}, std::size_t{8}, std::size_t{20}, std::size_t{30}, good.size() / 2,
                           good.size() - 1}) {
        cases.push_back({"one byte flipped", good});
        cases.back().bytes[at] ^= 0x10;
    }
    // A count field claiming billions of sprites: refused before anything is allocated for it.
    {
        Art art = Small();
        auto bytes = ArtCache::Encode(7, art);
        // The count stands right after the 32 header bytes; ff ff ff 7f, low byte first, reads as
        // 2147483647.
        bytes[32] = 0xff;
        bytes[33] = 0xff;
        bytes[34] = 0xff;
        bytes[35] = 0x7f;
        cases.push_back({"absurd count", bytes});
    }
    cases.push_back({"text file", {'h', 'e', 'l', 'l', 'o'}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The good bytes were encoded with version 7 too, so a refusal here comes from the damage
        // and not from another version.
        EXPECT_FALSE(ArtCache::Decode(c.bytes.data(), c.bytes.size(), 7).has_value());
        Write(c.bytes);
        EXPECT_FALSE(ArtCache::Load(file, 7).has_value());
    }
}

TEST_F(ArtCacheTest, MissingOrDamagedCacheIsMadeAgainAndRewritten) {
    const auto request = Request(0xd0302aff);
    const auto version = ArtCache::VersionFor(request);
    EXPECT_EQ(version, ArtCache::VersionFor(Request(0xd0302aff)));
    const Art made = engine::art::LoadOrMakeArt(dir, request);
    ASSERT_FALSE(made.sprites.empty());
    ASSERT_FALSE(made.sounds.empty());
    auto cached = ArtCache::Load(file, version);
    ASSERT_TRUE(cached.has_value());
    ExpectSame(made, *cached);

    // Damage one pixel byte in the middle of the file: the next start draws again and mends it.
    {
        // Opening for reading and writing keeps the contents, where output alone would empty the
        // file. The inner scope closes the stream before Load reads it.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(std::filesystem::file_size(file) / 3));
        f.put('\x5a');
    }
    // Had the byte been 0x5a already, the file would still load and the test would stop here.
    ASSERT_FALSE(ArtCache::Load(file, version).has_value());
    const Art again = engine::art::LoadOrMakeArt(dir, request);
    ExpectSame(made, again);
    ASSERT_TRUE(ArtCache::Load(file, version).has_value());
}

TEST_F(ArtCacheTest, AnotherRequestIsOtherArtAndRebuildsTheCache) {
    using engine::art::ArtRequest;
    const ArtRequest red = Request(0xd0302aff);
    // Each change of content is another key: a colour, a name, a kind, a recipe, an entry more.
    std::vector<ArtRequest> others(5, red);
    others[0].tiles[0].rgba = 0x3050c0ff;
    others[1].tiles[0].name = "tile2";
    others[2].icons[0].kind = engine::art::IconKind::Crown;
    others[3].sounds[0].recipe = engine::art::SoundRecipe::Chime;
    others[4].icons.push_back({"crown", engine::art::IconKind::Crown});
    for (const ArtRequest& o : others) EXPECT_NE(o.Key(), red.Key());
    EXPECT_EQ(ArtRequest(red).Key(), red.Key());

    const Art first = engine::art::LoadOrMakeArt(dir, red);
    ASSERT_NE(Find(first, "tile"), nullptr);
    // A changed palette must not be served the old tiles from the cache.
    const Art blue = engine::art::LoadOrMakeArt(dir, others[0]);
    const engine::Bitmap* tile = Find(blue, "tile");
    ASSERT_NE(tile, nullptr);
    // The bytes are red, green, blue, alpha. The new colour has blue 0xc0 above red 0x30, the old
    // one red 0xd0 above blue 0x2a, so comparing the two channels tells them apart.
    const std::uint8_t* face = tile->At(tile->width / 2, tile->height * 2 / 3);
    EXPECT_GT(face[2], face[0]) << "blue face, not the red one kept from before";
    // Both requests share one file, so storing the second art has replaced the first.
    EXPECT_FALSE(ArtCache::Load(file, ArtCache::VersionFor(red)).has_value());
    ASSERT_TRUE(ArtCache::Load(file, ArtCache::VersionFor(others[0])).has_value());
}

}  // namespace
