/*
 * Converts between system_clock time points and calendar fields, without any time zone shift. Both
 * directions count days from 1970-01-01 and work in years that begin on 1 March, which puts the
 * leap day last, grouped in eras of 400 years or 146097 days.
 */
#include "engine/CivilTime.h"

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years: -1 falls in era -1, not 0.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of 1970-01-01 in this count: era 4 gives 584388 and day 135080 within
    // it makes up the rest, so the result is 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

}  // namespace

CivilTime CivilTime::From(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
    // Rounds down before 1970 too, so rest stays within the day: -1 ms is day -1 with 86399999 ms,
    // which is 23:59:59.999.
    long long days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    long long rest = ms - days * 86400000;
    CivilTime c;
    c.hour = static_cast<int>(rest / 3600000);
    c.minute = static_cast<int>(rest / 60000 % 60);
    c.second = static_cast<int>(rest / 1000 % 60);
    c.millisecond = static_cast<int>(rest % 1000);
    long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    c.year = static_cast<int>(yoe + era * 400 + (c.month <= 2));
    static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    c.dayOfYear = before[c.month - 1] + c.day + (c.month > 2 && IsLeap(c.year) ? 1 : 0);
    // Adding 11 keeps the sum positive for negative days: day 0 gives 4 with Sunday as 0, day -1
    // gives 3.
    c.dayOfWeek = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    return c;
}

std::chrono::system_clock::time_point CivilTime::ToTimePoint() const {
    using namespace std::chrono;
    // Fields far outside the calendar are clamped so the arithmetic below cannot overflow; a
    // result beyond what the clock's ticks can hold (about 2262 with nanosecond ticks) is
    // saturated instead of wrapping round.
    const int y = std::clamp(year, -1'000'000, 1'000'000);
    const int mo = std::clamp(month, 1, 12);
    // A day past the end of its month runs on into the next: 2023-02-31 becomes 3 March.
    const int d = std::clamp(day, 1, 31);
    long long days = DaysFromCivil(y, mo, d);
    long long ms = ((days * 24 + std::clamp(hour, 0, 23)) * 60 + std::clamp(minute, 0, 59)) * 60000LL +
                   std::clamp(second, 0, 60) * 1000LL + std::clamp(millisecond, 0, 999);
    using Ticks = system_clock::duration;
    // One millisecond inside the clock's limits, as the cast drops fractions.
    const long long maxMs = duration_cast<milliseconds>(Ticks::max()).count() - 1;
    const long long minMs = duration_cast<milliseconds>(Ticks::min()).count() + 1;
    if (ms >= maxMs) return system_clock::time_point::max();
    if (ms <= minMs) return system_clock::time_point::min();
    return system_clock::time_point(duration_cast<Ticks>(milliseconds(ms)));
}

std::string CivilTime::ToString() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return buf;
}

}  // namespace engine
