#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "HeadlessApp.h"
#include "TempFolder.h"
#include "engine/App.h"
#include "engine/Node.h"

// A fresh application per test, with its data folder in a temporary directory, no sound device
// and a virtual wall clock. Frames advance 1/60 s each.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartApp();
    }
    void TearDown() override { app.reset(); }
    void StartApp() { app = HeadlessApp(dir, std::nullopt); }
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

    TempFolder tmp;
    const std::filesystem::path dir = tmp.path;
    std::unique_ptr<engine::App> app;
};
