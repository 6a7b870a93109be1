#pragma once

#include <string>
#include <string_view>

namespace engine {

// The SHA-256 digest of the bytes as 64 lower-case hex digits (empty if the digest failed).
[[nodiscard]] std::string Sha256Hex(std::string_view bytes);

}  // namespace engine
