#pragma once

#include <chrono>
#include <string>

namespace engine {
class Node;
}

// Date, number and motion helpers of the popups.
class PopupUtils {
public:
    // True when date lies on an earlier calendar day than now (both read as local wall-clock
    // fields); false for today and for future dates.
    [[nodiscard]] static bool IsDifferentDay(std::chrono::system_clock::time_point date);
    [[nodiscard]] static bool IsDifferentDay(std::chrono::system_clock::time_point date,
                                             std::chrono::system_clock::time_point now);
    // "st", "nd", "rd" or "th" for a number (11, 12 and 13 take "th").
    [[nodiscard]] static std::string GetOrdinalSuffix(int num);
    // Slides every child of a popup's root in from one of the four sides, picked at random, to
    // where it rests.
    static void SlideInFromRandomSide(engine::Node& root, float seconds);
};
