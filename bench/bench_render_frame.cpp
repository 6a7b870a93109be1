// The cost of drawing one frame through SDL's renderer: the home screen and the game screen of
// the real program (offline, headless, first level on the board), drawn by the engine's renderer
// beside the same sprites drawn with bare SDL calls (one SDL_RenderCopyF per picture into its
// screen rectangle, no slicing, no text) in the same run.
// - software: SDL's software renderer into a 450 x 800 surface (what a machine without a GPU runs);
// - accelerated: a hidden window's accelerated renderer, presented each frame (needs a display;
//   skipped without one).
// Budget: a frame under 4 ms of CPU in the software renderer, so an idle window that redraws only
// on change stays far under 5 % of a core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <SDL.h>

#include "MedianReporter.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "engine/App.h"
#include "engine/DrawList.h"
#include "engine/Image.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/sdl/SdlRenderer.h"
#include "shell/ScreenManager.h"

namespace {

struct Scene {
    std::filesystem::path dir;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
    engine::DrawList list;
    std::string screen;
};

// The program at its home screen, or (first run: any navigation starts level 1) at the game screen.
Scene& Prepared(bool game) {
    static std::unordered_map<bool, std::unique_ptr<Scene>> scenes;
    auto& slot = scenes[game];
    if (slot) return *slot;
    slot = std::make_unique<Scene>();
    Scene& s = *slot;
    s.dir = std::filesystem::temp_directory_path() /
            ("tessara_bench_render_" + std::to_string(::getpid()) + (game ? "_game" : "_home"));
    CommandLine::Options o;
    o.headless = true;
    o.fast = true;
    o.offline = true;
    o.dataDir = s.dir;
    s.app = Game::CreateApp(o);
    s.runner = std::make_unique<engine::HeadlessRunner>(*s.app);
    s.runner->StepUntil([] { return ScreenManager::Instance() && ScreenManager::Instance()->CurrentScreenId() == "main"; });
    if (game) {
        ScreenManager::Instance()->Show("bundle");
        s.runner->StepUntil([] { return ScreenManager::Instance()->CurrentScreenId() == "game"; });
    }
    s.runner->StepSeconds(2.0);  // past every entrance animation
    s.app->GetWorld().BuildDrawList(s.list);
    s.screen = ScreenManager::Instance()->CurrentScreenId();
    return s;
}

// The same pictures with bare SDL calls: one copy per image into its axis-aligned screen box.
class BareDraw {
public:
    explicit BareDraw(SDL_Renderer* r) : renderer(r) {}
    ~BareDraw() {
        for (auto& [k, t] : textures) SDL_DestroyTexture(t);
    }
    void Draw(const engine::DrawList& list) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const auto& c : list.commands) {
            if (!c.image || !c.image->GetSprite()) continue;
            SDL_Texture* t = TextureOf(*c.image->GetSprite());
            if (!t) continue;
            const engine::Vec2 a = c.toScreen.Apply(c.rect.Min()), b = c.toScreen.Apply(c.rect.Max());
            SDL_FRect dst{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
            SDL_RenderCopyF(renderer, t, nullptr, &dst);
        }
    }

private:
    SDL_Texture* TextureOf(const engine::Sprite& s) {
        auto it = textures.find(&s);
        if (it != textures.end()) return it->second;
        SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                           s.PixelWidth(), s.PixelHeight());
        if (t) {
            SDL_UpdateTexture(t, nullptr, s.bitmap->rgba.data(), s.PixelWidth() * 4);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        }
        textures[&s] = t;
        return t;
    }
    SDL_Renderer* renderer;
    std::unordered_map<const engine::Sprite*, SDL_Texture*> textures;
};

void Software(benchmark::State& state, bool game, bool bare) {
    Scene& s = Prepared(game);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 450, 800, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    {
        engine::SdlRenderer renderer(r, s.app->GetFonts());
        BareDraw plain(r);
        for (auto _ : state) {
            if (bare)
                plain.Draw(s.list);
            else
                renderer.Draw(s.list);
        }
    }
    state.counters["draw_commands"] = static_cast<double>(s.list.commands.size());
    state.SetLabel(s.screen);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}

void Accelerated(benchmark::State& state, bool game, bool bare) {
    Scene& s = Prepared(game);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 450, 800, SDL_WINDOW_HIDDEN);
    SDL_Renderer* r = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!r) {
        if (window) SDL_DestroyWindow(window);
        state.SkipWithError("no accelerated renderer");
        return;
    }
    {
        engine::SdlRenderer renderer(r, s.app->GetFonts());
        BareDraw plain(r);
        for (auto _ : state) {
            if (bare)
                plain.Draw(s.list);
            else
                renderer.Draw(s.list);
            SDL_RenderPresent(r);
        }
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) == 0) state.SetLabel(s.screen + ", " + info.name);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
}

void BM_SoftwareHomeBare(benchmark::State& st) { Software(st, false, true); }
void BM_SoftwareHome(benchmark::State& st) { Software(st, false, false); }
void BM_SoftwareGameBare(benchmark::State& st) { Software(st, true, true); }
void BM_SoftwareGame(benchmark::State& st) { Software(st, true, false); }
void BM_AcceleratedGameBare(benchmark::State& st) { Accelerated(st, true, true); }
void BM_AcceleratedGame(benchmark::State& st) { Accelerated(st, true, false); }

}  // namespace

#define FRAME_BENCH(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)->MeasureProcessCPUTime()
FRAME_BENCH(BM_SoftwareHomeBare);
FRAME_BENCH(BM_SoftwareHome);
FRAME_BENCH(BM_SoftwareGameBare);
FRAME_BENCH(BM_SoftwareGame);
FRAME_BENCH(BM_AcceleratedGameBare);
FRAME_BENCH(BM_AcceleratedGame);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& m = reporter.medians;
    std::printf("\nmedians (wall time per frame)\n");
    auto line = [&m](const char* what, const char* figure, const char* baseline) {
        if (m.count(figure) == 0 || m.count(baseline) == 0 || m[baseline] <= 0) return;
        std::printf("%-26s %7.3f ms  beside bare SDL copies %7.3f ms  (%.2f x)  budget 4 ms\n", what, m[figure],
                    m[baseline], m[figure] / m[baseline]);
    };
    line("software, home screen", "BM_SoftwareHome", "BM_SoftwareHomeBare");
    line("software, game screen", "BM_SoftwareGame", "BM_SoftwareGameBare");
    line("accelerated, game screen", "BM_AcceleratedGame", "BM_AcceleratedGameBare");
    benchmark::Shutdown();
    return 0;
}
