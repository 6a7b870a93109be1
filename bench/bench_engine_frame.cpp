// One headless frame (update, fixed steps, routines, tweens, destroys and the draw-list build, no
// rasterising) on a busy tree of 2,000 nodes with 500 running tweens, beside an empty frame
// measured in the same run. Prints the median of each and their ratio.
#include <benchmark/benchmark.h>

#include "MedianReporter.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/App.h"
#include "engine/Behaviour.h"
#include "engine/DrawList.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "engine/VisibilityGroup.h"

namespace {

constexpr std::int64_t FRAME_TICKS = 16'667;

class Spinner : public engine::Behaviour {
public:
    void Update() override { angle += 1.0f; }
    float angle = 0;
};

std::unique_ptr<engine::App> MakeApp() {
    engine::AppConfig config;
    config.dataDir = std::filesystem::temp_directory_path() / "tessara-bench-engine";
    config.openAudio = false;
    config.virtualWallClock = true;
    return std::make_unique<engine::App>(config);
}

// 40 rows of 49 tiles under panels, a few texts and groups: 2,000 nodes in all.
void BuildBusyTree(engine::App& app) {
    using namespace engine;
    Node& root = app.GetWorld().CreateRoot("screen");
    root.Stretch();
    int made = 1;
    int tweens = 0;
    for (int row = 0; row < 40; ++row) {
        Node& panel = root.CreateChild("row");
        panel.SetSize({700, 30});
        panel.SetAnchoredPosition({0, 600.0f - row * 31});
        panel.AddComponent<VisibilityGroup>();
        ++made;
        for (int col = 0; col < 48 && made < 2000; ++col) {
            Node& tile = panel.CreateChild("tile");
            tile.SetSize({14, 14});
            tile.SetAnchoredPosition({-336.0f + col * 14, 0});
            tile.AddComponent<Image>().SetColor(Color(0.2f + col * 0.01f, 0.5f, 0.8f, 1));
            if (col % 12 == 0) tile.AddComponent<Spinner>();
            if (tweens < 500) {
                TweenRotation(tile, 360.0f, 2.0f, RotateMode::FullTurn).SetLoops(-1, LoopType::Restart);
                ++tweens;
            }
            ++made;
        }
    }
    while (made < 2000) {
        Node& label = root.CreateChild("label");
        label.SetSize({200, 40});
        label.AddComponent<Text>("Label", 24.0f);
        ++made;
    }
}

void RunFrames(benchmark::State& state, bool busy) {
    auto app = MakeApp();
    if (busy) BuildBusyTree(*app);
    engine::DrawList list;
    for (int i = 0; i < 10; ++i) app->Frame(FRAME_TICKS);
    for (auto _ : state) {
        app->Frame(FRAME_TICKS);
        app->GetWorld().BuildDrawList(list);
        benchmark::DoNotOptimize(list.commands.data());
    }
    state.counters["draw_commands"] = static_cast<double>(list.commands.size());
    state.counters["tweens"] = static_cast<double>(app->GetWorld().Tweens().ActiveCount());
}

void BM_EmptyFrame(benchmark::State& state) {
    RunFrames(state, false);
}
void BM_BusyFrame(benchmark::State& state) {
    RunFrames(state, true);
}

BENCHMARK(BM_EmptyFrame)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusyFrame)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double empty = reporter.medians["BM_EmptyFrame"];
    double busy = reporter.medians["BM_BusyFrame"];
    if (empty > 0 && busy > 0)
        std::printf("busy frame median %.1f us, empty frame median %.2f us, ratio %.1f (budget 1000 us)\n",
                    busy, empty, busy / empty);
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / "tessara-bench-engine", ec);
    benchmark::Shutdown();
    return 0;
}
