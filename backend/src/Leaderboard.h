#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace backend {

// The rules of the leaderboard that do not need the store.
struct Leaderboard {
    static constexpr std::size_t NAME_SHORTEST = 3;
    static constexpr std::size_t NAME_LONGEST = 20;
    static constexpr int TOP_DEFAULT = 50;
    static constexpr int TOP_MAX = 100;
    static constexpr std::size_t BOARD_MAX = 64;

    // A display name is 3 to 20 of: ASCII letters, digits, space, '_', '-', '.'; it neither starts
    // nor ends with a space and has no two spaces in a row. Names are shown to every player, so no
    // control characters, look-alike letters or invisible padding get through.
    [[nodiscard]] static bool IsValidName(std::string_view name);
    // A board id: 1 to 64 of letters, digits, '_', '-', '.'.
    [[nodiscard]] static bool IsValidBoard(std::string_view board);
    // The UTC day of a Unix time as "YYYY-MM-DD" (the "today" board).
    [[nodiscard]] static std::string DayText(std::int64_t unixSeconds);
    // A fresh per-device secret: 32 random bytes as lowercase hex. Throws when the system has no
    // randomness to give.
    [[nodiscard]] static std::string IssueSecret();
};

}  // namespace backend
