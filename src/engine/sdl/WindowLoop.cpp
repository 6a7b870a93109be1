/*
 * Opens an SDL window with a renderer and runs one app's frames in it. StartVideo comes first,
 * then Screen::Open, whose renderer is handed to a WindowLoop. Handle only records what an event
 * asks of the window; Frame acts on those flags, advances the app by the time since the previous
 * frame and presents a picture if the presenter drew one. Screen has no destructor, so its owner
 * calls Close, and only once the WindowLoop drawing through its renderer is gone.
 */
#include "engine/sdl/WindowLoop.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/App.h"

namespace engine {

namespace {

// Whether the renderer draws with OpenGL rasterised on the CPU (no GPU behind it). Such a driver
// costs more than SDL's own software renderer and keeps a pool of threads busy at every frame.
bool IsCpuOpenGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    // Comparing six characters accepts both "opengl" and "opengles2"; a renderer of another kind
    // has no OpenGL name to ask for.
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

}  // namespace

bool StartVideo() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "cannot start the video system: %s\n", SDL_GetError());
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    return true;
}

std::optional<Screen> Screen::Open(const WindowOptions& options) {
    Screen screen;
    screen.window = OpenWindow(options);
    if (!screen.window) {
        std::fprintf(stderr, "cannot open a window: %s\n", SDL_GetError());
        return std::nullopt;
    }
    const Uint32 flags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    screen.renderer = SDL_CreateRenderer(screen.window, -1, flags);
    // The window goes together with its renderer, and the hint is set before the new one opens, so
    // that SDL does not speed up the window's surface through the same slow OpenGL.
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
    // Reached with no renderer in two cases: the accelerated one could not be made, or it was just
    // dropped above.
    if (!screen.renderer) screen.renderer = SDL_CreateRenderer(screen.window, -1, SDL_RENDERER_SOFTWARE);
    if (!screen.renderer) {
        std::fprintf(stderr, "cannot create a renderer: %s\n", SDL_GetError());
        SDL_DestroyWindow(screen.window);
        return std::nullopt;
    }
    return screen;
}

void Screen::Close() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    renderer = nullptr;
    window = nullptr;
}

WindowLoop::WindowLoop(App& appRef, const WindowOptions& windowOptions, SDL_Renderer* drawTarget)
    : app(appRef),
      options(windowOptions),
      sdlRenderer(drawTarget),
      renderer(drawTarget, appRef.GetFonts()),
      presenter(drawTarget, renderer),
      input(appRef.GetWorld()),
      last(NowMicros()) {
    FitCanvas();
}

std::int64_t WindowLoop::NowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

bool WindowLoop::Done() const {
    return window.quit || app.QuitRequested();
}

void WindowLoop::Handle(const SDL_Event& ev) {
    const SdlInput::WindowChange change = input.Handle(ev);
    // allowClose is asked only when an event wants to quit; a refusal leaves the loop running, and
    // with no callback the window closes at once.
    if (change.quit && (!app.allowClose || app.allowClose())) window.quit = true;
    // Flags add up over several events and stay set until the next Frame clears them.
    window.resized |= change.resized;
    window.exposed |= change.exposed;
}

void WindowLoop::FitCanvas() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdlRenderer, &w, &h);
    app.GetWorld().GetCanvas().SetWindowSize(w, h);
}

void WindowLoop::Frame(std::int64_t nowMicros) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) Handle(ev);
    // However many resizes arrived, the canvas is fitted once. This precedes the exposed check
    // because a new size also forces a redraw.
    if (window.resized) {
        FitCanvas();
        window.resized = false;
        window.exposed = true;
    }
    if (window.exposed) {
        presenter.Invalidate();
        window.exposed = false;
    }
    // The app gets elapsed time, not the clock: with last at 1000000 and nowMicros at 1016000 it
    // advances by 16000.
    app.Frame(nowMicros - last);
    last = nowMicros;
    if (options.onFrame) options.onFrame();
    app.GetWorld().BuildDrawList(list);
    // With nothing drawn, both the present and onPresent are skipped, though onFrame has already
    // run.
    if (!presenter.Draw(list)) return;
    SDL_RenderPresent(sdlRenderer);
    if (options.onPresent) options.onPresent();
}

}  // namespace engine
