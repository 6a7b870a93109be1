/*
 * Converts local times to a fixed 19-character text and back, for values kept in the preferences.
 * Parse checks the shape first, then the field ranges, then the calendar, and answers none at the
 * first failure.
 */
#include "economy/DateTimeText.h"

#include <cstdio>

#include "engine/CivilTime.h"

namespace DateTimeText {

std::string Format(std::chrono::system_clock::time_point localTime) {
    return engine::CivilTime::From(localTime).ToString();
}

std::optional<std::chrono::system_clock::time_point> Parse(const std::string& text) {
    // Exactly "dddd-dd-dd dd:dd:dd".
    static constexpr const char* pattern = "dddd-dd-dd dd:dd:dd";
    if (text.size() != 19) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return std::nullopt;
    }
    // The shape check above guarantees digits at these positions, so stoi cannot throw here. It
    // also rules out negative fields, which is why the hour, minute and second need only an upper
    // limit.
    auto num = [&](std::size_t at, std::size_t len) { return std::stoi(text.substr(at, len)); };
    engine::CivilTime t;
    t.year = num(0, 4);
    t.month = num(5, 2);
    t.day = num(8, 2);
    t.hour = num(11, 2);
    t.minute = num(14, 2);
    t.second = num(17, 2);
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    // A stored time outside the years the game can have run in counts as absent.
    if (t.year < MIN_YEAR || t.year > MAX_YEAR) return std::nullopt;
    using namespace std::chrono;
    year_month_day ymd{year{t.year}, month{unsigned(t.month)}, day{unsigned(t.day)}};
    // Catches days that the month does not have: "2023-02-29 10:00:00" passes every check above
    // but is refused here.
    if (!ymd.ok()) return std::nullopt;
    return t.ToTimePoint();
}

}  // namespace DateTimeText
