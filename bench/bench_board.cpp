// The board: SetupLevel of a 12 x 12 board with 15 pieces and 3 obstacle pieces, and one headless
// frame (update, fixed steps, tweens, destroys and the draw-list build) while a piece is dragged
// on it, beside an empty frame measured in the same run. Prints the medians and their ratios.
#include <benchmark/benchmark.h>

#include "MedianReporter.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "board/GameArea.h"
#include "engine/App.h"
#include "engine/DrawList.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "level/LevelData.h"
#include "progression/LevelSaveData.h"

namespace {

// Measures the board inside a complete headless app. Each benchmark builds its own BoardBench,
// which owns the app and the level data, runs some frames to settle it, and then times its loop.
// Pointer input goes through Queue and is handled by a following Frame call. MedianReporter
// collects the medians while the benchmarks run, and main looks them up by function name to print
// the ratios.
constexpr std::int64_t FRAME_TICKS = 16'667;
constexpr int SIDE = 12;

// Sixteen 3 x 3 blocks: fifteen are the pieces, the last one is cut into three obstacle rows.
std::string LevelText(bool obstacles) {
    // The text starts with the two sides, "12,12", followed by 144 cell codes row by row.
    std::string text = std::to_string(SIDE) + "," + std::to_string(SIDE);
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x) {
            // Blocks are numbered 0 to 15, four to a row. Cell x = 7, y = 4 gives 1 * 4 + 2 =
            // block 6, and so code 8 in the piece text.
            const int block = (y / 3) * 4 + x / 3;
            int code = -1;
            if (!obstacles && block < 15) code = block + 2;
            // Block 15 covers rows 9 to 11, which get codes 2, 3 and 4: three obstacles of three
            // cells each. Cells used by one text are -1 in the other, so pieces and obstacles do
            // not overlap.
            if (obstacles && block == 15) code = (y % 3) + 2;
            text += "," + std::to_string(code);
        }
    return text;
}

std::filesystem::path BenchDir() {
    return std::filesystem::temp_directory_path() / "tessara-bench-board";
}

// Members are destroyed in reverse order, so the app goes last, after the level data and the save.
// area is a plain pointer that stays null without a board.
struct BoardBench {
    std::unique_ptr<engine::App> app;
    GameArea* area = nullptr;
    LevelData level{LevelText(false), "1", 3};
    LevelData obstacle{LevelText(true), "1", 3};
    BoardRecord save;
    BoardConfig boardConfig{20, 13, false, 3, false};

    // The empty variant stops after the same app and root are made, so the baseline differs from
    // the board runs by the board alone.
    explicit BoardBench(bool withBoard) {
        engine::AppConfig config;
        config.dataDir = BenchDir();
        config.openAudio = false;
        config.virtualWallClock = true;
        config.randomSeed = 5;
        app = std::make_unique<engine::App>(config);
        engine::Node& root = app->GetWorld().CreateRoot("game");
        root.Stretch();
        if (!withBoard) return;
        area = &GameArea::Create(root);
        area->Initialize();
        // The record is built from the same level and obstacle that SetupLevel receives, so the
        // three agree.
        save = LevelSaveData(level, &obstacle, false).Board();
        area->SetupLevel(level, save, &obstacle, boardConfig);
        for (int i = 0; i < 5; ++i) app->Frame(FRAME_TICKS);
    }
    void Queue(engine::InputEvent::Type type, engine::Vec2 at) {
        engine::InputEvent e;
        e.type = type;
        // Press and moves share one pointer id, so they count as one drag.
        e.pointerId = 0;
        e.position = at;
        app->GetWorld().QueueInput(e);
    }
};

void BM_EmptyFrame(benchmark::State& state) {
    BoardBench b(false);
    engine::DrawList list;
    for (int i = 0; i < 10; ++i) b.app->Frame(FRAME_TICKS);
    for (auto _ : state) {
        b.app->Frame(FRAME_TICKS);
        b.app->GetWorld().BuildDrawList(list);
        benchmark::DoNotOptimize(list.commands.data());
    }
}

void BM_SetupLevel(benchmark::State& state) {
    BoardBench b(true);
    for (auto _ : state) {
        b.area->SetupLevel(b.level, b.save, &b.obstacle, b.boardConfig);
        state.PauseTiming();
        b.app->Frame(FRAME_TICKS);  // the old containers go at the end of a frame
        state.ResumeTiming();
    }
    // Should show 15; another number means the timing was of a different board.
    state.counters["pieces"] = static_cast<double>(b.area->Pieces().size());
}

void BM_DragFrame(benchmark::State& state) {
    BoardBench b(true);
    ShapeObject* piece = b.area->Pieces().front().get();
    // Both points are taken before the press, while the piece still rests at its starting place.
    const engine::Vec2 home = piece->shapeContainerMarker->LocalToScreen({0, 0});
    const engine::Vec2 over = b.area->GridTileAt({5, 6})->tile->LocalToScreen({0, 0});
    b.Queue(engine::InputEvent::Type::PointerDown, home);
    // The press gets a frame of its own, so the piece can be picked up before the first move
    // arrives.
    b.app->Frame(FRAME_TICKS);
    b.Queue(engine::InputEvent::Type::PointerMove, over);
    b.app->Frame(FRAME_TICKS);
    engine::DrawList list;
    // Counts on across iterations: the offset climbs from -12 to 9 in steps of 3 and then jumps
    // back, so two successive moves are never to the same point.
    int step = 0;
    for (auto _ : state) {
        // Small moves over the board, so the preview is looked up every frame.
        const float dx = static_cast<float>((step++ % 8) - 4) * 3.0f;
        b.Queue(engine::InputEvent::Type::PointerMove, {over.x + dx, over.y});
        b.app->Frame(FRAME_TICKS);
        b.app->GetWorld().BuildDrawList(list);
        benchmark::DoNotOptimize(list.commands.data());
    }
    // Reports 1 if the piece is still held after the loop; 0 would mean the figure is not that of
    // a drag.
    state.counters["dragging"] = b.area->HeldPiece() ? 1.0 : 0.0;
    state.counters["draw_commands"] = static_cast<double>(list.commands.size());
}

// The repetitions are what yield a median aggregate for the reporter to keep, and the unit must
// stay microseconds because main prints the medians as us.
BENCHMARK(BM_EmptyFrame)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetupLevel)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragFrame)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a command-line filter has no entry, and the lookup then gives 0. The
    // check below skips the summary in that case, which also avoids dividing by zero.
    const double empty = reporter.medians["BM_EmptyFrame"];
    const double setup = reporter.medians["BM_SetupLevel"];
    const double drag = reporter.medians["BM_DragFrame"];
    if (empty > 0 && setup > 0 && drag > 0) {
        // The budgets are printed for comparison and not enforced: the program returns 0 even when
        // a median exceeds them.
        std::printf("SetupLevel median %.1f us (budget 2000 us), %.1f x the empty frame\n", setup,
                    setup / empty);
        std::printf("drag frame median %.1f us (budget 1000 us), empty frame median %.2f us, ratio %.1f\n",
                    drag, empty, drag / empty);
    }
    std::error_code ec;
    std::filesystem::remove_all(BenchDir(), ec);
    benchmark::Shutdown();
    return 0;
}
