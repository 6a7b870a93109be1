/*
 * Drives an App without a window: it advances frames itself, feeds in input events and can save
 * the current picture as a PNG. Time goes either in fixed steps as fast as possible or at the pace
 * of the real clock, and all stepping methods go through Frame. The plain input methods only queue
 * an event, so a caller must step afterwards; Tap and Drag do their own stepping.
 */
#include "engine/headless/HeadlessRunner.h"

#include <SDL.h>
#include <SDL_image.h>

#include <thread>

#include "engine/App.h"
#include "engine/sdl/SdlRenderer.h"

namespace engine {

HeadlessRunner::HeadlessRunner(App& a) : HeadlessRunner(a, Options{}) {}

HeadlessRunner::HeadlessRunner(App& a, Options o) : app(a), options(o) {
    // Kept at 1 or more because it is a divisor both here and in Frame.
    options.framesPerSecond = std::max(1, options.framesPerSecond);
    frameTicks = Clock::TICKS_PER_SECOND / options.framesPerSecond;
    app.GetWorld().GetCanvas().SetWindowSize(options.width, options.height);
    last = std::chrono::steady_clock::now();
}

HeadlessRunner::~HeadlessRunner() = default;

void HeadlessRunner::Frame() {
    std::int64_t delta;
    if (options.fast) {
        // Exactly one second per framesPerSecond frames, in whole ticks.
        remainder += Clock::TICKS_PER_SECOND;
        delta = remainder / options.framesPerSecond;
        remainder %= options.framesPerSecond;
    } else {
        // Waits until one frame after the previous one, or not at all if that moment has passed.
        // The app gets the time that really went by, so a late frame yields one longer step and
        // not several catch-up frames.
        auto target = last + std::chrono::microseconds(frameTicks);
        std::this_thread::sleep_until(target);
        auto now = std::chrono::steady_clock::now();
        delta = std::chrono::duration_cast<std::chrono::microseconds>(now - last).count();
        last = now;
    }
    app.Frame(delta);
}

void HeadlessRunner::Step(int frames) {
    for (int i = 0; i < frames; ++i) Frame();
}

void HeadlessRunner::StepSeconds(double seconds) {
    // Game time, or real frames when time is stopped (a time scale of 0 would never get there).
    Clock& clock = app.GetClock();
    // Decided once, before the first frame, so the start and the end are read from the same clock.
    bool scaled = clock.TimeScale() > 0;
    // The small tolerance in the loop below keeps rounding in the sum from costing an extra frame.
    // Zero or negative seconds run none.
    double end = (scaled ? clock.Time() : clock.UnscaledTime()) + seconds;
    while ((scaled ? clock.Time() : clock.UnscaledTime()) + 1e-9 < end) Frame();
}

// The condition is tested before each frame and once more after the last, so a limit of 3 means at
// most 3 frames and 4 tests, and a limit of 0 still tests once.
bool HeadlessRunner::StepUntil(const std::function<bool()>& pred, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        Frame();
    }
    return pred();
}

// A negative limit means none. The result is 0 whether the app asked to quit or the limit was
// reached.
int HeadlessRunner::RunUntilQuit(int maxFrames) {
    for (int i = 0; (maxFrames < 0 || i < maxFrames) && !app.QuitRequested(); ++i) Frame();
    return 0;
}

namespace {
void Push(App& app, InputEvent::Type type, int id, float x, float y) {
    InputEvent e;
    e.type = type;
    e.pointerId = id;
    e.position = {x, y};
    app.GetWorld().QueueInput(std::move(e));
}
}  // namespace

void HeadlessRunner::PointerDown(int id, float x, float y) {
    Push(app, InputEvent::Type::PointerDown, id, x, y);
}
void HeadlessRunner::PointerMove(int id, float x, float y) {
    Push(app, InputEvent::Type::PointerMove, id, x, y);
}
void HeadlessRunner::PointerUp(int id, float x, float y) {
    Push(app, InputEvent::Type::PointerUp, id, x, y);
}

void HeadlessRunner::Scroll(float x, float y, float dx, float dy) {
    InputEvent e;
    e.type = InputEvent::Type::Scroll;
    e.position = {x, y};
    e.scroll = {dx, dy};
    app.GetWorld().QueueInput(std::move(e));
}

// A frame runs after the press and another after the release, so the two are never queued in the
// same frame.
void HeadlessRunner::Tap(float x, float y, int id) {
    PointerDown(id, x, y);
    Step();
    PointerUp(id, x, y);
    Step();
}

void HeadlessRunner::Drag(Vec2 from, Vec2 to, int frames, int id) {
    // At least one move is needed for the pointer to reach the target before it is released. With
    // 4 frames the moves lie at 0.25, 0.5, 0.75 and 1 of the way, and 6 frames run in all,
    // counting those for press and release.
    frames = std::max(1, frames);
    PointerDown(id, from.x, from.y);
    Step();
    for (int i = 1; i <= frames; ++i) {
        Vec2 p = Vec2::Lerp(from, to, static_cast<float>(i) / frames);
        PointerMove(id, p.x, p.y);
        Step();
    }
    PointerUp(id, to.x, to.y);
    Step();
}

void HeadlessRunner::Back() {
    InputEvent e;
    e.type = InputEvent::Type::KeyDown;
    e.key = Key::Back;
    app.GetWorld().QueueInput(std::move(e));
}

void HeadlessRunner::TypeText(const std::string& utf8) {
    InputEvent e;
    e.type = InputEvent::Type::TextInput;
    e.text = utf8;
    app.GetWorld().QueueInput(std::move(e));
}

// Takes effect at once, unlike the input methods, which go through the queue.
void HeadlessRunner::Pause() {
    app.GetWorld().AppPause();
}
void HeadlessRunner::Resume() {
    app.GetWorld().AppResume();
}

Vec2 HeadlessRunner::ScreenPointOf(const Node& node) const {
    return ScreenPointOf(node, node.Rect().Center());
}

Vec2 HeadlessRunner::ScreenPointOf(const Node& node, Vec2 local) const {
    return node.LocalToScreen(local);
}

void HeadlessRunner::Resize(int width, int height) {
    // The size is stored as well as passed on, because Screenshot takes the size of its surfaces
    // from the options.
    options.width = width;
    options.height = height;
    app.GetWorld().GetCanvas().SetWindowSize(width, height);
}

// Draws the present state into memory with SDL's software renderer and does not advance the app.
// It returns false if a surface or the renderer cannot be created, or if reading or saving fails.
bool HeadlessRunner::Screenshot(const std::filesystem::path& file) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    if (!r) {
        SDL_FreeSurface(surface);
        return false;
    }
    bool ok = false;
    {
        // The inner block ends this object's life before SDL_DestroyRenderer below, since it works
        // on that renderer. The surface is freed last because the renderer draws into it.
        SdlRenderer renderer(r, app.GetFonts());
        DrawList list;
        app.GetWorld().BuildDrawList(list);
        renderer.Draw(list);
        SDL_Surface* out =
            SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32, SDL_PIXELFORMAT_RGBA32);
        if (out) {
            if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, out->pixels, out->pitch) == 0)
                ok = IMG_SavePNG(out, file.string().c_str()) == 0;
            SDL_FreeSurface(out);
        }
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace engine
