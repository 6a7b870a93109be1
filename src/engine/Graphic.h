#pragma once

#include "engine/Color.h"
#include "engine/Component.h"

namespace engine {

// Something drawn in its node's rectangle: the base of Image and Text. The drawn colour is the
// colour times the alpha of the visibility groups above.
class Graphic : public Component {
public:
    [[nodiscard]] const Color& GetColor() const { return color; }
    void SetColor(const Color& value) { color = value; }
    [[nodiscard]] float Alpha() const { return color.a; }
    void SetAlpha(float value) { color.a = value; }
    [[nodiscard]] bool Enabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }
    // Whether the pointer can hit this graphic.
    [[nodiscard]] bool RaycastTarget() const { return raycastTarget; }
    void SetRaycastTarget(bool value) { raycastTarget = value; }

    // A multiplier applied on top of the colour when drawn (widgets use it for press feedback,
    // so the colour itself stays the game's).
    [[nodiscard]] const Color& Tint() const { return tint; }
    void SetTint(const Color& value) { tint = value; }
    // True for Text, false for Image.
    [[nodiscard]] bool IsText() const { return isText; }

protected:
    Graphic(bool raycastByDefault, bool text)
        : Component(ComponentKind::Graphic), raycastTarget(raycastByDefault), isText(text) {}

private:
    Color color{};
    Color tint{};
    bool enabled = true;
    bool raycastTarget;
    bool isText;
};

}  // namespace engine
