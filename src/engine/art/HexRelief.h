#pragma once

#include <vector>

#include "engine/art/Raster.h"

namespace engine::art {

// The lighting of a bevelled hexagon worked out once, independent of colour: per pixel its coverage,
// how strongly the bevel faces the light, the face's vertical gradient, the gloss and the rim. The
// ten piece tiles share one relief and differ only in the colour painted through it.
struct HexReliefStyle {
    float cornerRadius = 14;  // all lengths in pixels of the bitmap
    float rimWidth = 5;
    float bevelWidth = 24;
    float inset = 0;  // the hexagon is drawn this fraction smaller than its box, centred
    float softness = 1.5f;
    bool recessed = false;  // light the bevel as a hole instead of a raised tile
    bool gloss = true;
};

class HexRelief {
public:
    HexRelief(int width, int height, const HexReliefStyle& style);

    // Paints the relief in `base` (its alpha scales the whole tile) into a raster of the same size.
    void Paint(Raster& out, Rgba base) const;
    [[nodiscard]] Bitmap Render(Rgba base) const;

    [[nodiscard]] int Width() const { return width; }
    [[nodiscard]] int Height() const { return height; }

private:
    struct Texel {
        float cover = 0, light = 0, face = 0, gloss = 0, rim = 0;
    };
    int width;
    int height;
    bool recessed;
    std::vector<Texel> texels;
};

}  // namespace engine::art
