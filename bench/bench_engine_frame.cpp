// One headless frame (update, fixed steps, routines, tweens, destroys and the draw-list build, no
// rasterising) on a busy tree of 2,000 nodes with 500 running tweens, beside the least any engine
// must do for the same tree, measured in the same run: a flat loop over 2,000 plain records that
// composes each transform with its parent's, eases 500 rotations and writes 2,000 draw commands.
// Also the check that decides whether a window redraws (the draw list against the one shown).
// Prints the medians, their ratio and the budgets.
#include <benchmark/benchmark.h>

#include "MedianReporter.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/App.h"
#include "engine/Behaviour.h"
#include "engine/DrawList.h"
#include "engine/Ease.h"
#include "engine/FrameChange.h"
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

// The same work without an engine: records in one array, parents before children.
void BM_BareLoopSameTree(benchmark::State& state) {
    struct Record {
        int parent;
        engine::Affine local;
        engine::Affine world;
        float angle;
        bool spinning;
        engine::Color color;
    };
    std::vector<Record> records;
    records.push_back({-1, engine::Affine{}, engine::Affine{}, 0, false, {}});
    for (int row = 0; row < 40; ++row) {
        const int panel = static_cast<int>(records.size());
        records.push_back({0, engine::Affine::Trs({0, 600.0f - row * 31}, 0, {1, 1}), {}, 0, false, {}});
        for (int col = 0; col < 48 && records.size() < 2000; ++col)
            records.push_back({panel, engine::Affine::Trs({-336.0f + col * 14, 0}, 0, {1, 1}), {}, 0,
                               records.size() < 540, engine::Color(0.2f + col * 0.01f, 0.5f, 0.8f, 1)});
    }
    std::vector<engine::DrawCommand> commands(records.size());
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        const float spin = 360.0f * engine::Evaluate(engine::Ease::Linear, std::fmod(t, 2.0f) / 2.0f);
        for (std::size_t i = 0; i < records.size(); ++i) {
            Record& r = records[i];
            if (r.spinning) {
                r.angle = spin;
                r.local = engine::Affine::Trs({r.local.tx, r.local.ty}, r.angle, {1, 1});
            }
            r.world = r.parent < 0 ? r.local : records[static_cast<std::size_t>(r.parent)].world * r.local;
            commands[i].toScreen = r.world;
            commands[i].rect = {-7, -7, 14, 14};
            commands[i].color = r.color;
        }
        benchmark::DoNotOptimize(commands.data());
    }
}

void BM_BusyFrame(benchmark::State& state) {
    RunFrames(state, true);
}

// Whether the busy tree's frame looks different from the one shown (a window's idle check).
void BM_RedrawCheck(benchmark::State& state) {
    auto app = MakeApp();
    BuildBusyTree(*app);
    engine::DrawList list;
    for (int i = 0; i < 10; ++i) app->Frame(FRAME_TICKS);
    app->GetWorld().BuildDrawList(list);
    engine::FrameChange change;
    change.Shown(list);
    for (auto _ : state) benchmark::DoNotOptimize(change.Changed(list));
}

BENCHMARK(BM_BareLoopSameTree)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusyFrame)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawCheck)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.medians["BM_BareLoopSameTree"];
    const double busy = reporter.medians["BM_BusyFrame"];
    const double check = reporter.medians["BM_RedrawCheck"];
    if (bare > 0 && busy > 0)
        std::printf("\nbusy frame %.1f us beside the bare loop over the same tree %.1f us: %.1f x (budget 1000 us)\n",
                    busy, bare, busy / bare);
    if (check > 0 && busy > 0)
        std::printf("redraw check %.1f us, %.2f of a busy frame (budget 200 us)\n", check, check / busy);
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / "tessara-bench-engine", ec);
    benchmark::Shutdown();
    return 0;
}
