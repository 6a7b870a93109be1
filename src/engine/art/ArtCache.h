#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/art/ArtRequest.h"
#include "engine/art/SoundSynth.h"
#include "engine/art/SpriteFactory.h"

namespace engine::art {

// The drawn sprites and the synthesised sounds, kept in one file of the data folder so that a
// start after the first one reads them instead of making them again (most of a cold start's
// work). The file carries the art's version and a check of its contents: a file of another
// version, or a damaged, truncated or foreign one, is not used, and the art is made again.
struct Art {
    std::vector<NamedSprite> sprites;
    std::vector<Sound> sounds;
};

class ArtCache {
public:
    static constexpr const char* FILE_NAME = "art-cache.bin";

    // The version of the art code of this build.
    [[nodiscard]] static std::uint64_t CurrentVersion();
    // The version of the art this build makes for a request: another palette, icon list or sound
    // list is other art, so its cache is made again.
    [[nodiscard]] static std::uint64_t VersionFor(const ArtRequest& request);

    // The art in the file, or none when it is missing, of another version or damaged.
    [[nodiscard]] static std::optional<Art> Load(const std::filesystem::path& file, std::uint64_t version);
    // Writes the art (through a temporary file, so a reader never sees half a file); answers
    // whether it was stored.
    static bool Store(const std::filesystem::path& file, std::uint64_t version, const Art& art);

    // The bytes of the file as Store writes them.
    [[nodiscard]] static std::vector<std::uint8_t> Encode(std::uint64_t version, const Art& art);
    [[nodiscard]] static std::optional<Art> Decode(const std::uint8_t* data, std::size_t size,
                                                   std::uint64_t version);
};

}  // namespace engine::art
