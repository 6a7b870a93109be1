#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// gzip streams (one or several members back to back).
class Gzip {
public:
    // The inflated bytes, or none when the input is not gzip, is corrupt or ends early.
    [[nodiscard]] static std::optional<std::string> Decompress(std::string_view bytes);
    // One gzip member holding the bytes.
    [[nodiscard]] static std::string Compress(std::string_view bytes);
};

}  // namespace platform
