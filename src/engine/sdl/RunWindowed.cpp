#include "engine/sdl/RunWindowed.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "engine/App.h"
#include "engine/sdl/FramePresenter.h"
#include "engine/sdl/SdlInput.h"
#include "engine/sdl/SdlRenderer.h"

namespace engine {

namespace {

std::int64_t NowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Whether the renderer draws with OpenGL rasterised on the CPU (no GPU behind it). Such a driver
// costs more than SDL's own software renderer and keeps a pool of threads busy at every frame.
bool IsCpuOpenGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
    const unsigned char* name = getString ? getString(GL_RENDERER_NAME) : nullptr;
    if (!name) return false;
    const std::string text(reinterpret_cast<const char*>(name));
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (text.find(cpu) != std::string::npos) return true;
    return false;
}

SDL_Window* OpenWindow(const WindowOptions& options) {
    return SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                            options.height, SDL_WINDOW_RESIZABLE);
}

// The window and what draws into it.
struct Screen {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};

// Opens the window with an accelerated renderer; where that would be OpenGL rasterised on the
// CPU, SDL's software renderer draws straight into the window's pixels instead. Says on stderr
// what failed and answers nothing when no window or renderer could be made.
std::optional<Screen> OpenScreen(const WindowOptions& options) {
    Screen screen;
    screen.window = OpenWindow(options);
    if (!screen.window) {
        std::fprintf(stderr, "cannot open a window: %s\n", SDL_GetError());
        return std::nullopt;
    }
    const Uint32 flags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    screen.renderer = SDL_CreateRenderer(screen.window, -1, flags);
    if (screen.renderer && IsCpuOpenGl(screen.renderer)) {
        SDL_DestroyRenderer(screen.renderer);
        SDL_DestroyWindow(screen.window);
        screen.renderer = nullptr;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        screen.window = OpenWindow(options);
        if (!screen.window) {
            std::fprintf(stderr, "cannot open a window: %s\n", SDL_GetError());
            return std::nullopt;
        }
    }
    if (!screen.renderer) screen.renderer = SDL_CreateRenderer(screen.window, -1, SDL_RENDERER_SOFTWARE);
    if (!screen.renderer) {
        std::fprintf(stderr, "cannot create a renderer: %s\n", SDL_GetError());
        SDL_DestroyWindow(screen.window);
        return std::nullopt;
    }
    return screen;
}

void FitCanvas(World& world, SDL_Renderer* renderer) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    world.GetCanvas().SetWindowSize(w, h);
}

// The world runs at the frame rate; between frames the loop sleeps in the event queue, and a
// frame is drawn only when it would look different from the one on screen. An idle screen
// costs sixty world updates a second and no drawing, instead of sixty full redraws.
void RunFrames(App& app, const WindowOptions& options, SDL_Renderer* sdlRenderer) {
    World& world = app.GetWorld();
    // Textures go before their renderer.
    SdlRenderer renderer(sdlRenderer, app.GetFonts());
    FramePresenter presenter(sdlRenderer, renderer);
    SdlInput input(world);
    DrawList list;
    SdlInput::WindowChange window;
    auto handle = [&](const SDL_Event& ev) {
        const SdlInput::WindowChange change = input.Handle(ev);
        // Closing the window may be asked about first (unsaved edits).
        if (change.quit && (!app.allowClose || app.allowClose())) window.quit = true;
        window.resized |= change.resized;
        window.exposed |= change.exposed;
    };
    const std::int64_t frameMicros = 1'000'000 / std::max(1, options.framesPerSecond);
    std::int64_t last = NowMicros();
    std::int64_t nextFrame = last;
    while (!window.quit && !app.QuitRequested()) {
        std::int64_t now = NowMicros();
        if (nextFrame > now) {
            SDL_Event ev;
            const int waitMs = static_cast<int>((nextFrame - now + 999) / 1000);
            if (SDL_WaitEventTimeout(&ev, waitMs)) handle(ev);
        }
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) handle(ev);
        if (window.resized) {
            FitCanvas(world, sdlRenderer);
            window.resized = false;
            window.exposed = true;
        }
        if (window.exposed) {
            presenter.Invalidate();
            window.exposed = false;
        }
        now = NowMicros();
        if (now < nextFrame) continue;  // woken early by an event: it waits for its frame
        nextFrame += frameMicros;
        if (now - nextFrame > frameMicros * 4) nextFrame = now + frameMicros;
        app.Frame(now - last);
        last = now;
        if (options.onFrame) options.onFrame();
        world.BuildDrawList(list);
        if (!presenter.Draw(list)) continue;
        SDL_RenderPresent(sdlRenderer);
        if (options.onPresent) options.onPresent();
    }
}

}  // namespace

int RunWindowed(App& app, const WindowOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "cannot start the video system: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    const std::optional<Screen> screen = OpenScreen(options);
    if (!screen) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return 1;
    }
    FitCanvas(app.GetWorld(), screen->renderer);
    RunFrames(app, options, screen->renderer);
    SDL_DestroyRenderer(screen->renderer);
    SDL_DestroyWindow(screen->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return 0;
}

}  // namespace engine
