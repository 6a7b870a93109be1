#include "engine/sdl/RunWindowed.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <map>
#include <memory>

#include "engine/App.h"
#include "engine/PointerEvent.h"
#include "engine/sdl/FramePresenter.h"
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
    SDL_Window* window = OpenWindow(options);
    if (!window) {
        std::fprintf(stderr, "cannot open a window: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return 1;
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer* sdlRenderer = SDL_CreateRenderer(window, -1, flags);
    if (sdlRenderer && IsCpuOpenGl(sdlRenderer)) {
        // Draw with SDL's software renderer straight into the window's pixels instead.
        SDL_DestroyRenderer(sdlRenderer);
        SDL_DestroyWindow(window);
        sdlRenderer = nullptr;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        window = OpenWindow(options);
        if (!window) {
            std::fprintf(stderr, "cannot open a window: %s\n", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return 1;
        }
    }
    if (!sdlRenderer) sdlRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!sdlRenderer) {
        std::fprintf(stderr, "cannot create a renderer: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return 1;
    }

    World& world = app.GetWorld();
    {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(sdlRenderer, &w, &h);
        world.GetCanvas().SetWindowSize(w, h);
    }
    // Textures go before their renderer.
    auto renderer = std::make_unique<SdlRenderer>(sdlRenderer, app.GetFonts());
    DrawList list;
    std::map<SDL_FingerID, int> fingers;
    auto fingerIndex = [&fingers](SDL_FingerID f, bool create) {
        auto it = fingers.find(f);
        if (it != fingers.end()) return it->second;
        if (!create) return -2;
        int id = 0;
        for (bool taken = true; taken; ++id) {
            taken = false;
            for (auto& [k, v] : fingers)
                if (v == id) taken = true;
            if (!taken) break;
        }
        fingers[f] = id;
        return id;
    };
    auto pushPointer = [&world](InputEvent::Type type, int id, float x, float y) {
        InputEvent e;
        e.type = type;
        e.pointerId = id;
        e.position = {x, y};
        world.QueueInput(std::move(e));
    };
    auto pushKey = [&world](Key key) {
        InputEvent e;
        e.type = InputEvent::Type::KeyDown;
        e.key = key;
        world.QueueInput(std::move(e));
    };

    bool running = true;
    bool resized = false;
    bool exposed = false;
    auto handle = [&](const SDL_Event& ev) {
            switch (ev.type) {
                case SDL_QUIT:
                    if (!app.allowClose || app.allowClose()) running = false;
                    break;
                case SDL_APP_WILLENTERBACKGROUND:
                    world.AppPause();
                    break;
                case SDL_APP_DIDENTERFOREGROUND:
                    world.AppResume();
                    break;
                case SDL_WINDOWEVENT:
                    switch (ev.window.event) {
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                            resized = true;
                            break;
                        case SDL_WINDOWEVENT_EXPOSED:
                        case SDL_WINDOWEVENT_SHOWN:
                            exposed = true;
                            break;
                        case SDL_WINDOWEVENT_MINIMIZED:
                        case SDL_WINDOWEVENT_FOCUS_LOST:
                            world.AppPause();
                            break;
                        case SDL_WINDOWEVENT_RESTORED:
                            exposed = true;
                            world.AppResume();
                            break;
                        case SDL_WINDOWEVENT_FOCUS_GAINED:
                            world.AppResume();
                            break;
                        default:
                            break;
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT)
                        pushPointer(InputEvent::Type::PointerDown, MOUSE_POINTER_ID, ev.button.x,
                                    ev.button.y);
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT)
                        pushPointer(InputEvent::Type::PointerUp, MOUSE_POINTER_ID, ev.button.x, ev.button.y);
                    break;
                case SDL_MOUSEMOTION:
                    if (ev.motion.which != SDL_TOUCH_MOUSEID)
                        pushPointer(InputEvent::Type::PointerMove, MOUSE_POINTER_ID, ev.motion.x,
                                    ev.motion.y);
                    break;
                case SDL_MOUSEWHEEL: {
                    int mx = 0, my = 0;
                    SDL_GetMouseState(&mx, &my);
                    InputEvent e;
                    e.type = InputEvent::Type::Scroll;
                    e.position = {static_cast<float>(mx), static_cast<float>(my)};
                    e.scroll = {ev.wheel.preciseX, ev.wheel.preciseY};
                    world.QueueInput(std::move(e));
                    break;
                }
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    int w = world.GetCanvas().WindowWidth(), h = world.GetCanvas().WindowHeight();
                    int id = fingerIndex(ev.tfinger.fingerId, ev.type == SDL_FINGERDOWN);
                    if (id < 0) break;
                    auto type = ev.type == SDL_FINGERDOWN ? InputEvent::Type::PointerDown
                                : ev.type == SDL_FINGERUP ? InputEvent::Type::PointerUp
                                                          : InputEvent::Type::PointerMove;
                    pushPointer(type, id, ev.tfinger.x * w, ev.tfinger.y * h);
                    if (ev.type == SDL_FINGERUP) fingers.erase(ev.tfinger.fingerId);
                    break;
                }
                case SDL_KEYDOWN: {
                    // Shift and Ctrl travel as key events in the same frame as the key they change.
                    const SDL_Keycode sym = ev.key.keysym.sym;
                    // A held key repeats for moving a piece, not for a drop, an undo or a redo.
                    if (ev.key.repeat && (sym == SDLK_SPACE || sym == SDLK_z || sym == SDLK_y)) break;
                    const bool modifierKey =
                        sym == SDLK_LSHIFT || sym == SDLK_RSHIFT || sym == SDLK_LCTRL || sym == SDLK_RCTRL;
                    if (!modifierKey) {
                        if (ev.key.keysym.mod & KMOD_SHIFT) pushKey(Key::Shift);
                        if (ev.key.keysym.mod & KMOD_CTRL) pushKey(Key::Ctrl);
                    }
                    switch (sym) {
                        case SDLK_SPACE:
                            pushKey(Key::Space);
                            break;
                        case SDLK_r:
                            pushKey(Key::R);
                            break;
                        case SDLK_z:
                            pushKey(Key::Z);
                            break;
                        case SDLK_y:
                            pushKey(Key::Y);
                            break;
                        case SDLK_ESCAPE:
                        case SDLK_AC_BACK:
                            pushKey(Key::Back);
                            break;
                        case SDLK_RETURN:
                        case SDLK_KP_ENTER:
                            pushKey(Key::Enter);
                            break;
                        case SDLK_BACKSPACE:
                            pushKey(Key::Backspace);
                            break;
                        case SDLK_DELETE:
                            pushKey(Key::Delete);
                            break;
                        case SDLK_TAB:
                            pushKey(Key::Tab);
                            break;
                        case SDLK_LEFT:
                            pushKey(Key::Left);
                            break;
                        case SDLK_RIGHT:
                            pushKey(Key::Right);
                            break;
                        case SDLK_UP:
                            pushKey(Key::Up);
                            break;
                        case SDLK_DOWN:
                            pushKey(Key::Down);
                            break;
                        default:
                            break;
                    }
                    break;
                }
                case SDL_TEXTINPUT: {
                    InputEvent e;
                    e.type = InputEvent::Type::TextInput;
                    e.text = ev.text.text;
                    world.QueueInput(std::move(e));
                    break;
                }
                default:
                    break;
            }
    };

    // The world runs at the frame rate; between frames the loop sleeps in the event queue, and a
    // frame is drawn only when it would look different from the one on screen. An idle screen
    // costs sixty world updates a second and no drawing, instead of sixty full redraws.
    auto presenter = std::make_unique<FramePresenter>(sdlRenderer, *renderer);
    const std::int64_t frameMicros = 1'000'000 / std::max(1, options.framesPerSecond);
    std::int64_t last = NowMicros();
    std::int64_t nextFrame = last;
    while (running && !app.QuitRequested()) {
        std::int64_t now = NowMicros();
        if (nextFrame > now) {
            SDL_Event ev;
            const int waitMs = static_cast<int>((nextFrame - now + 999) / 1000);
            if (SDL_WaitEventTimeout(&ev, waitMs)) handle(ev);
        }
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) handle(ev);
        if (resized) {
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(sdlRenderer, &w, &h);
            world.GetCanvas().SetWindowSize(w, h);
            resized = false;
            exposed = true;
        }
        if (exposed) {
            presenter->Invalidate();
            exposed = false;
        }
        now = NowMicros();
        if (now < nextFrame) continue;  // woken early by an event: it waits for its frame
        nextFrame += frameMicros;
        if (now - nextFrame > frameMicros * 4) nextFrame = now + frameMicros;
        app.Frame(now - last);
        last = now;
        if (options.onFrame) options.onFrame();
        world.BuildDrawList(list);
        if (!presenter->Draw(list)) continue;
        SDL_RenderPresent(sdlRenderer);
        if (options.onPresent) options.onPresent();
    }
    presenter.reset();
    renderer.reset();
    SDL_DestroyRenderer(sdlRenderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return 0;
}

}  // namespace engine
