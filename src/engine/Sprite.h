#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Bitmap.h"
#include "engine/Vec2.h"

namespace engine {

// The 9-slice border of a sprite in its own pixels: the corners keep their size, the edges
// stretch one way and the middle both ways.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    [[nodiscard]] bool Any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
};

// A named picture registered with Sprites. Pixels per unit says how many of its pixels make one
// canvas unit (art drawn at twice the size uses 2), so its native size is pixels / pixelsPerUnit.
struct Sprite {
    std::string name;
    std::shared_ptr<const Bitmap> bitmap;
    SpriteBorder border;
    float pixelsPerUnit = 1.0f;
    // Bumped whenever the picture is replaced, so renderers re-upload their textures.
    std::uint32_t version = 0;

    [[nodiscard]] int PixelWidth() const { return bitmap ? bitmap->width : 0; }
    [[nodiscard]] int PixelHeight() const { return bitmap ? bitmap->height : 0; }
    [[nodiscard]] Vec2 NativeSize() const {
        return {PixelWidth() / pixelsPerUnit, PixelHeight() / pixelsPerUnit};
    }
};

}  // namespace engine
