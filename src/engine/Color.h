/*
 * Holds a float RGBA value with constexpr helpers that build, tint and blend it. Nothing here
 * clamps, so results may leave 0..1.
 */
#pragma once

#include <cstdint>

namespace engine {

// A colour with straight alpha, each channel 0..1.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    // From 0..255 channels.
    [[nodiscard]] static constexpr Color FromBytes(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    // From 0xRRGGBB or 0xRRGGBBAA (hasAlpha).
    [[nodiscard]] static constexpr Color FromHex(std::uint32_t v, bool hasAlpha = false) {
        // Without alpha, 0xFF8000 gives bytes 255, 128, 0 and an opaque 255. With alpha the same
        // colour is 0xFF800080, every channel sits 8 bits higher and the low byte becomes 128.
        return hasAlpha ? FromBytes((v >> 24) & 255, (v >> 16) & 255, (v >> 8) & 255, v & 255)
                        : FromBytes((v >> 16) & 255, (v >> 8) & 255, v & 255);
    }
    [[nodiscard]] constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    // Multiplies channel by channel, alpha included, so White leaves a colour unchanged.
    [[nodiscard]] constexpr Color operator*(const Color& o) const {
        return {r * o.r, g * o.g, b * o.b, a * o.a};
    }
    [[nodiscard]] static constexpr Color Lerp(const Color& x, const Color& y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    // Exact float comparison, with no tolerance for rounding.
    constexpr bool operator==(const Color&) const = default;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

}  // namespace engine
