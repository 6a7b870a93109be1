#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/App.h"
#include "engine/Node.h"

// A fresh application per test, with its data folder in a temporary directory, no sound device
// and a virtual wall clock. Frames advance 1/60 s each.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        dir = std::filesystem::temp_directory_path() /
              ("tessara_shell_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        StartApp();
    }
    void TearDown() override {
        app.reset();
        std::filesystem::remove_all(dir);
    }
    void StartApp() {
        engine::AppConfig config;
        config.dataDir = dir;
        config.openAudio = false;
        config.virtualWallClock = true;
        app = std::make_unique<engine::App>(config);
    }
    // Ends the running application and starts a new one on the same data folder.
    void RestartApp() {
        app.reset();
        StartApp();
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) app->Frame(16'667);
    }
    engine::Node& Root(const std::string& name) {
        engine::Node& n = app->GetWorld().CreateRoot(name);
        n.Stretch();
        return n;
    }

    std::filesystem::path dir;
    std::unique_ptr<engine::App> app;
};
