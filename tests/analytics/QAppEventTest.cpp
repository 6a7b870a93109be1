#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "AnalyticsWorld.h"
#include "HeadlessApp.h"
#include "analytics/QAppEvent.h"
#include "engine/App.h"
#include "progression/SessionWorld.h"

using namespace analyticstest;
using Quillmor::Analytics::AdType;
using Quillmor::Analytics::QAppEvent;

namespace {

class QAppEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<ScopedSettings>(SettingList{{"analytics_host", HostOf(server) + "/"}});
        QAppEvent::Reset();
        app = HeadlessApp(tmp.path, std::nullopt);
        runner = std::make_unique<engine::HeadlessRunner>(*app);
    }
    void TearDown() override {
        runner.reset();
        app.reset();
        settings.reset();
        QAppEvent::Reset();
    }
    std::vector<Seen> Posts() { return RequestsTo(server, "/index.php"); }
    bool WaitForPosts(std::size_t n) {
        return PumpUntil(*runner, [&] { return Posts().size() >= n; });
    }

    LoopbackServer server;
    TempFolder tmp;
    std::unique_ptr<ScopedSettings> settings;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
};

}  // namespace

// Every request record goes out as one JSON object: base members first, absent texts as "",
// nested records as objects, one POST to the host's "/index.php" per report.
TEST_F(QAppEventTest, EachRequestRecordGoesOutInItsWireForm) {
    const std::string base = std::string(R"({"token":")") + TOKEN + R"(","device_id":")" + DEVICE +
                             R"(","custom_user_id":"user-7","event_name":)";
    struct Case {
        const char* what;
        std::function<void()> report;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"engagement", [] { QAppEvent::Initialize(TOKEN, "user-7"); },
         base + R"("user_engagement","event_params":""})"},
        {"progress", [] { QAppEvent::ReportProgress(4); }, base + R"("progress","event_params":{"step":4}})"},
        {"advert", [] { QAppEvent::ReportAdImpression(AdType::interstitial); },
         base + R"("ad_impression","event_params":{"type":"interstitial"}})"},
        {"purchase", [] { QAppEvent::ReportInAppPurchase("GPA.1", "coins_500", "EUR", "", "rcpt"); },
         base + R"("inapp_purchase","event_params":{"order_id":"GPA.1","product_id":"coins_500",)"
                R"("currency_code":"EUR","currency_price":"","receipt":"rcpt"}})"},
        {"action", [] { QAppEvent::LogAction("open_shop", "home"); }, base + R"("open_shop","event_params":"home"})"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i].report();
        ASSERT_TRUE(WaitForPosts(i + 1)) << cases[i].what;
        const Seen last = Posts().back();
        EXPECT_EQ(last.method, "POST") << cases[i].what;
        EXPECT_EQ(last.contentType, "application/json") << cases[i].what;
        EXPECT_EQ(last.body, cases[i].body) << cases[i].what;
    }
    EXPECT_EQ(QAppEvent::ReportedSteps(), (std::vector<int>{4}));
}

// Reports before Initialize, and every report but Initialize without a token, send nothing;
// a second Initialize keeps the one client and sends a second engagement.
TEST_F(QAppEventTest, ReportsWaitForAClientWithAToken) {
    QAppEvent::ReportProgress(3);
    QAppEvent::LogAction("early", "");
    EXPECT_FALSE(QAppEvent::CheckUsable());
    EXPECT_EQ(QAppEvent::Instance(), nullptr);

    QAppEvent::Initialize("", "");
    QAppEvent::ReportProgress(5);
    EXPECT_FALSE(QAppEvent::CheckUsable());
    QAppEvent::Initialize(TOKEN, "");
    QAppEvent* first = QAppEvent::Instance();
    QAppEvent::Initialize(TOKEN, "");
    EXPECT_EQ(QAppEvent::Instance(), first);
    QAppEvent::ReportProgress(6);
    ASSERT_TRUE(WaitForPosts(4));
    PumpFor(*runner, 0.2);

    std::vector<std::string> names;
    for (const auto& p : Posts()) {
        auto j = nlohmann::json::parse(p.body);
        names.push_back(j["event_name"].get<std::string>() +
                        (j["event_params"].is_object() ? std::to_string(j["event_params"]["step"].get<int>()) : ""));
    }
    // Several posts may be in flight at once, so they may arrive in any order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"progress6", "user_engagement", "user_engagement", "user_engagement"}));
    EXPECT_EQ(QAppEvent::EngagementCount(), 3);
    int holders = 0;
    for (std::size_t i = 0; i < app->GetWorld().RootCount(); ++i)
        holders += app->GetWorld().Root(i).Name() == "QAppEvent";
    EXPECT_EQ(holders, 1);
}

// Offline, a post answers at once that the network is unreachable and nothing is sent; a host
// that refuses the connection or answers with an error status ends in a failed callback, with
// the status as its text, and the game never waits for it.
TEST_F(QAppEventTest, FailuresAreReportedToTheCallbackAndDropped) {
    QAppEvent::Initialize(TOKEN, "");
    ASSERT_TRUE(WaitForPosts(1));
    QAppEvent* client = QAppEvent::Instance();
    ASSERT_TRUE(PumpUntil(*runner, [&] { return client->InFlightCount() == 0; }));

    settings->Set("offline", "1");
    std::vector<std::pair<bool, std::string>> results;
    auto record = [&](bool ok, const std::string& text) { results.emplace_back(ok, text); };
    client->Post(QAppEvent::baseURL(), "{}", record);
    QAppEvent::ReportProgress(2);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], std::make_pair(false, std::string(QAppEvent::NOT_REACHABLE)));
    EXPECT_EQ(client->InFlightCount(), 0u);

    settings->Set("offline", "0");
    server.SetAnswer("/index.php", Answer{R"({"error":"bad_token"})", 403});
    client->Post(QAppEvent::baseURL(), "{}", record);
    client->Post("http://127.0.0.1:1/index.php", "{}", record);
    ASSERT_TRUE(PumpUntil(*runner, [&] { return results.size() == 3; }));
    std::sort(results.begin() + 1, results.end());
    EXPECT_EQ(results[1], std::make_pair(false, std::string("0")));
    EXPECT_EQ(results[2], std::make_pair(false, std::string("403")));
    EXPECT_EQ(Posts().size(), 2u);  // the engagement and the refused post
}

// The funnel: steps 3..7 for the first five completions of the run, none for the sixth, 8..11 for
// the 7th..10th, 12 for the 20th, nothing for any other count.
TEST(QAppEventSteps, CompletionCountsMapToTheirSteps) {
    for (int count = 0; count <= 25; ++count) {
        std::optional<int> expected;
        if (count >= 1 && count <= 5) expected = count + 2;
        if (count >= 7 && count <= 10) expected = count + 1;
        if (count == 20) expected = 12;
        EXPECT_EQ(QAppEvent::ProgressStepForCompletion(count), expected) << count;
    }
}
