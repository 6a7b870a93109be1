#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// gzip streams (one or several members back to back).
class Gzip {
public:
    // The same limit as an answer body: a small input can inflate a thousandfold.
    static constexpr std::size_t DEFAULT_MAX_OUTPUT = std::size_t(4) << 20;

    // The inflated bytes, or none when the input is not gzip, is corrupt, ends early or would
    // inflate past maxOutput bytes (0 = no limit).
    [[nodiscard]] static std::optional<std::string> Decompress(std::string_view bytes,
                                                               std::size_t maxOutput = DEFAULT_MAX_OUTPUT);
    // One gzip member holding the bytes.
    [[nodiscard]] static std::string Compress(std::string_view bytes);
};

}  // namespace platform
