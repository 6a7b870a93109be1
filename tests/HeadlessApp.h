#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/App.h"

// A test's app: no audio device, a wall clock that follows game time, seeded random numbers
// (std::nullopt: seeded from the system, as a real start is). Callers that need a real wall clock
// or other resources change the config before they build the app.
inline engine::AppConfig HeadlessConfig(const std::filesystem::path& dataDir,
                                        std::optional<std::uint64_t> seed = 5) {
    engine::AppConfig config;
    config.dataDir = dataDir;
    config.openAudio = false;
    config.virtualWallClock = true;
    config.randomSeed = seed;
    return config;
}

inline std::unique_ptr<engine::App> HeadlessApp(const std::filesystem::path& dataDir,
                                                std::optional<std::uint64_t> seed = 5) {
    return std::make_unique<engine::App>(HeadlessConfig(dataDir, seed));
}
