/*
 * Stores colours as premultiplied floats and converts them to 8-bit straight alpha on export. Put
 * writes single pixels into the surface, and ToBitmap divides the alpha back out, rounds to bytes
 * and hands the result to BleedEdges. That last step recolours only pixels whose alpha byte is 0,
 * so it has to run after the rounding.
 */
#include "engine/art/Raster.h"
#include "engine/art/ArtStamps.h"

namespace engine::art {

// Red sits in the top byte: 0xFF800040 gives r 1, g 128/255, b 0 and a 64/255.
Rgba FromHex(std::uint32_t rgba) {
    return {static_cast<float>((rgba >> 24) & 0xff) / 255.0f,
            static_cast<float>((rgba >> 16) & 0xff) / 255.0f, static_cast<float>((rgba >> 8) & 0xff) / 255.0f,
            static_cast<float>(rgba & 0xff) / 255.0f};
}

// Negative sizes become 0 and give an empty surface. px is sized from the clamped members, so
// width and height must stay declared before it.
Raster::Raster(int w, int h)
    : width(std::max(w, 0)),
      height(std::max(h, 0)),
      px(static_cast<std::size_t>(this->width) * this->height * 4, 0.0f) {}

// Replaces the pixel instead of blending with it. The caller keeps x and y inside the surface, as
// no bounds are tested here.
void Raster::Put(int x, int y, Rgba c) {
    float* dst = &px[(static_cast<std::size_t>(y) * width + x) * 4];
    dst[0] = c.r * c.a;
    dst[1] = c.g * c.a;
    dst[2] = c.b * c.a;
    dst[3] = c.a;
}

Bitmap Raster::ToBitmap() const {
    Bitmap out(width, height);
    const std::size_t n = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < n; ++i) {
        const float* s = &px[i * 4];
        std::uint8_t* d = &out.rgba[i * 4];
        const float a = std::clamp(s[3], 0.0f, 1.0f);
        if (a <= 0.0f) continue;  // fully transparent pixels stay (0, 0, 0, 0)
        for (int k = 0; k < 3; ++k) {
            // Undoes the premultiplication: a stored 0.25 at alpha 0.5 is 0.5 again, written as
            // 128.
            const float v = std::clamp(s[k] / a, 0.0f, 1.0f);
            d[k] = static_cast<std::uint8_t>(v * 255.0f + 0.5f);
        }
        // An alpha below 0.5/255 rounds to 0 here, so BleedEdges counts that pixel as transparent.
        d[3] = static_cast<std::uint8_t>(a * 255.0f + 0.5f);
    }
    BleedEdges(out, 1);
    return out;
}

void BleedEdges(Bitmap& bmp, int passes) {
    const int w = bmp.width, h = bmp.height;
    std::vector<std::uint8_t> filled(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < filled.size(); ++i) filled[i] = bmp.rgba[i * 4 + 3] > 0;
    for (int pass = 0; pass < passes; ++pass) {
        // Newly coloured pixels are marked in a copy, so they become sources only in the following
        // pass. Each pass thus grows the border by at most one pixel, whatever the scan order.
        std::vector<std::uint8_t> next = filled;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * w + x;
                if (filled[i]) continue;
                int sum[3] = {0, 0, 0}, count = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        const std::size_t j = static_cast<std::size_t>(ny) * w + nx;
                        if (!filled[j]) continue;
                        for (int k = 0; k < 3; ++k) sum[k] += bmp.rgba[j * 4 + k];
                        ++count;
                    }
                }
                if (count == 0) continue;
                // The integer mean rounds down: 200 and 101 give 150.
                for (int k = 0; k < 3; ++k) bmp.rgba[i * 4 + k] = static_cast<std::uint8_t>(sum[k] / count);
                next[i] = 1;
            }
        }
        filled.swap(next);
    }
}

}  // namespace engine::art

namespace engine::art::stamps {
// Expands to the date and time of compilation, so the text changes whenever this source is
// rebuilt.
const char* const RASTER = __DATE__ " " __TIME__;
}
