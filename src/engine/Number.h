#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace engine {

// The whole text as a decimal number in T's range, or none: an empty text, a space, a '+', a
// fraction or anything after the digits gives none.
template <class T = int>
[[nodiscard]] std::optional<T> ParseNumber(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace engine
