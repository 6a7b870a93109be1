#pragma once

#include <vector>

#include "engine/Affine.h"
#include "engine/Color.h"
#include "engine/Vec2.h"

namespace engine {

class Image;
class Text;

// What to draw this frame, in order (back to front). Built by World::BuildDrawList from the
// active tree; the renderers turn it into geometry. Pointers refer to live components and are
// valid until the tree changes.
struct DrawCommand {
    const Image* image = nullptr;  // one of image or text
    const Text* text = nullptr;
    Affine toScreen{};  // node local space -> window pixels
    RectF rect{};       // the node's rectangle in local space
    Color color{};      // colour with the visibility groups' alpha applied
    float canvasScale = 1.0f;
    bool clipped = false;
    RectF clip{};  // window pixels (x, y = top-left)
};

struct DrawList {
    std::vector<DrawCommand> commands;
    void Clear() { commands.clear(); }
};

}  // namespace engine
