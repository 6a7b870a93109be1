#include <gtest/gtest.h>

#include <fstream>

#include "AnalyticsWorld.h"
#include "HeadlessApp.h"
#include "engine/App.h"
#include "platform/AppEvents.h"
#include "progression/SessionWorld.h"

using namespace analyticstest;
using platform::AppEvents;

namespace {

std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class AppEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = HeadlessApp(tmp.path, std::nullopt);
    }
    TempFolder tmp;
    std::unique_ptr<engine::App> app;
};

}  // namespace

// The events file keeps one JSON object a line and moves aside before it would pass its limit,
// so at most the limit plus one old file stay on the device; values that are no text, number or
// bool are left out and broken texts are repaired, so every line still reads.
TEST_F(AppEventsTest, TheEventsFileStaysReadableAndBounded) {
    AppEvents::Options o;
    o.folder = tmp.path;
    o.maxFileBytes = 600;
    AppEvents* events = AppEvents::Initialize(o);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(AppEvents::Initialize(o), events);
    for (int i = 0; i < 20; ++i) {
        AppEvents::Params p;
        p["N"] = i;
        p["BROKEN"] = std::string("caf\xC3", 4);  // cut in the middle of a character
        p["NESTED"] = {{"a", 1}};
        p["LONG"] = std::string(1000, 'x');
        events->LogAppEvent("LEVEL_START", 1.0, p);
    }
    const auto current = tmp.path / AppEvents::FILE_NAME;
    const auto rotated = tmp.path / AppEvents::ROTATED_FILE_NAME;
    EXPECT_LE(std::filesystem::file_size(current), o.maxFileBytes);
    EXPECT_LE(std::filesystem::file_size(rotated), o.maxFileBytes);
    auto lines = Lines(current);
    ASSERT_FALSE(lines.empty());
    for (const auto& file : {current, rotated}) {
        for (const auto& line : Lines(file)) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            ASSERT_TRUE(j.is_object()) << line;
            EXPECT_EQ(j["event"], "LEVEL_START");
            EXPECT_EQ(j["value_to_sum"], 1.0);
            EXPECT_FALSE(j["params"].contains("NESTED"));
            EXPECT_EQ(j["params"]["LONG"].get<std::string>().size(), AppEvents::MAX_TEXT_LENGTH);
        }
    }
    EXPECT_EQ(nlohmann::json::parse(lines.back())["params"]["N"], 19);
}

// With an upload address the events go out in batches, one JSON POST each in the analytics wire
// form: a partial batch waits for its time or a flush, a full one goes at once. A server that is
// down loses the upload, never the file's lines.
TEST_F(AppEventsTest, EventsGoOutInBatchesWhenAnAddressIsSet) {
    LoopbackServer server;
    engine::HeadlessRunner runner(*app);
    AppEvents::Options o;
    o.folder = tmp.path;
    o.uploadUrl = HostOf(server) + "/index.php";
    o.token = TOKEN;
    o.deviceId = DEVICE;
    o.batchSize = 3;
    o.batchSeconds = 30.0;
    AppEvents events(o);
    auto log = [&](int n) {
        AppEvents::Params p;
        p["LEVEL_NUMBER"] = n;
        events.LogAppEvent("LEVEL_CLEARED", 1.0, p);
    };
    auto posts = [&] { return RequestsTo(server, "/index.php").size(); };
    auto pump = [&](double now, std::size_t want) {
        return PumpUntil(runner, [&] {
            events.Poll(now);
            return posts() >= want && events.InFlightCount() == 0;
        });
    };
    log(1);
    log(2);
    events.Poll(1.0);
    PumpFor(runner, 0.1);
    EXPECT_EQ(posts(), 0u);
    EXPECT_EQ(events.QueuedCount(), 2u);
    log(3);
    ASSERT_TRUE(pump(2.0, 3));
    log(4);
    ASSERT_TRUE(pump(40.0, 4));  // the batch time has passed
    log(5);
    events.Flush();
    ASSERT_TRUE(pump(41.0, 5));

    std::vector<int> numbers;
    for (const auto& r : RequestsTo(server, "/index.php")) {
        auto j = nlohmann::ordered_json::parse(r.body);
        EXPECT_EQ(r.contentType, "application/json");
        numbers.push_back(j["event_params"]["LEVEL_NUMBER"].get<int>());
        j["event_params"] = nullptr;
        EXPECT_EQ(j.dump(), std::string(R"({"token":")") + TOKEN + R"(","device_id":")" + DEVICE +
                                R"(","custom_user_id":"","event_name":"LEVEL_CLEARED","event_params":null})");
    }
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5}));

    AppEvents::Options down = o;
    down.uploadUrl = "http://127.0.0.1:1/index.php";
    down.folder = tmp.path / "down";
    std::filesystem::create_directories(down.folder);
    AppEvents offline(down);
    AppEvents::Params p;
    offline.LogAppEvent("HINT_USED", 1.0, p);
    offline.Flush();
    ASSERT_TRUE(PumpUntil(runner, [&] {
        offline.Poll(1.0);
        return offline.InFlightCount() == 0;
    }));
    EXPECT_EQ(offline.QueuedCount(), 0u);
    EXPECT_EQ(Lines(down.folder / AppEvents::FILE_NAME).size(), 1u);
}
