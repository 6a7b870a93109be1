// The desktop push reminders (in-game notices on return, once a day each) and the attribution
// records, in a headless app on a temporary data folder.

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "HeadlessApp.h"
#include "TempFolder.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "engine/Prefs.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "engine/headless/HeadlessRunner.h"
#include "platform/AttributionDesktop.h"
#include "platform/PushSdkDesktop.h"

#include <nlohmann/json.hpp>

namespace {

class DesktopSdks : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
    }
    void TearDown() override {
        runner.reset();
        app.reset();
    }
    void Start() {
        runner.reset();
        app.reset();
        app = HeadlessApp(dir, std::nullopt);
        runner = std::make_unique<engine::HeadlessRunner>(*app);
        // Morning of a fixed day, so "the same day" holds whenever the test runs.
        app->GetClock().SetLocalUtcOffset(std::chrono::seconds(0));
        app->GetClock().UseVirtualWallClock(std::chrono::system_clock::from_time_t(1'798'794'000));  // 09:00 UTC
    }
    // Leaves the game and comes back after the given time.
    void AwayFor(std::chrono::hours h) {
        runner->Pause();
        app->GetClock().AdvanceWallClock(h);
        runner->Resume();
        runner->Step(1);
    }
    std::vector<nlohmann::json> Records() {
        std::vector<nlohmann::json> out;
        std::ifstream in(dir / platform::AttributionDesktop::FILE_NAME);
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }

    TempFolder tmp;
    const std::filesystem::path dir = tmp.path;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
};

TEST_F(DesktopSdks, DueRemindersShowOnceADayOnReturnAndATapOpensThem) {
    auto& push = app->GetWorld().CreateRoot("Push").AddComponent<platform::PushSdkDesktop>();
    std::vector<std::string> opened;
    push.Initialize("app-id", platform::PushOptions{}, [&](const platform::PushNotice& n) { opened.push_back(n.id); });
    bool rewardReady = true;
    bool missionOpen = false;
    push.AddReminder({{"daily_reward", "Daily reward", "Your gift is ready."}, [&] { return rewardReady; }});
    push.AddReminder({{"daily_mission", "Daily missions", "New missions are open."}, [&] { return missionOpen; }});
    push.AddReminder({{"broken", "x", "y"}, []() -> bool { throw std::runtime_error("broken"); }});
    bool granted = false;
    push.PromptForPermission([&](bool g) { granted = g; });
    EXPECT_TRUE(granted);
    EXPECT_TRUE(push.Shown().empty());  // nothing at start, only on return

    AwayFor(std::chrono::hours(1));
    ASSERT_EQ(push.Shown().size(), 1u);
    EXPECT_EQ(push.OnScreen()->id, "daily_reward");
    engine::Node* banner = app->GetWorld().FindRoot("PushNotice");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->ActiveInHierarchy());
    EXPECT_EQ(banner->Find("Title")->GetComponent<engine::Text>()->GetText(), "Daily reward");
    const auto p = runner->ScreenPointOf(*banner);
    runner->Tap(p.x, p.y);
    runner->Step(2);
    EXPECT_EQ(opened, std::vector<std::string>{"daily_reward"});
    EXPECT_FALSE(push.OnScreen());

    // Same day: the reward is not announced again; the mission that opened meanwhile is, and goes
    // by itself.
    missionOpen = true;
    AwayFor(std::chrono::hours(0));
    ASSERT_EQ(push.Shown().size(), 2u);
    EXPECT_EQ(push.Shown().back().id, "daily_mission");
    runner->StepSeconds(platform::PushSdkDesktop::NOTICE_SECONDS + 0.5);
    EXPECT_FALSE(push.OnScreen());
    EXPECT_FALSE(banner->ActiveInHierarchy());
    EXPECT_EQ(opened.size(), 1u);

    // The next day both are due again, one after the other.
    AwayFor(std::chrono::hours(24));
    EXPECT_EQ(push.Shown().size(), 3u);
    runner->StepSeconds(platform::PushSdkDesktop::NOTICE_SECONDS + 0.5);
    EXPECT_EQ(push.Shown().size(), 4u);
    AwayFor(std::chrono::hours(0));
    EXPECT_EQ(push.Shown().size(), 4u);
}

TEST_F(DesktopSdks, AttributionRecordsTheInstallOnceAndAFirstOpenPerRun) {
    const std::string user = platform::Attribution::HashedUserId("device-1");
    EXPECT_EQ(user.size(), 64u);
    EXPECT_EQ(user, platform::Attribution::HashedUserId("device-1"));
    EXPECT_NE(user, platform::Attribution::HashedUserId("device-2"));
    {
        platform::AttributionDesktop attribution(app->DataDir(), &app->GetPrefs());
        attribution.SetCustomUserId(user);
        attribution.Init();
        attribution.Init();  // a second call in the same run adds nothing
    }
    auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["event"], "install");
    EXPECT_EQ(records[1]["event"], "first_open");
    EXPECT_EQ(records[0]["user_id"], user);
    EXPECT_EQ(records[0]["at"].get<std::string>().size(), 20u);

    // A later run: only its first open, even when the events file was lost.
    std::filesystem::remove(dir / platform::AttributionDesktop::FILE_NAME);
    Start();
    platform::AttributionDesktop again(app->DataDir(), &app->GetPrefs());
    again.SetCustomUserId(user);
    again.Init();
    records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["event"], "first_open");
}

}  // namespace
