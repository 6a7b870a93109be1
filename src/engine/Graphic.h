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

protected:
    explicit Graphic(bool raycastByDefault) : raycastTarget(raycastByDefault) {}

private:
    Color color{};
    bool enabled = true;
    bool raycastTarget;
};

}  // namespace engine
