// The cost of drawing one frame through SDL's renderer: the home screen and the game screen of
// the real program (offline, headless, first level on the board), drawn by the engine's renderer
// beside the same sprites drawn with bare SDL calls in the same run (one SDL_RenderCopyF per
// picture into its screen rectangle, no slicing, no text), once plain and once tinted with each
// picture's colour as the engine must (SDL's software blitter is several times slower tinted).
// - software: SDL's software renderer into a 450 x 800 surface (what a machine without a GPU runs);
// - accelerated: a hidden window's accelerated renderer, presented each frame (needs a display;
//   skipped without one).
// Budget: a whole frame under 8 ms in the software renderer, half of a 60 Hz frame, so a drag
// (which redraws the whole board) holds 60 frames a second; an idle window redraws only changed
// regions, far less.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <SDL.h>

#include "MedianReporter.h"

#include <algorithm>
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
    BareDraw(SDL_Renderer* r, bool tint) : renderer(r), tinted(tint) {}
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
            if (tinted) {
                auto ch = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
                SDL_SetTextureColorMod(t, ch(c.color.r), ch(c.color.g), ch(c.color.b));
                SDL_SetTextureAlphaMod(t, ch(c.color.a));
            }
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
    bool tinted;
    std::unordered_map<const engine::Sprite*, SDL_Texture*> textures;
};

enum class Way { Engine, Bare, BareTinted };

void Software(benchmark::State& state, bool game, Way way) {
    Scene& s = Prepared(game);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 450, 800, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    {
        engine::SdlRenderer renderer(r, s.app->GetFonts());
        BareDraw plain(r, way == Way::BareTinted);
        for (auto _ : state) {
            if (way == Way::Engine)
                renderer.Draw(s.list);
            else
                plain.Draw(s.list);
        }
    }
    state.counters["draw_commands"] = static_cast<double>(s.list.commands.size());
    state.SetLabel(s.screen);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}

void Accelerated(benchmark::State& state, bool game, Way way) {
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
        BareDraw plain(r, way == Way::BareTinted);
        for (auto _ : state) {
            if (way == Way::Engine)
                renderer.Draw(s.list);
            else
                plain.Draw(s.list);
            SDL_RenderPresent(r);
        }
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) == 0) state.SetLabel(s.screen + ", " + info.name);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
}

void BM_SoftwareHomeBare(benchmark::State& st) { Software(st, false, Way::Bare); }
void BM_SoftwareHomeBareTinted(benchmark::State& st) { Software(st, false, Way::BareTinted); }
void BM_SoftwareHome(benchmark::State& st) { Software(st, false, Way::Engine); }
void BM_SoftwareGameBare(benchmark::State& st) { Software(st, true, Way::Bare); }
void BM_SoftwareGameBareTinted(benchmark::State& st) { Software(st, true, Way::BareTinted); }
void BM_SoftwareGame(benchmark::State& st) { Software(st, true, Way::Engine); }
void BM_AcceleratedGameBare(benchmark::State& st) { Accelerated(st, true, Way::Bare); }
void BM_AcceleratedGameBareTinted(benchmark::State& st) { Accelerated(st, true, Way::BareTinted); }
void BM_AcceleratedGame(benchmark::State& st) { Accelerated(st, true, Way::Engine); }

}  // namespace

#define FRAME_BENCH(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)->MeasureProcessCPUTime()
FRAME_BENCH(BM_SoftwareHomeBare);
FRAME_BENCH(BM_SoftwareHomeBareTinted);
FRAME_BENCH(BM_SoftwareHome);
FRAME_BENCH(BM_SoftwareGameBare);
FRAME_BENCH(BM_SoftwareGameBareTinted);
FRAME_BENCH(BM_SoftwareGame);
FRAME_BENCH(BM_AcceleratedGameBare);
FRAME_BENCH(BM_AcceleratedGameBareTinted);
FRAME_BENCH(BM_AcceleratedGame);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& m = reporter.medians;
    std::printf("\nmedians (wall time per frame)\n");
    auto line = [&m](const char* what, const std::string& figure) {
        const std::string bare = figure + "Bare", tinted = figure + "BareTinted";
        if (m.count(figure) == 0 || m[bare] <= 0 || m[tinted] <= 0) return;
        std::printf("%-26s %7.3f ms  beside bare SDL copies %6.3f ms plain (%.2f x), %6.3f ms tinted (%.2f x)  "
                    "budget 8 ms\n",
                    what, m[figure], m[bare], m[figure] / m[bare], m[tinted], m[figure] / m[tinted]);
    };
    line("software, home screen", "BM_SoftwareHome");
    line("software, game screen", "BM_SoftwareGame");
    line("accelerated, game screen", "BM_AcceleratedGame");
    benchmark::Shutdown();
    return 0;
}
