// Start-up to the first interactive frame of the home screen, offline and headless: settings,
// the application, the drawn art, the start scene, the packaged tables and the home screen.
// Budget: under 150 ms median. The baseline is a bare application (prefs, fonts, world, no art,
// no scene) running one frame in the same run: what the framework costs before the game's own work.
// A fresh data folder each time, so the art is drawn and synthesised again (the uncached start;
// bench_startup shows the cached one beside it).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "MedianReporter.h"

#include "app/CommandLine.h"
#include "app/Game.h"
#include "engine/App.h"
#include "engine/headless/HeadlessRunner.h"
#include "server/FirstLoadObject.h"
#include "shell/ScreenManager.h"

namespace {

std::filesystem::path FreshDataDir() {
    auto dir = std::filesystem::temp_directory_path() / ("tessara_bench_first_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    return dir;
}

void BM_BareAppOneFrame(benchmark::State& state) {
    for (auto _ : state) {
        engine::AppConfig config;
        config.dataDir = FreshDataDir();
        config.openAudio = false;
        auto app = std::make_unique<engine::App>(config);
        engine::HeadlessRunner runner(*app);
        runner.Step(1);
    }
}

void BM_StartToInteractiveHome(benchmark::State& state) {
    int frames = 0;
    for (auto _ : state) {
        CommandLine::Options o;
        o.headless = true;
        o.fast = true;
        o.offline = true;
        o.dataDir = FreshDataDir();
        auto app = Game::CreateApp(o);
        engine::HeadlessRunner runner(*app);
        frames = 0;
        while (frames < 600) {
            runner.Step(1);
            ++frames;
            auto* screens = ScreenManager::Instance();
            if (screens && screens->CurrentScreenId() == "main") break;
        }
    }
    state.counters["frames"] = frames;
}

}  // namespace

BENCHMARK(BM_BareAppOneFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StartToInteractiveHome)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.medians["BM_BareAppOneFrame"];
    const double home = reporter.medians["BM_StartToInteractiveHome"];
    if (bare > 0 && home > 0)
        std::printf("\nstart to the interactive home screen %.1f ms beside a bare app's first frame %.1f ms: %.1f x "
                    "(budget 150 ms)\n",
                    home, bare, home / bare);
    benchmark::Shutdown();
    return 0;
}
