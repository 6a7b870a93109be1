// Start-up to the first interactive frame of the home screen, offline and headless: settings,
// the application, the drawn art, the start scene, the packaged tables and the home screen.
// Budget: under 150 ms median. The baseline is a bare application running one frame.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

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
BENCHMARK_MAIN();
