#pragma once

// Helpers of the analytics tests: a loopback server that stands in for the analytics, cross-
// promotion and common hosts, the settings pointing at it while a test runs, and a pump that
// steps a headless world until network answers are in.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ShotPath.h"
#include "engine/headless/HeadlessRunner.h"
#include "server/LoopbackServer.h"
#include "server/NetCommonData.h"
#include "tables/Settings.h"

namespace analyticstest {

using transporttest::Answer;
using transporttest::LoopbackServer;
using transporttest::Seen;

inline constexpr const char* TOKEN = "0123456789abcdef0123456789abcdef";
inline constexpr const char* DEVICE = "5f0c3a9e1b2d4c6f8a7e9d1c3b5a7f90";

// "http://127.0.0.1:PORT" of a loopback server.
inline std::string HostOf(const LoopbackServer& server) {
    std::string base = server.Base();
    return base.substr(0, base.size() - std::string("/tessara/").size());
}

// Installs settings for the test's lifetime (restoring the previous set after) and a fixed,
// already hashed device id.
using SettingList = std::vector<std::pair<std::string, std::string>>;

class ScopedSettings {
public:
    explicit ScopedSettings(const SettingList& values = {})
        : previous(tables::Settings::Instance()) {
        tables::Settings s;
        s.Set("offline", "0");
        for (const auto& [k, v] : values) s.Set(k, v);
        tables::Settings::Install(std::move(s));
        NetCommonData::SetDeviceIdProvider([] { return std::string(DEVICE); });
    }
    ~ScopedSettings() {
        NetCommonData::SetDeviceIdProvider({});
        tables::Settings::Install(previous);
    }
    void Set(const std::string& key, const std::string& value) {
        tables::Settings s = tables::Settings::Instance();
        s.Set(key, value);
        tables::Settings::Install(std::move(s));
    }

private:
    tables::Settings previous;
};

// Steps frames until done() holds or the real time is up; answers done().
inline bool PumpUntil(engine::HeadlessRunner& runner, const std::function<bool()>& done, double seconds = 5.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < until) {
        runner.Step(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

inline void PumpFor(engine::HeadlessRunner& runner, double seconds) {
    (void)PumpUntil(runner, [] { return false; }, seconds);
}

// The requests that reached one path, in order.
inline std::vector<Seen> RequestsTo(LoopbackServer& server, const std::string& path) {
    std::vector<Seen> out;
    for (auto& r : server.Requests())
        if (r.path == path) out.push_back(r);
    return out;
}

}  // namespace analyticstest

#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "shell/UiBuild.h"

namespace analyticstest {

// Every text under root keeps a contrast of at least 4.5:1 with the picture it sits on.
inline void ExpectReadable(const engine::Node& root) {
    for (std::size_t i = 0; i < root.ChildCount(); ++i) {
        const engine::Node& child = root.Child(i);
        if (!child.ActiveSelf()) continue;
        if (const auto* text = child.GetComponent<engine::Text>(); text && !text->GetText().empty()) {
            const engine::Image* behind = nullptr;
            for (const engine::Node* n = child.Parent(); n && !behind; n = n->Parent())
                behind = n->GetComponent<engine::Image>();
            if (behind) {
                EXPECT_GE(UiBuild::ContrastRatio(text->GetColor(), behind->GetColor()), 4.5f) << text->GetText();
            }
        }
        ExpectReadable(child);
    }
}

// Writes a picture of the running world to the screenshot folder (TESSARA_SCREENSHOT_DIR) or,
// without one, to fallback.
inline void Shot(engine::HeadlessRunner& runner, const std::filesystem::path& fallback, const char* name) {
    EXPECT_TRUE(runner.Screenshot(ShotPath(fallback, name))) << name;
}

}  // namespace analyticstest
