#pragma once

#include "engine/Vec2.h"

namespace engine {

// Maps canvas units to the window. The reference canvas is 720 x 1280 units with its origin at
// the centre, x right and y up; it is scaled uniformly to fit the window and centred, leaving
// bars on the longer side (letterbox). Screen points are window pixels, x right, y down.
class Canvas {
public:
    static constexpr float REFERENCE_WIDTH = 720.0f;
    static constexpr float REFERENCE_HEIGHT = 1280.0f;

    Canvas(int width = 450, int height = 800) { SetWindowSize(width, height); }

    void SetWindowSize(int width, int height);
    [[nodiscard]] int WindowWidth() const { return windowWidth; }
    [[nodiscard]] int WindowHeight() const { return windowHeight; }
    // Pixels per canvas unit.
    [[nodiscard]] float Scale() const { return scale; }
    // Window pixels of the canvas' top-left corner.
    [[nodiscard]] Vec2 Offset() const { return offset; }
    // The canvas rectangle in canvas units (-360, -640, 720, 1280).
    [[nodiscard]] static RectF CanvasRect() {
        return {-REFERENCE_WIDTH / 2, -REFERENCE_HEIGHT / 2, REFERENCE_WIDTH, REFERENCE_HEIGHT};
    }
    // The canvas area in window pixels (x, y = top-left).
    [[nodiscard]] RectF ScreenRect() const {
        return {offset.x, offset.y, REFERENCE_WIDTH * scale, REFERENCE_HEIGHT * scale};
    }
    [[nodiscard]] Vec2 ScreenToCanvas(Vec2 screen) const {
        return {(screen.x - offset.x) / scale - REFERENCE_WIDTH / 2,
                REFERENCE_HEIGHT / 2 - (screen.y - offset.y) / scale};
    }
    [[nodiscard]] Vec2 CanvasToScreen(Vec2 canvas) const {
        return {offset.x + (canvas.x + REFERENCE_WIDTH / 2) * scale,
                offset.y + (REFERENCE_HEIGHT / 2 - canvas.y) * scale};
    }

private:
    int windowWidth = 0;
    int windowHeight = 0;
    float scale = 1.0f;
    Vec2 offset{};
};

}  // namespace engine
