#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "HeadlessApp.h"
#include "ShotPath.h"
#include "TempFolder.h"
#include "board/GameArea.h"
#include "engine/App.h"
#include "engine/headless/HeadlessRunner.h"
#include "progression/SingleLevelRun.h"

// The one-level scene (the game screen with its background and bar) for one level text, in a
// headless app on a virtual clock with its own data folder.
struct OneLevelWorld {
    explicit OneLevelWorld(SingleLevelOptions options, engine::HeadlessRunner::Options runnerOptions = {},
                           std::uint64_t seed = 5) {
        app = HeadlessApp(tmp.path, seed);
        runner = std::make_unique<engine::HeadlessRunner>(*app, runnerOptions);
        options.headless = true;
        built = SingleLevelRun::Build(*app, options);
        if (!built) return;
        runner->Step(3);
        area = app->GetWorld().FindObjectOfType<GameArea>();
    }
    explicit OneLevelWorld(const std::string& level) : OneLevelWorld(Options(level)) {}
    ~OneLevelWorld() {
        runner.reset();
        app.reset();
    }
    OneLevelWorld(const OneLevelWorld&) = delete;
    OneLevelWorld& operator=(const OneLevelWorld&) = delete;

    static SingleLevelOptions Options(const std::string& level) {
        SingleLevelOptions o;
        o.level = level;
        return o;
    }
    // A picture of the canvas: into TESSARA_SCREENSHOT_DIR when it is set, else the data folder.
    std::filesystem::path Shot(const char* name) const {
        const auto file = ShotPath(tmp.path, name);
        return runner->Screenshot(file) ? file : std::filesystem::path();
    }

    TempFolder tmp;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
    bool built = false;
    GameArea* area = nullptr;
};
