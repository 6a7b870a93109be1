#include "engine/sdl/RunWindowed.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/App.h"
#include "engine/sdl/WindowLoop.h"

namespace engine {

namespace {

// The world runs at the frame rate; between frames the loop sleeps in the event queue, and a
// frame is drawn only when it would look different from the one on screen. An idle screen
// costs sixty world updates a second and no drawing, instead of sixty full redraws.
void RunFrames(App& app, const WindowOptions& options, SDL_Renderer* sdlRenderer) {
    WindowLoop loop(app, options, sdlRenderer);
    const std::int64_t frameMicros = 1'000'000 / std::max(1, options.framesPerSecond);
    std::int64_t nextFrame = WindowLoop::NowMicros();
    while (!loop.Done()) {
        std::int64_t now = WindowLoop::NowMicros();
        if (nextFrame > now) {
            SDL_Event ev;
            const int waitMs = static_cast<int>((nextFrame - now + 999) / 1000);
            if (SDL_WaitEventTimeout(&ev, waitMs)) loop.Handle(ev);
        }
        now = WindowLoop::NowMicros();
        if (now < nextFrame) continue;  // woken early by an event: it waits for its frame
        nextFrame += frameMicros;
        if (now - nextFrame > frameMicros * 4) nextFrame = now + frameMicros;
        loop.Frame(now);
    }
}

}  // namespace

int RunWindowed(App& app, const WindowOptions& options) {
    if (!StartVideo()) return 1;
    std::optional<Screen> screen = Screen::Open(options);
    if (!screen) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return 1;
    }
    RunFrames(app, options, screen->renderer);
    screen->Close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return 0;
}

int RunAppWindowed(std::unique_ptr<App> app, WindowOptions options, WindowEnd onEnd) {
    int code = RunWindowed(*app, options);
    if (onEnd) code = onEnd(*app, code);
    // The app goes before what onEnd holds.
    app.reset();
    return code;
}

}  // namespace engine
