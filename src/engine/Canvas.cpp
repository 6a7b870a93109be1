/*
 * Scales the canvas to the tighter window side and centres it: 1000 x 800 gives scale 0.625 and
 * offset (275, 0).
 */
#include "engine/Canvas.h"

#include <algorithm>

namespace engine {

void Canvas::SetWindowSize(int width, int height) {
    windowWidth = std::max(1, width);
    windowHeight = std::max(1, height);
    scale = std::min(windowWidth / REFERENCE_WIDTH, windowHeight / REFERENCE_HEIGHT);
    offset = {(windowWidth - REFERENCE_WIDTH * scale) / 2, (windowHeight - REFERENCE_HEIGHT * scale) / 2};
}

}  // namespace engine
