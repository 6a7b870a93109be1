#pragma once

#include <cstdint>
#include <string>

// A board cell: column x (0 = left) and row y (0 = top). Odd columns sit half a row lower.
struct CellPos {
    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr CellPos() = default;
    constexpr CellPos(std::int32_t x_, std::int32_t y_) : x(x_), y(y_) {}

    [[nodiscard]] constexpr bool operator==(const CellPos&) const = default;
    [[nodiscard]] constexpr bool Equals(const CellPos& other) const { return *this == other; }
    [[nodiscard]] constexpr CellPos Copy() const { return *this; }
    // "[x,y]"
    [[nodiscard]] std::string ToString() const;

    // One sixth-turn clockwise (as drawn, rows growing downward) about cell (0,0), in place.
    void Rotate();
    // The same step as a pure function.
    [[nodiscard]] static CellPos Rotated(const CellPos& p);
};
