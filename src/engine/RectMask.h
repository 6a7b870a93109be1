#pragma once

#include "engine/Component.h"

namespace engine {

// Clips the node's children, in drawing and in hit testing, to the node's rectangle (its
// bounding box on screen when turned).
class RectMask : public Component {
public:
    RectMask() : Component(ComponentKind::RectMask) {}
    [[nodiscard]] bool Enabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }

private:
    bool enabled = true;
};

}  // namespace engine
