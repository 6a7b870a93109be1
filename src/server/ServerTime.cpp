/*
 * Estimates the server's present time from the last date it sent and the app clock's advance since
 * then. Note parses a date header and stores it beside the clock reading of that moment; UtcNow
 * adds the elapsed time, and LocalNow shifts the result to the device's zone. The record belongs
 * to the current app, so without an app nothing is kept.
 */
#include "server/ServerTime.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "engine/App.h"

namespace {

// The app's own record of the last answer's time (none before one came).
struct ServerTimeState {
    std::optional<ServerTime::TimePoint> serverUtc;
    double unscaledAt = 0;
};

// Only Note passes true; a mere query does not create the record. A non-null result also means an
// app exists, which the callers rely on when they use App::Current().
ServerTimeState* State(bool create) {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return nullptr;
    if (auto* s = app->Get<ServerTimeState>()) return s;
    return create ? &app->Emplace<ServerTimeState>() : nullptr;
}

}  // namespace

std::optional<ServerTime::TimePoint> ServerTime::ParseHttpDate(const std::string& text) {
    // IMF-fixdate, the form every current server sends: "Sun, 06 Nov 1994 08:49:37 GMT".
    if (text.size() != 29 || text.compare(25, 4, " GMT") != 0) return std::nullopt;
    char month[4] = {};
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    // Starts after the five characters of "Sun, ", so the weekday is not compared with the date.
    if (std::sscanf(text.c_str() + 5, "%2d %3s %4d %2d:%2d:%2d", &day, month, &year, &hour, &minute, &second) != 6)
        return std::nullopt;
    static constexpr std::array<const char*, 12> MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Ends as a zero-based index, so "Nov" gives 10 and becomes month 11 below; an unknown name
    // ends at 12.
    unsigned m = 0;
    while (m < MONTHS.size() && std::strcmp(MONTHS[m], month) != 0) ++m;
    // Second 60 is let through for leap seconds; the sum below carries it into the next minute.
    if (m == MONTHS.size() || year < 1970 || year > 9999 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{m + 1},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    // Catches days the month does not have, such as 30 February.
    if (!date.ok()) return std::nullopt;
    return std::chrono::sys_days{date} + std::chrono::hours{hour} + std::chrono::minutes{minute} +
           std::chrono::seconds{second};
}

void ServerTime::Note(const std::string& dateHeader) {
    const auto time = ParseHttpDate(dateHeader);
    if (!time) return;
    ServerTimeState* state = State(true);
    if (!state) return;
    // Both fields must change together, since UtcNow measures from unscaledAt. A date of 12:00:00
    // noted at 50.0 reads as 12:00:12.5 when the clock shows 62.5.
    state->serverUtc = *time;
    state->unscaledAt = engine::App::Current().GetClock().UnscaledTime();
}

std::optional<ServerTime::TimePoint> ServerTime::UtcNow() {
    const ServerTimeState* state = State(false);
    if (!state || !state->serverUtc) return std::nullopt;
    const double since = engine::App::Current().GetClock().UnscaledTime() - state->unscaledAt;
    // If the clock reads less than it did at the note, the time stays at the noted date and does
    // not run backwards.
    return *state->serverUtc + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                   std::chrono::duration<double>(since < 0 ? 0 : since));
}

ServerTime::TimePoint ServerTime::LocalNow() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return std::chrono::system_clock::now();
    const engine::Clock& clock = app->GetClock();
    if (const auto server = UtcNow()) return *server + clock.LocalUtcOffset();
    return clock.LocalNow();
}
