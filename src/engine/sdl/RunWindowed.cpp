#include "engine/sdl/RunWindowed.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "engine/App.h"
#include "engine/PointerEvent.h"
#include "engine/sdl/SdlRenderer.h"

namespace engine {

namespace {

std::int64_t NowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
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
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                         options.height, SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::fprintf(stderr, "cannot open a window: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return 1;
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer* sdlRenderer = SDL_CreateRenderer(window, -1, flags);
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
    SdlRenderer renderer(sdlRenderer, app.GetFonts());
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

    // With vsync on a display of about 60 Hz, presenting paces the loop; otherwise sleep.
    bool vsyncPaces = false;
    {
        SDL_RendererInfo info;
        SDL_DisplayMode mode;
        if (SDL_GetRendererInfo(sdlRenderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) &&
            SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0)
            vsyncPaces = mode.refresh_rate >= 55 && mode.refresh_rate <= 65 && options.framesPerSecond == 60;
    }
    const std::int64_t frameMicros = 1'000'000 / std::max(1, options.framesPerSecond);
    std::int64_t last = NowMicros();
    std::int64_t nextFrame = last;
    bool running = true;
    while (running && !app.QuitRequested()) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            switch (ev.type) {
                case SDL_QUIT:
                    running = false;
                    break;
                case SDL_APP_WILLENTERBACKGROUND:
                    world.AppPause();
                    break;
                case SDL_APP_DIDENTERFOREGROUND:
                    world.AppResume();
                    break;
                case SDL_WINDOWEVENT:
                    switch (ev.window.event) {
                        case SDL_WINDOWEVENT_SIZE_CHANGED: {
                            int w = 0, h = 0;
                            SDL_GetRendererOutputSize(sdlRenderer, &w, &h);
                            world.GetCanvas().SetWindowSize(w, h);
                            break;
                        }
                        case SDL_WINDOWEVENT_MINIMIZED:
                        case SDL_WINDOWEVENT_FOCUS_LOST:
                            world.AppPause();
                            break;
                        case SDL_WINDOWEVENT_RESTORED:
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
                case SDL_KEYDOWN:
                    switch (ev.key.keysym.sym) {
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
        }
        std::int64_t now = NowMicros();
        app.Frame(now - last);
        last = now;
        if (options.onFrame) options.onFrame();
        world.BuildDrawList(list);
        renderer.Draw(list);
        SDL_RenderPresent(sdlRenderer);

        // Hold 60 frames a second even when the display refreshes faster (or vsync is off).
        nextFrame += frameMicros;
        now = NowMicros();
        if (vsyncPaces)
            nextFrame = now;
        else if (nextFrame > now)
            std::this_thread::sleep_for(std::chrono::microseconds(nextFrame - now));
        else if (now - nextFrame > frameMicros * 4)
            nextFrame = now;
    }
    SDL_DestroyRenderer(sdlRenderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return 0;
}

}  // namespace engine
