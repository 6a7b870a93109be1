#pragma once

#include <chrono>
#include <optional>
#include <string>

// The stored text form of local dates and times: "yyyy-MM-dd HH:mm:ss" of a time point whose UTC
// fields are the local wall-clock fields (engine::Clock::LocalNow).
namespace DateTimeText {

// Stored times outside these years read as absent.
inline constexpr int MIN_YEAR = 1970;
inline constexpr int MAX_YEAR = 2200;

[[nodiscard]] std::string Format(std::chrono::system_clock::time_point localTime);
// None for an empty text, one that is not a valid date and time in that form, or one outside
// MIN_YEAR..MAX_YEAR.
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> Parse(const std::string& text);

}  // namespace DateTimeText
