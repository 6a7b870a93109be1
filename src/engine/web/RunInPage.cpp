#include "engine/web/RunInPage.h"

#include <emscripten.h>

#include <optional>

#include "engine/App.h"
#include "engine/sdl/RunWindowed.h"
#include "engine/sdl/WindowLoop.h"

namespace engine {

namespace {

// Everything the page's loop keeps between its calls. A page runs one app.
struct PageRun {
    // Declared first, so the app goes before what onEnd holds.
    WindowEnd onEnd;
    std::unique_ptr<App> app;
    WindowOptions options;
    Screen screen;
    std::optional<WindowLoop> loop;
};

std::unique_ptr<PageRun>& Current() {
    static std::unique_ptr<PageRun> run;
    return run;
}

void PageFrame(void* arg) {
    auto* run = static_cast<PageRun*>(arg);
    run->loop->Frame(WindowLoop::NowMicros());
    if (!run->loop->Done()) return;
    emscripten_cancel_main_loop();
    run->loop.reset();
    run->screen.Close();
    if (run->onEnd) (void)run->onEnd(*run->app, 0);
    Current().reset();
}

}  // namespace

// The browser has no blocking loop: the page calls PageFrame at each of its repaints, and this
// returns to the caller at once.
int RunAppWindowed(std::unique_ptr<App> app, WindowOptions options, WindowEnd onEnd) {
    if (Current() || !StartVideo()) return 1;
    std::optional<Screen> screen = Screen::Open(options);
    if (!screen) return 1;
    auto run = std::make_unique<PageRun>();
    run->app = std::move(app);
    run->options = std::move(options);
    run->onEnd = std::move(onEnd);
    run->screen = *screen;
    run->loop.emplace(*run->app, run->options, run->screen.renderer);
    PageRun* arg = run.get();
    Current() = std::move(run);
    emscripten_set_main_loop_arg(&PageFrame, arg, 0, false);
    return 0;
}

App* PageApp() {
    return Current() ? Current()->app.get() : nullptr;
}

}  // namespace engine
