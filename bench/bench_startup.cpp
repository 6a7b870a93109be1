// Start-up costs, each beside its reference measured in the same run:
// - the packaged spec tables: decipher, parse and hand them to the game's tables, beside a plain
//   JSON parse of the same deciphered text (budget: the whole step under 20 ms);
// - the art: read from the data folder's cache beside drawing and synthesising it (budget: a
//   cached load under 10 ms);
// - the whole start, headless and offline, to the third frame (what `--headless --fast --frames 3`
//   runs, without the process's own loading): with a warm data folder beside a fresh one (budget:
//   the warm start under 25 ms here, which with the program's loading keeps the process under 40 ms
//   of CPU).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "MedianReporter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "board/GameArt.h"
#include "engine/App.h"
#include "engine/art/ArtCache.h"
#include "engine/art/ArtLoader.h"
#include "engine/headless/HeadlessRunner.h"
#include "server/GameDataLoader.h"
#include "server/ServerProtocolEncryption.h"
#include "tables/GameSpec.h"

namespace {

std::string ReadResource(const char* name) {
    std::ifstream in(std::filesystem::path(TESSARA_RESOURCES_DIR) / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return SpecText::DecodeFileText(s.str());
}

std::filesystem::path BenchDir(const char* what) {
    return std::filesystem::temp_directory_path() /
           ("tessara_bench_startup_" + std::string(what) + "_" + std::to_string(::getpid()));
}

void BM_BaselineJsonParse(benchmark::State& state) {
    auto plain = ServerProtocolEncryption::DecryptString(ReadResource("LocalSpec.txt"));
    for (auto _ : state) {
        auto doc = nlohmann::json::parse(plain);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}

void BM_ParsePackagedTables(benchmark::State& state) {
    // The localised texts live in an app service, so the tables are parsed inside a running app.
    auto dataDir = BenchDir("tables");
    engine::AppConfig config;
    config.dataDir = dataDir;
    config.openAudio = false;
    auto app = std::make_unique<engine::App>(config);
    auto specText = ReadResource("LocalSpec.txt");
    auto versionText = ReadResource("TableVersions.txt");
    size_t levels = 0;
    for (auto _ : state) {
        auto spec = GameSpec::FromJsonText(ServerProtocolEncryption::DecryptString(specText));
        auto versions =
            PacketSpecDataVersion::FromJsonText(ServerProtocolEncryption::DecryptString(versionText));
        if (!spec || !versions) {
            state.SkipWithError("packaged tables do not parse");
            return;
        }
        GameDataLoader::ParseGameSpec(*spec);
        levels = spec->spec_game.size();
        benchmark::DoNotOptimize(versions);
    }
    state.counters["levels"] = static_cast<double>(levels);
    state.counters["bytes"] = static_cast<double>(specText.size());
    app.reset();
    std::filesystem::remove_all(dataDir);
}

void BM_ArtMadeAgain(benchmark::State& state) {
    for (auto _ : state) {
        auto art = engine::art::MakeArt(GameArt::Request());
        benchmark::DoNotOptimize(art.sprites.data());
    }
}

void BM_ArtFromCache(benchmark::State& state) {
    const auto dir = BenchDir("art");
    std::filesystem::create_directories(dir);
    const auto file = dir / engine::art::ArtCache::FILE_NAME;
    const auto version = engine::art::ArtCache::CurrentVersion();
    engine::art::ArtCache::Store(file, version, engine::art::MakeArt(GameArt::Request()));
    for (auto _ : state) {
        auto art = engine::art::ArtCache::Load(file, version);
        if (!art) {
            state.SkipWithError("the cache was not read");
            break;
        }
        benchmark::DoNotOptimize(art->sprites.data());
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove_all(dir);
}

// The program's start, headless and offline, to its third frame.
void StartThreeFrames(const std::filesystem::path& dataDir) {
    CommandLine::Options o;
    o.headless = true;
    o.fast = true;
    o.offline = true;
    o.dataDir = dataDir;
    auto app = Game::CreateApp(o);
    engine::HeadlessRunner runner(*app);
    runner.Step(3);
}

void BM_StartFreshDataFolder(benchmark::State& state) {
    const auto dir = BenchDir("fresh");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
        StartThreeFrames(dir);
    }
    std::filesystem::remove_all(dir);
}

void BM_StartWarmDataFolder(benchmark::State& state) {
    const auto dir = BenchDir("warm");
    std::filesystem::remove_all(dir);
    StartThreeFrames(dir);
    for (auto _ : state) StartThreeFrames(dir);
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_BaselineJsonParse)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ParsePackagedTables)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ArtMadeAgain)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ArtFromCache)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StartFreshDataFolder)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StartWarmDataFolder)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& m = reporter.medians;
    auto line = [&m](const char* what, const char* figure, const char* baseline, double budget) {
        if (m.count(figure) == 0 || m.count(baseline) == 0 || m[figure] <= 0) return;
        std::printf("%-34s %8.2f ms  beside %-24s %8.2f ms  (%.2f x)  budget %.0f ms\n", what, m[figure], baseline,
                    m[baseline], m[figure] / m[baseline], budget);
    };
    std::printf("\nmedians (real time)\n");
    line("spec tables, decipher + map", "BM_ParsePackagedTables", "BM_BaselineJsonParse", 20);
    line("art from the cache", "BM_ArtFromCache", "BM_ArtMadeAgain", 10);
    line("start to frame 3, warm folder", "BM_StartWarmDataFolder", "BM_StartFreshDataFolder", 25);
    benchmark::Shutdown();
    return 0;
}
