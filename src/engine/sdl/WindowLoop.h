#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "engine/DrawList.h"
#include "engine/sdl/FramePresenter.h"
#include "engine/sdl/RunWindowed.h"
#include "engine/sdl/SdlInput.h"
#include "engine/sdl/SdlRenderer.h"

namespace engine {

class App;

// Starts SDL's video and events with the hints every window loop shares; says on stderr why it
// could not.
bool StartVideo();

// The window and what draws into it.
struct Screen {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;

    // Opens the window with an accelerated renderer; where that would be OpenGL rasterised on
    // the CPU, SDL's software renderer draws straight into the window's pixels instead. Says on
    // stderr what failed and answers nothing when no window or renderer could be made.
    [[nodiscard]] static std::optional<Screen> Open(const WindowOptions& options);
    void Close();
};

// One window's frames: events into the world, the world's frame, and a picture only when it
// would look different from the one on screen. The desktop loop waits between frames in the
// event queue; the page's loop is called by the browser once a frame. Both call Frame().
class WindowLoop {
public:
    WindowLoop(App& app, const WindowOptions& options, SDL_Renderer* sdlRenderer);

    // Whether the window was closed or the app asked to quit.
    [[nodiscard]] bool Done() const;
    // Takes one event in (closing the window may be asked about first: unsaved edits).
    void Handle(const SDL_Event& ev);
    // Takes every waiting event in, runs one frame of the world at nowMicros and draws it.
    void Frame(std::int64_t nowMicros);

    // Steady time in microseconds.
    [[nodiscard]] static std::int64_t NowMicros();

private:
    void FitCanvas();

    App& app;
    const WindowOptions& options;
    SDL_Renderer* sdlRenderer;
    // Textures go before their renderer.
    SdlRenderer renderer;
    FramePresenter presenter;
    SdlInput input;
    DrawList list;
    SdlInput::WindowChange window;
    std::int64_t last;
};

}  // namespace engine
