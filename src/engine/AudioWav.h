#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace engine {

// 16-bit PCM samples (interleaved when there are several channels) as the bytes of a WAV file.
[[nodiscard]] std::vector<std::uint8_t> EncodeWav(const std::int16_t* samples, std::size_t count,
                                                  int channels, int sampleRate);
// Writes them as a WAV file, whole or not at all (a temporary file renamed into place).
bool WriteWav(const std::filesystem::path& file, const std::vector<std::int16_t>& samples, int channels,
              int sampleRate);

}  // namespace engine
