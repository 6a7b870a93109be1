#pragma once

#include <string_view>

#include "engine/Graphic.h"
#include "engine/Sprite.h"

namespace engine {

// A sprite (or a plain colour rectangle without one) stretched over the node's rectangle.
// A sprite with a border is drawn 9-sliced. A fill below 1 shows part of it: horizontally or
// vertically from one side, or as a radial wedge from the top going clockwise. Images are raycast
// targets unless told otherwise.
class Image : public Graphic {
public:
    enum class FillMethod : std::uint8_t { None, Horizontal, Vertical, Radial };

    Image() : Graphic(true, false) {}
    explicit Image(const Sprite* sprite_) : Graphic(true, false), sprite(sprite_) {}

    [[nodiscard]] const Sprite* GetSprite() const { return sprite; }
    void SetSprite(const Sprite* value) { sprite = value; }
    // Looks the sprite up by name in the running app's registry (none when unknown).
    void SetSprite(std::string_view name);

    [[nodiscard]] FillMethod GetFillMethod() const { return fillMethod; }
    void SetFillMethod(FillMethod value) { fillMethod = value; }
    [[nodiscard]] float FillAmount() const { return fillAmount; }
    void SetFillAmount(float value);
    // Horizontal: from the left (false: from the right). Vertical: from the bottom (false: top).
    // Radial: clockwise from the top (false: counter-clockwise).
    [[nodiscard]] bool FillForward() const { return fillForward; }
    void SetFillForward(bool value) { fillForward = value; }

    // Keep the sprite's proportions inside the rectangle (centred).
    [[nodiscard]] bool PreserveAspect() const { return preserveAspect; }
    void SetPreserveAspect(bool value) { preserveAspect = value; }
    // 9-slice when the sprite has a border (default true).
    [[nodiscard]] bool Sliced() const { return sliced; }
    void SetSliced(bool value) { sliced = value; }
    // Sizes the node to the sprite's native size.
    void SetNativeSize();

private:
    const Sprite* sprite = nullptr;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;
    bool fillForward = true;
    bool preserveAspect = false;
    bool sliced = true;
};

}  // namespace engine
