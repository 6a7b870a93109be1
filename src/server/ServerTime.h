#pragma once

#include <chrono>
#include <optional>
#include <string>

// The game server's time, from the Date header of its answers in this run, carried forward on the
// app's unscaled clock (which the device's date setting does not move). Cool-downs and day changes
// read the time here: the server's once it answered, the device clock before that (offline).
//
//   ServerTime::Note(transfer.DateHeader());   // every answer of the game server
//   auto now = ServerTime::LocalNow();          // as engine::Clock::LocalNow, but trusted
class ServerTime {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // Takes the header's time ("Sun, 06 Nov 1994 08:49:37 GMT"); anything else changes nothing.
    static void Note(const std::string& dateHeader);
    // The server's UTC time now; none while no answer of this run carried one.
    [[nodiscard]] static std::optional<TimePoint> UtcNow();
    // Local wall-clock time (the UTC fields read as local time): the server's time with the
    // device's time zone, or the device clock while the server has not answered.
    [[nodiscard]] static TimePoint LocalNow();
    [[nodiscard]] static std::optional<TimePoint> ParseHttpDate(const std::string& text);
};
