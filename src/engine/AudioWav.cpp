/*
 * Turns 16-bit samples into the bytes of a WAV file and saves them. EncodeWav builds a 44-byte
 * header followed by the samples, all in memory. WriteWav puts those bytes in a ".part" file
 * beside the target and renames it only after a good write, so a failed write leaves an existing
 * target as it was.
 */
#include "engine/AudioWav.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace engine {

std::vector<std::uint8_t> EncodeWav(const std::int16_t* samples, std::size_t count, int channels,
                                    int sampleRate) {
    std::vector<std::uint8_t> out;
    const auto dataBytes = static_cast<std::uint32_t>(count * 2);
    out.reserve(44 + dataBytes);
    auto text = [&out](const char* s) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(s[i]));
    };
    // Writes the low byte first, as WAV requires, whatever the machine's own order: 44100 (0xAC44)
    // becomes 44 AC.
    auto u16 = [&out](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xff));
        out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
    };
    auto u32 = [&u16](std::uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    const auto rate = static_cast<std::uint32_t>(std::max(sampleRate, 1));
    const auto ch = static_cast<std::uint32_t>(std::max(channels, 1));
    text("RIFF");
    // Counts what follows this field: the 44 header bytes less the first 8, plus the samples.
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(ch);
    u32(rate);
    u32(rate * ch * 2);  // bytes per second
    u16(ch * 2);         // bytes per frame
    u16(16);             // bits per sample
    text("data");
    u32(dataBytes);
    for (std::size_t i = 0; i < count; ++i) u16(static_cast<std::uint16_t>(samples[i]));
    return out;
}

bool WriteWav(const std::filesystem::path& file, const std::vector<std::int16_t>& samples, int channels,
              int sampleRate) {
    const auto bytes = EncodeWav(samples.data(), samples.size(), channels, sampleRate);
    std::filesystem::path temporary = file;
    temporary += ".part";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    return !error;
}

}  // namespace engine
