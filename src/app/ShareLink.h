#pragma once

#include <optional>
#include <string>
#include <string_view>

// The browser's share link: "tessara.html#level=<level text>" opens that one level, as --level
// does. The text is URL-encoded in the link.
namespace ShareLink {

// What a page's fragment (with or without its leading "#") asks for.
struct Request {
    // The level text, decoded; none when the fragment names no level.
    std::optional<std::string> level;
    // Set when the fragment names a level whose encoding is broken (a "%" without two hex
    // digits): the link is refused with this message rather than guessed at.
    std::optional<std::string> problem;
};

[[nodiscard]] Request Parse(std::string_view fragment);
// The text with every "%XX" written out; none when a "%" is not followed by two hex digits.
[[nodiscard]] std::optional<std::string> PercentDecode(std::string_view text);

}  // namespace ShareLink
