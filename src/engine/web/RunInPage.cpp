#include "engine/web/RunInPage.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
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
    // What the page's last frames cost, in microseconds (update, draw list and drawing).
    std::array<std::int64_t, 60> frameMicros{};
    std::size_t frames = 0;
};

std::unique_ptr<PageRun>& Current() {
    static std::unique_ptr<PageRun> run;
    return run;
}

void PageFrame(void* arg) {
    auto* run = static_cast<PageRun*>(arg);
    const std::int64_t start = WindowLoop::NowMicros();
    run->loop->Frame(start);
    run->frameMicros[run->frames++ % run->frameMicros.size()] = WindowLoop::NowMicros() - start;
    // The page's clock at the first frame on screen, for the page's own timing.
    if (run->frames == 1) EM_ASM({ Module.tessaraFirstFrameMs = performance.now(); });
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

double PageFrameMicros() {
    const PageRun* run = Current().get();
    if (!run || run->frames == 0) return 0.0;
    const std::size_t n = std::min(run->frames, run->frameMicros.size());
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += run->frameMicros[i];
    return static_cast<double>(sum) / static_cast<double>(n);
}

}  // namespace engine
