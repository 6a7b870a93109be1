// The start-up's own analytics reports as the analytics host receives them.

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "HeadlessGame.h"
#include "analytics/AnalyticsWorld.h"
#include "analytics/QAppEvent.h"
#include "app/CommandLine.h"
#include "app/Game.h"
#include "progression/SessionWorld.h"
#include "server/NetCommonData.h"
#include "shell/ScreenManager.h"

using namespace analyticstest;

namespace {

// event name (with the step of a progress report) -> how many arrived
std::map<std::string, int> Received(LoopbackServer& server, std::string* deviceId = nullptr) {
    std::map<std::string, int> out;
    for (const auto& r : RequestsTo(server, "/index.php")) {
        auto j = nlohmann::json::parse(r.body, nullptr, false);
        if (!j.is_object()) continue;
        std::string name = j.value("event_name", "");
        if (name == "progress") name += std::to_string(j["event_params"].value("step", -1));
        ++out[name];
        if (deviceId) *deviceId = j.value("device_id", "");
    }
    return out;
}

}  // namespace

// Each start of the game sends one engagement and step 0 once the tables are in, then step 1
// from the level session; the editor sends the engagement only. The device id is the game's
// hashed one.
TEST(AnalyticsStartup, EngagementAndStepZeroOncePerStartNotInTheEditor) {
    const tables::Settings previous = tables::Settings::Instance();
    for (bool editor : {false, true}) {
        LoopbackServer server;
        TempFolder data;
        std::ofstream(data.path / "settings.json")
            << R"({"analytics_host":")" << HostOf(server) << R"(","analytics_token":")" << TOKEN << R"("})";
        for (int run = 1; run <= (editor ? 1 : 2); ++run) {
            auto o = HeadlessGame(data.path);
            o.editor = editor;
            auto app = Game::CreateApp(o);
            engine::HeadlessRunner runner(*app);
            const std::size_t want = editor ? 1 : 3 * static_cast<std::size_t>(run);
            ASSERT_TRUE(PumpUntil(runner, [&] { return RequestsTo(server, "/index.php").size() >= want; }))
                << editor;
            PumpFor(runner, 0.3);
            std::string device;
            auto got = Received(server, &device);
            // The attribution layer's install and first-open records share the app-events log.
            std::erase_if(got, [](const auto& e) { return e.first.rfind("attribution_", 0) == 0; });
            if (editor) {
                EXPECT_EQ(got, (std::map<std::string, int>{{"user_engagement", 1}}));
            } else {
                EXPECT_EQ(got, (std::map<std::string, int>{{"progress0", run}, {"progress1", run}, {"user_engagement", run}}))
                    << run;
                EXPECT_EQ(device, NetCommonData::GetDeviceID());
                EXPECT_EQ(device.size(), 32u);
            }
        }
    }
    tables::Settings::Install(previous);
}
