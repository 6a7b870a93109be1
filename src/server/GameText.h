#pragma once

#include <string>
#include <string_view>

// The game's texts by key, for the screens and popups that build their labels in code.
namespace GameText {

// The localised text, or the fallback when the table has no text for the key (or no app runs).
[[nodiscard]] std::string Text(std::string_view key, std::string_view fallback = {});
// The same for a text about a number of things: for exactly one, the singular form kept under
// key + "_ONE" when the table has one ("Use {0} hint" beside "Use {0} hints").
[[nodiscard]] std::string CountText(std::string_view key, int count, std::string_view fallback = {});

}  // namespace GameText
