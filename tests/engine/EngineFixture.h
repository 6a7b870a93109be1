#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "HeadlessApp.h"
#include "TempFolder.h"
#include "engine/App.h"
#include "engine/headless/HeadlessRunner.h"

// A fresh app in a temporary data folder with a headless runner at 60 virtual frames a second.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AppConfig config = HeadlessConfig(dataDir, 1);
        config.resourcesDir = std::filesystem::path(TESSARA_RESOURCES_DIR);
        app = std::make_unique<engine::App>(config);
        runner = std::make_unique<engine::HeadlessRunner>(*app);
    }
    void TearDown() override {
        runner.reset();
        app.reset();
    }
    engine::World& world() { return app->GetWorld(); }

    TempFolder tmp;
    const std::filesystem::path dataDir = tmp.path;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
};
