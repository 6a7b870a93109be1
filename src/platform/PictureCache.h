#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Bitmap.h"

namespace platform {

// Pictures fetched from a server and kept on the device between runs. Names come from the
// server, so only plain file names are taken; every file and every decoded picture is held to a
// size limit before anything trusts it.
class PictureCache {
public:
    struct Limits {
        std::size_t maxBytes = std::size_t(2) << 20;  // file or download
        int maxSide = 2048;                           // pixels, each way
    };

    // Letters, digits, ".", "_" and "-", at most 128 characters, not starting with ".".
    [[nodiscard]] static bool IsSafeFileName(std::string_view name);

    explicit PictureCache(std::filesystem::path folder);
    PictureCache(std::filesystem::path folder, Limits limits);

    [[nodiscard]] const std::filesystem::path& Folder() const { return folder; }
    [[nodiscard]] const Limits& GetLimits() const { return limits; }
    // The file of a safe name inside the folder; none for any other name.
    [[nodiscard]] std::optional<std::filesystem::path> PathOf(std::string_view name) const;
    [[nodiscard]] bool Exists(std::string_view name) const;
    // The stored picture, decoded; none when missing, too large, or not a picture.
    [[nodiscard]] std::optional<engine::Bitmap> Load(std::string_view name) const;
    // Writes the bytes whole (temporary file, then rename). False for an unsafe name or a failure.
    bool Store(std::string_view name, const std::string& bytes) const;
    void Remove(std::string_view name) const;

    // A PNG or JPEG picture as RGBA pixels; none when it is neither, is damaged, or passes the
    // limits (checked on its header before any pixel is decoded).
    [[nodiscard]] static std::optional<engine::Bitmap> Decode(const std::string& bytes, const Limits& limits);
    // Width and height from a PNG or JPEG header, without decoding.
    [[nodiscard]] static std::optional<std::pair<int, int>> HeaderSize(const std::string& bytes);

private:
    std::filesystem::path folder;
    Limits limits;
};

}  // namespace platform
