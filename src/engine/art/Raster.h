#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Bitmap.h"
#include "engine/art/Shapes.h"

namespace engine::art {

// A colour with straight alpha, each channel 0 ... 1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// 0xRRGGBBAA -> Rgba.
[[nodiscard]] Rgba FromHex(std::uint32_t rgba);
[[nodiscard]] inline Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
[[nodiscard]] inline Rgba WithAlpha(Rgba c, float a) {
    return {c.r, c.g, c.b, a};
}
// Darkens (f < 1) or brightens (f > 1) the colour channels; alpha is kept.
[[nodiscard]] inline Rgba Scale(Rgba c, float f) {
    return {std::clamp(c.r * f, 0.0f, 1.0f), std::clamp(c.g * f, 0.0f, 1.0f), std::clamp(c.b * f, 0.0f, 1.0f),
            c.a};
}

// Gives fully transparent pixels next to drawn ones the colour of their neighbours (alpha stays 0),
// so linear filtering at the edges does not pull in a dark fringe from (0, 0, 0, 0).
void BleedEdges(Bitmap& bmp, int passes);

enum class Blend {
    Over,   // source over destination
    Erase,  // removes destination coverage where the shape is (cuts holes)
};

// A float drawing surface (premultiplied internally) that composites shapes given as signed distance
// functions. The coverage of a pixel is taken from the distance at its centre over an edge ramp of
// `softness` pixels, which is the exact area coverage for straight edges at softness 1, so every
// edge comes out antialiased at the cost of one distance evaluation per pixel.
class Raster {
public:
    Raster(int width, int height);

    [[nodiscard]] int Width() const { return width; }
    [[nodiscard]] int Height() const { return height; }

    // shape(Vec2) -> signed distance in pixels (negative inside); paint(Vec2, distance) -> Rgba.
    template <class Shape, class Paint>
    void Draw(const Shape& shape, const Paint& paint, Blend mode = Blend::Over, float softness = 1.0f) {
        const float inv = 1.0f / std::max(softness, 1e-3f);
        for (int y = 0; y < height; ++y) {
            float* row = &px[static_cast<std::size_t>(y) * width * 4];
            for (int x = 0; x < width; ++x) {
                const Vec2 p{x + 0.5f, y + 0.5f};
                const float d = shape(p);
                const float cover = std::clamp(0.5f - d * inv, 0.0f, 1.0f);
                if (cover <= 0.0f) continue;
                float* dst = row + x * 4;
                if (mode == Blend::Erase) {
                    for (int k = 0; k < 4; ++k) dst[k] *= 1.0f - cover;
                    continue;
                }
                const Rgba c = paint(p, d);
                const float a = c.a * cover;
                const float keep = 1.0f - a;
                dst[0] = c.r * a + dst[0] * keep;
                dst[1] = c.g * a + dst[1] * keep;
                dst[2] = c.b * a + dst[2] * keep;
                dst[3] = a + dst[3] * keep;
            }
        }
    }

    template <class Shape>
    void Fill(const Shape& shape, Rgba colour, float softness = 1.0f) {
        Draw(
            shape, [colour](Vec2, float) { return colour; }, Blend::Over, softness);
    }

    template <class Shape>
    void Erase(const Shape& shape, float softness = 1.0f) {
        Draw(
            shape, [](Vec2, float) { return Rgba{}; }, Blend::Erase, softness);
    }

    // Writes a colour with its own alpha at one pixel (no coverage), used by per-pixel painters.
    void Put(int x, int y, Rgba c);

    [[nodiscard]] Bitmap ToBitmap() const;

private:
    int width;
    int height;
    std::vector<float> px;
};

}  // namespace engine::art
