#pragma once

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

namespace detail {

// A decimal number for a standard library without from_chars into floating types (older libc++):
// strtod on a copy, held to what from_chars takes (no leading space, no '+', no hexadecimal).
template <class T>
[[nodiscard]] std::optional<T> ParseFloating(std::string_view text) {
    if (text.empty() || text.front() == '+' || text.find_first_of(" \t\n\r\f\vxX") != std::string_view::npos)
        return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE) return std::nullopt;
    return static_cast<T>(value);
}

}  // namespace detail

// The whole text as a decimal number in T's range, or none: an empty text, a space, a '+', a
// fraction (for a whole-number T) or anything after the digits gives none.
template <class T = int>
[[nodiscard]] std::optional<T> ParseNumber(std::string_view text) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
    if constexpr (std::is_floating_point_v<T>) {
        return detail::ParseFloating<T>(text);
    } else
#endif
    {
        T value{};
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, value);
        if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
        return value;
    }
}

}  // namespace engine
