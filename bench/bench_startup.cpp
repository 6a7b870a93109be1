// Start-up cost of the packaged spec tables: decipher, parse and hand them to the game's tables.
// Budget: the whole step under 20 ms. The baseline is a plain JSON parse of the same deciphered
// text, so the ratio shows what the record mapping and the cipher add.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "server/GameDataLoader.h"
#include "server/GameSpec.h"
#include "server/ServerProtocolEncryption.h"

namespace {

std::string ReadResource(const char* name) {
    std::ifstream in(std::filesystem::path(TESSARA_RESOURCES_DIR) / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return SpecText::DecodeFileText(s.str());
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
    auto dataDir = std::filesystem::temp_directory_path() / "tessara_bench_startup";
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

}  // namespace

BENCHMARK(BM_BaselineJsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParsePackagedTables)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
