/*
 * Checks that CivilTime gives the nearest end of system_clock for dates it cannot hold, and exact
 * fields for a date it can.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/CivilTime.h"

using engine::CivilTime;

TEST(CivilTimeRangeTest, DatesBeyondTheClockSaturateInsteadOfWrapping) {
    using std::chrono::system_clock;
    struct Case {
        int year, month, day;
        bool late;  // expected at the far end of the clock
    };
    // A 64-bit count of nanoseconds since 1970 runs out in April 2262, so 2263 is the first year
    // wholly beyond it. The years around one and two billion also strain the day arithmetic before
    // any clamping.
    const Case cases[] = {{9999, 12, 31, true},
                          {2263, 1, 1, true},
                          {1000000000, 1, 1, true},
                          {1, 1, 1, false},
                          {-2000000000, 1, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        CivilTime t;
        t.year = c.year;
        t.month = c.month;
        t.day = c.day;
        t.hour = 23;
        EXPECT_EQ(t.ToTimePoint(),
                  c.late ? system_clock::time_point::max() : system_clock::time_point::min());
    }
    // Inside the range the fields still round-trip.
    CivilTime inside;
    inside.year = 2200;
    inside.month = 12;
    inside.day = 31;
    inside.hour = 23;
    inside.minute = 59;
    inside.second = 59;
    EXPECT_EQ(CivilTime::From(inside.ToTimePoint()).ToString(), "2200-12-31 23:59:59");
}
