// The program's start-up against loopback servers: which services it starts and in what order,
// which addresses it talks to, and what it refuses to start with.

#include <gtest/gtest.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessGame.h"
#include "ServerThread.h"
#include "TempFolder.h"
#include "analytics/AttributionService.h"
#include "analytics/PloverCrossPromotion.h"
#include "analytics/PushNotificationService.h"
#include "analytics/QAppEvent.h"
#include "app/CommandLine.h"
#include "app/Game.h"
#include "economy/PopupDailyReward.h"
#include "engine/headless/HeadlessRunner.h"
#include "platform/PushSdkDesktop.h"
#include "server/NetCommonData.h"
#include "shell/ScreenManager.h"
#include "shell/Utilities.h"

namespace fs = std::filesystem;
using Quillmor::Analytics::QAppEvent;

namespace {

void WriteUserSettings(const fs::path& dataDir, const std::string& json) {
    std::ofstream(dataDir / "settings.json") << json;
}

// A game server on 127.0.0.1 that records the path of every request; the version request may be
// made to stream without end.
class RecordingServer {
public:
    explicit RecordingServer(bool endlessVersions = false) {
        server.set_keep_alive_max_count(1);
        server.Post(".*", [this, endlessVersions](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                paths.push_back(req.path);
            }
            if (endlessVersions && req.path == "/tessara/spec/get_spec_data_version") {
                res.set_chunked_content_provider("application/json",
                                                 [](std::size_t, httplib::DataSink& sink) {
                                                     static const std::string chunk(256 * 1024, '[');
                                                     return sink.write(chunk.data(), chunk.size());
                                                 });
                return;
            }
            res.set_content(R"({"crypt_fail":0,"network_result":1,"order":0})", "application/json");
        });
        listener.Listen(server);
    }
    [[nodiscard]] std::string Base() const {
        return listener.Origin() + "/tessara/";
    }
    [[nodiscard]] std::vector<std::string> Paths() {
        std::lock_guard lock(mutex);
        return paths;
    }
    [[nodiscard]] int Count(const std::string& path) {
        std::lock_guard lock(mutex);
        return static_cast<int>(std::count(paths.begin(), paths.end(), path));
    }

private:
    httplib::Server server;
    std::mutex mutex;
    std::vector<std::string> paths;
    ServerThread listener;
};

bool HomeShown() {
    auto* screens = ScreenManager::Instance();
    return screens && screens->CurrentScreenId() == "main";
}

// The start reports the engagement and progress step 0 before GameManager.Init reports step 1,
// and starts attribution, push and cross-promotion once the home screen is up; the editor gets
// none of the game's steps.
TEST(StartupServicesTest, AnalyticsHooksAndServicesStartInTheirOrder) {
    for (bool editor : {false, true}) {
        TempFolder dataFolder;
        const auto& data = dataFolder.path;
        WriteUserSettings(data, R"({"analytics_token":"0123456789abcdef0123456789abcdef"})");
        QAppEvent::Reset();
        auto o = HeadlessGame(data);
        o.offline = true;
        o.editor = editor;
        {
            auto app = Game::CreateApp(o);
            engine::HeadlessRunner runner(*app);
            runner.Step(5);
            // The engagement goes out as the loading scene is made, before any table is in.
            EXPECT_EQ(QAppEvent::EngagementCount(), 1) << editor;
            if (!editor) {
                ASSERT_TRUE(runner.StepUntil(HomeShown, 60));
            }
            runner.Step(30);
            auto* attribution = AttributionService::Instance();
            auto* push = PushNotificationService::Instance();
            auto* promotion = PloverCrossPromotion::Instance();
            if (editor) {
                EXPECT_TRUE(QAppEvent::ReportedSteps().empty());
                EXPECT_FALSE(attribution->IsInitialized());
                EXPECT_FALSE(push->IsInitialized());
                EXPECT_EQ(promotion->LoadCount(), 0);
            } else {
                const auto& steps = QAppEvent::ReportedSteps();
                ASSERT_GE(steps.size(), 2u);
                EXPECT_EQ(steps[0], 0);
                EXPECT_EQ(steps[1], 1);
                EXPECT_TRUE(attribution->IsInitialized());
                EXPECT_EQ(attribution->CustomUserId(), NetCommonData::GetDeviceID());
                EXPECT_FALSE(attribution->CustomUserId().empty());
                EXPECT_TRUE(push->IsInitialized());
                EXPECT_EQ(push->AppId(), NetCommonData::GetPushAppId());
                EXPECT_FALSE(push->GetOptions().autoPrompt);
                EXPECT_TRUE(push->PermissionAsked());
                // The start-up adds the daily gift's reminder: due while today's gift waits.
                engine::Node* pushRoot = app->GetWorld().FindRoot("PushSdk");
                ASSERT_NE(pushRoot, nullptr);
                auto* sdk = pushRoot->GetComponent<platform::PushSdkDesktop>();
                ASSERT_NE(sdk, nullptr);
                ASSERT_FALSE(PopupDailyReward::ClaimedToday());
                EXPECT_EQ(sdk->CheckReminders(), 1);
                ASSERT_FALSE(sdk->Shown().empty());
                EXPECT_EQ(sdk->Shown().back().id, "daily_reward");
                EXPECT_EQ(promotion->LoadCount(), 1);
                EXPECT_TRUE(promotion->IsCompleted());
                EXPECT_FALSE(promotion->IsEnable());
            }
        }
    }
    QAppEvent::Reset();
}

