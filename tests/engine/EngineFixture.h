#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/App.h"
#include "engine/headless/HeadlessRunner.h"

// A fresh app in a temporary data folder with a headless runner at 60 virtual frames a second.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir = std::filesystem::temp_directory_path() /
                  ("tessara-engine-" + std::to_string(std::random_device{}()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        engine::AppConfig config;
        config.dataDir = dataDir;
        config.resourcesDir = std::filesystem::path(TESSARA_RESOURCES_DIR);
        config.openAudio = false;
        config.virtualWallClock = true;
        config.randomSeed = 1;
        app = std::make_unique<engine::App>(config);
        runner = std::make_unique<engine::HeadlessRunner>(*app);
    }
    void TearDown() override {
        runner.reset();
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
    engine::World& world() { return app->GetWorld(); }

    std::filesystem::path dataDir;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
};
