#pragma once

#include "engine/DrawList.h"
#include "engine/FrameChange.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class SdlRenderer;

// Draws a frame only when it would look different from the one shown, and then only the region
// that changed: the picture is kept in a texture (a window's back buffer is not kept between
// frames), the changed region is redrawn into it and the whole is copied to the target. Without
// render targets every changed frame is drawn whole.
class FramePresenter {
public:
    // pixelStep: the smallest move that is drawn (see FrameChange).
    FramePresenter(SDL_Renderer* renderer, SdlRenderer& drawer, float pixelStep = 1.0f);
    ~FramePresenter();
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    // Answers whether anything was drawn (the caller then presents).
    bool Draw(const DrawList& list);
    // The next frame is drawn whole (the window was exposed or resized).
    void Invalidate() { change.Invalidate(); }
    [[nodiscard]] int FramesDrawn() const { return drawn; }
    [[nodiscard]] int PartialFrames() const { return partial; }

private:
    SDL_Renderer* renderer;
    SdlRenderer& drawer;
    FrameChange change;
    SDL_Texture* kept = nullptr;
    int keptW = 0, keptH = 0;
    bool canKeep = false;
    int drawn = 0;
    int partial = 0;
};

}  // namespace engine
