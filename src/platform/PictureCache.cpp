/*
 * Keeps picture files in one folder and turns PNG or JPEG bytes into RGBA pixels. Each call that
 * takes a name goes through PathOf first, so a refused name ends it before the disk is touched.
 * Load checks the file's size, reads it and hands the bytes to Decode, which takes the dimensions
 * from HeaderSize before SDL_image sees anything. Store writes bytes without decoding them, so a
 * file that is no picture shows up only at Load. Nothing is held in memory between calls: the disk
 * is read anew each time.
 */
#include "platform/PictureCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <fstream>
#include <system_error>

namespace platform {

namespace {

// Big-endian: bytes 0x01 0x40 give 256 + 64 = 320. The casts keep bytes of 0x80 and above from
// turning negative where char is signed. The caller must have checked that at + 1 is inside b.
int Be16(const std::string& b, std::size_t at) {
    return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
}

std::uint32_t Be32(const std::string& b, std::size_t at) {
    return (std::uint32_t(static_cast<unsigned char>(b[at])) << 24) |
           (std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 16) |
           (std::uint32_t(static_cast<unsigned char>(b[at + 2])) << 8) |
           std::uint32_t(static_cast<unsigned char>(b[at + 3]));
}

bool IsPng(const std::string& b) {
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return b.size() >= 8 && std::memcmp(b.data(), sig, 8) == 0;
}

bool IsJpeg(const std::string& b) {
    return b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 &&
           static_cast<unsigned char>(b[2]) == 0xFF;
}

}  // namespace

bool PictureCache::IsSafeFileName(std::string_view name) {
    // With no separator allowed and no dot in front, neither "a/b" nor ".." passes, so PathOf
    // names an entry directly inside the folder.
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

PictureCache::PictureCache(std::filesystem::path folder_) : folder(std::move(folder_)) {}

PictureCache::PictureCache(std::filesystem::path folder_, Limits limits_)
    : folder(std::move(folder_)), limits(limits_) {}

std::optional<std::filesystem::path> PictureCache::PathOf(std::string_view name) const {
    if (!IsSafeFileName(name)) return std::nullopt;
    return folder / std::string(name);
}

bool PictureCache::Exists(std::string_view name) const {
    auto path = PathOf(name);
    std::error_code ec;
    return path && std::filesystem::is_regular_file(*path, ec);
}

std::optional<engine::Bitmap> PictureCache::Load(std::string_view name) const {
    auto path = PathOf(name);
    if (!path) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
    const auto size = std::filesystem::file_size(*path, ec);
    // Tested before the buffer below is allocated, so its size never exceeds maxBytes.
    if (ec || size == 0 || size > limits.maxBytes) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
    return Decode(bytes, limits);
}

bool PictureCache::Store(std::string_view name, const std::string& bytes) const {
    auto path = PathOf(name);
    if (!path || bytes.size() > limits.maxBytes) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The temporary file sits beside the target, so the rename stays within one folder, and a
    // failed write leaves an earlier picture of that name as it was.
    auto temp = *path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        // The flush pushes buffered bytes out here, so a full disk is noticed before the rename.
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
            out.close();
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, *path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

void PictureCache::Remove(std::string_view name) const {
    if (auto path = PathOf(name)) {
        std::error_code ec;
        std::filesystem::remove(*path, ec);
    }
}

std::optional<std::pair<int, int>> PictureCache::HeaderSize(const std::string& b) {
    if (IsPng(b)) {
        // 8 signature bytes, a 4-byte length and "IHDR" at 12 put the width at 16 and the height
        // at 20, so 24 bytes are needed.
        if (b.size() < 24 || b.compare(12, 4, "IHDR") != 0) return std::nullopt;
        const std::uint32_t w = Be32(b, 16), h = Be32(b, 20);
        if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return std::nullopt;
        return std::pair<int, int>(static_cast<int>(w), static_cast<int>(h));
    }
    if (IsJpeg(b)) {
        // Starts after the two-byte start marker and walks from segment to segment until a frame
        // header gives the size.
        std::size_t at = 2;
        while (at + 4 <= b.size()) {
            if (static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
            const unsigned char marker = static_cast<unsigned char>(b[at + 1]);
            if (marker == 0xFF) {  // fill byte
                ++at;
                continue;
            }
            // These markers stand alone with no length field, so only their two bytes are skipped.
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                at += 2;
                continue;
            }
            if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame header before the data
            const int length = Be16(b, at + 2);
            // The length counts its own two bytes, so a smaller value is damage.
            if (length < 2) return std::nullopt;
            // 0xC4, 0xC8 and 0xCC lie in the frame range but hold no picture size.
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame) {
                if (at + 9 > b.size() || length < 7) return std::nullopt;
                const int h = Be16(b, at + 5), w = Be16(b, at + 7);
                if (w == 0 || h == 0) return std::nullopt;
                return std::pair<int, int>(w, h);
            }
            // A segment at 2 with length 16 puts the next marker at 2 + 2 + 16 = 20.
            at += 2 + static_cast<std::size_t>(length);
        }
    }
    return std::nullopt;
}

std::optional<engine::Bitmap> PictureCache::Decode(const std::string& bytes, const Limits& limits) {
    if (bytes.empty() || bytes.size() > limits.maxBytes) return std::nullopt;
    auto size = HeaderSize(bytes);
    if (!size || size->first > limits.maxSide || size->second > limits.maxSide) return std::nullopt;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return std::nullopt;
    // The 1 makes SDL_image close rw, on failure too.
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) return std::nullopt;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return std::nullopt;
    std::optional<engine::Bitmap> out;
    // The limits were checked against the header, so a decoded size that differs from it is
    // refused.
    if (rgba->w == size->first && rgba->h == size->second && SDL_LockSurface(rgba) == 0) {
        engine::Bitmap bitmap(rgba->w, rgba->h);
        const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
        const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
        // Copied row by row because pitch may be larger than the row's pixel bytes.
        for (int y = 0; y < rgba->h; ++y)
            std::memcpy(bitmap.At(0, y), src + static_cast<std::size_t>(y) * rgba->pitch, row);
        SDL_UnlockSurface(rgba);
        out = std::move(bitmap);
    }
    SDL_FreeSurface(rgba);
    return out;
}

}  // namespace platform
