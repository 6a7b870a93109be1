/*
 * Asks FrameChange what differs from the last shown list, repairs that part of the kept texture,
 * then copies the texture whole to the output. An unchanged list ends Draw early with false. After
 * true the caller still has to present.
 */
#include "engine/sdl/FramePresenter.h"

#include <SDL.h>

#include <cmath>

#include "engine/sdl/SdlRenderer.h"

namespace engine {

FramePresenter::FramePresenter(SDL_Renderer* r, SdlRenderer& d, float pixelStep)
    : renderer(r), drawer(d), change(pixelStep), canKeep(SDL_RenderTargetSupported(r) == SDL_TRUE) {}

FramePresenter::~FramePresenter() {
    if (kept) SDL_DestroyTexture(kept);
}

bool FramePresenter::Draw(const DrawList& list) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    change.SetViewport(static_cast<float>(w), static_cast<float>(h));
    const FrameChange::Damage damage = change.Compare(list);
    if (!damage.any) return false;
    bool whole = damage.whole;
    // A new texture holds no picture yet, so the first frame and each change of size force a whole
    // redraw.
    if (canKeep && (!kept || keptW != w || keptH != h)) {
        if (kept) SDL_DestroyTexture(kept);
        kept = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        keptW = w;
        keptH = h;
        canKeep = kept != nullptr;
        whole = true;
    }
    if (kept && SDL_SetRenderTarget(renderer, kept) == 0) {
        // The extra pixel makes up for the floored origin: x 10.6 and width 5 end at 15.6, and the
        // region spans 10 to 16.
        SDL_Rect region{static_cast<int>(std::floor(damage.box.x)), static_cast<int>(std::floor(damage.box.y)),
                        static_cast<int>(std::ceil(damage.box.width)) + 1,
                        static_cast<int>(std::ceil(damage.box.height)) + 1};
        const SDL_Rect screen{0, 0, w, h};
        if (!whole && !SDL_IntersectRect(&region, &screen, &region)) region = {0, 0, 0, 0};
        if (whole || region.w > 0) drawer.DrawRegion(list, whole ? nullptr : &region);
        if (!whole) ++partial;
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderCopy(renderer, kept, nullptr, nullptr);
    } else {
        drawer.Draw(list);
    }
    change.Shown(list);
    ++drawn;
    return true;
}

}  // namespace engine
