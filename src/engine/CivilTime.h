#pragma once

#include <chrono>
#include <string>

namespace engine {

// A date and time of day broken into fields (no time zone of its own: the caller decides whether
// the fields are UTC or local wall-clock time).
struct CivilTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfYear = 1;  // 1..366
    int dayOfWeek = 4;  // 0 = Sunday

    // Fields of a time point read as UTC.
    [[nodiscard]] static CivilTime From(std::chrono::system_clock::time_point t);
    // The time point whose UTC fields are these (dayOfYear and dayOfWeek are ignored); beyond
    // the clock's range, its largest or smallest time point.
    [[nodiscard]] std::chrono::system_clock::time_point ToTimePoint() const;
    // "yyyy-MM-dd HH:mm:ss".
    [[nodiscard]] std::string ToString() const;
};

}  // namespace engine