// --server redirects every game-server address, the session log's included; --offline sends
// nothing to any server.
TEST(StartupServicesTest, ServerFlagRedirectsTheSessionLogAndOfflineSendsNothing) {
    for (bool offline : {false, true}) {
        RecordingServer given;
        RecordingServer live;
        TempFolder dataFolder;
        const auto& data = dataFolder.path;
        WriteUserSettings(data,
                          "{\"server_live\":\"" + live.Base() + "\",\"server_dev\":\"" + live.Base() + "\"}");
        auto o = HeadlessGame(data);
        o.offline = offline;
        o.server = given.Base();
        {
            auto app = Game::CreateApp(o);
            engine::HeadlessRunner runner(*app);
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(offline ? 1 : 5);
            while (std::chrono::steady_clock::now() < until && (offline || given.Count("/tessara/") == 0)) {
                runner.Step(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        EXPECT_TRUE(live.Paths().empty()) << offline;
        if (offline) {
            EXPECT_TRUE(given.Paths().empty());
        } else {
            EXPECT_EQ(given.Count("/tessara/"), 1);  // the session log
        }
    }
}

// A cipher key the cipher refuses stops the start with one message before anything stored is
// touched.
TEST(StartupServicesTest, ACipherKeyTheCipherRefusesStopsTheStartAndKeepsTheStoredTables) {
    TempFolder dataFolder;
    const auto& data = dataFolder.path;
    auto o = HeadlessGame(data);
    o.offline = true;
    o.frames = 120;
    ASSERT_EQ(Game::Run(o), 0);
    const auto before = Utilities::ReadWholeFile(data / "prefs.sqlite");
    ASSERT_TRUE(before.has_value());

    WriteUserSettings(data, R"({"spec_cipher_key":"0123456789"})");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Game::Run(o), 2);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("spec_cipher_key"), std::string::npos) << err;
    EXPECT_EQ(err.find("0123456789"), std::string::npos) << err;  // the value is never shown
    EXPECT_EQ(Utilities::ReadWholeFile(data / "prefs.sqlite"), before);
}

// The program run of the test below, in a process of its own: the test binary starts itself again
// with this test selected, so that the run begins from a clean process (a bare fork of a process
// with threads may hang on a lock another thread held).
TEST(StartupServicesChild, DISABLED_RunAgainstTheServer) {
    const char* server = std::getenv("TESSARA_CHILD_SERVER");
    const char* data = std::getenv("TESSARA_CHILD_DATA");
    if (!server || !data) GTEST_SKIP();
    std::freopen("/dev/null", "w", stdout);
    auto o = HeadlessGame(data);
    o.autoplay = 10;
    o.server = server;
    const int code = Game::Run(o);
    // The peak of this process alone, from the kernel's own line: a spawned child's resource usage
    // can start from its parent's high-water mark.
    std::ifstream status("/proc/self/status");
    std::ofstream peak(std::string(data) + "/peak-kib");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) peak << std::stol(line.substr(6));
    peak.close();
    std::_Exit(code);
}

// A server that streams an endless answer to the version request costs the program no more than
// the answer limit; the transport lives on and the level requests still go out.
TEST(StartupServicesTest, AnEndlessAnswerKeepsTheProgramSmallAndTheLevelRequestsGoing) {
    RecordingServer server(true);
    TempFolder dataFolder;
    const auto& data = dataFolder.path;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "--gtest_filter=StartupServicesChild.DISABLED_RunAgainstTheServer",
                                     "--gtest_also_run_disabled_tests"};
    std::vector<std::string> env = {"TESSARA_CHILD_SERVER=" + server.Base(),
                                    "TESSARA_CHILD_DATA=" + data.string()};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> out;
        for (auto& t : texts) out.push_back(t.data());
        out.push_back(nullptr);
        return out;
    };
    auto argv = pointers(args);
    auto envp = pointers(env);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    long peakKib = 0;
    std::ifstream(data / "peak-kib") >> peakKib;
    EXPECT_GT(peakKib, 0);
#ifndef __SANITIZE_ADDRESS__
    // The address sanitizer's own bookkeeping takes more than that; elsewhere the figure holds.
    EXPECT_LT(peakKib, 100L * 1024) << "peak resident kilobytes";
#endif
    EXPECT_EQ(server.Count("/tessara/spec/get_spec_data_version"), 1);
    EXPECT_GE(server.Count("/tessara/game/game_start"), 1);
}

}  // namespace
