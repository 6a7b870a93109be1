// The desktop game services on their own against a loopback server that answers whatever a test
// sets: name rules, sign-in and its secret, and answers that are broken, refused or oversized.

#include "platform/GameServicesDesktop.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "HeadlessApp.h"
#include "ServerThread.h"
#include "TempFolder.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "engine/Prefs.h"
#include "engine/World.h"

using platform::GameServicesDesktop;

namespace {

// Answers POST requests from a table of status and body by path, and counts them. The handler runs
// on the listener's thread while the test changes the table, so both sides take the mutex. A test
// can therefore change an answer between two requests without restarting the server.
class Server {
public:
    Server() {
        server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            // Counting comes before the lookup, so a request to a path without an answer is
            // counted too, although it gets a 404.
            ++calls[req.path];
            // A request without a secret leaves the previous one in place, so LastSecret is the
            // last secret sent, not necessarily that of the last request.
            if (req.has_param("secret")) lastSecret = req.get_param_value("secret");
            auto it = answers.find(req.path);
            if (it == answers.end()) {
                res.status = 404;
                return;
            }
            res.status = it->second.first;
            res.set_content(it->second.second, "application/json");
        });
        listener.Listen(server);
    }
    void Set(const std::string& path, int status, std::string body) {
        std::lock_guard<std::mutex> lock(mutex);
        // Tests name just the last part of the path: Set("top", ...) answers
        // /tessara/leaderboard/top.
        answers["/tessara/leaderboard/" + path] = {status, std::move(body)};
    }
    int Calls(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex);
        return calls["/tessara/leaderboard/" + path];
    }
    std::string LastSecret() {
        std::lock_guard<std::mutex> lock(mutex);
        return lastSecret;
    }
    [[nodiscard]] std::string Base() const { return listener.Origin() + "/tessara/"; }

private:
    httplib::Server server;
    std::mutex mutex;
    std::map<std::string, std::pair<int, std::string>> answers;
    std::map<std::string, int> calls;
    std::string lastSecret;
    // Declared last and so destroyed first, while the server, the mutex and the maps its handler
    // uses still exist.
    ServerThread listener;
};

// The data is inserted as raw JSON without quoting, so callers pass a complete JSON value.
// Envelope("{}", 2) gives network_result 2 and an empty object as data.
std::string Envelope(const std::string& data, int result = 0) {
    return R"({"crypt_fail":0,"network_result":)" + std::to_string(result) + R"(,"order":0,"data":)" + data + "}";
}

// Runs the services component inside a headless app against the loopback server. The component
// belongs to the app's world, so layer is a borrowed pointer that is valid only until TearDown
// resets the app.
class GameServicesDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = HeadlessApp(dir.path, 3);
        layer = &app->GetWorld().CreateRoot("GameServices").AddComponent<GameServicesDesktop>();
        Configure(server.Base());
    }
    void TearDown() override { app.reset(); }
    // May be called again on the same component, as the test without a server does with an empty
    // base. Activate follows each time, after the new settings are in place.
    void Configure(const std::string& base) {
        GameServicesDesktop::Config c;
        c.serverBase = base;
        c.deviceId = [] { return std::string("device-1"); };
        c.prefs = &app->GetPrefs();
        // Two stores are passed because the secret goes to the obscured one, while the name and
        // best scores go to the plain one.
        c.secretPrefs = &app->GetObscuredPrefs();
        c.random = &app->GetRandom();
        c.timeoutSeconds = 5.0;
        layer->Configure(c);
        layer->Activate();
    }
    // Drives the component by hand, since no app loop runs here: the answers to server requests
    // are delivered while Update is being called. It gives up after 1000 rounds of at least 2 ms,
    // about 2 seconds, and returns whether the condition was met, so a lost answer fails a test
    // instead of hanging it.
    template <class F>
    bool Pump(F done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            layer->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        layer->Update();
        return done();
    }
    // Signs in and answers the result.
    std::optional<bool> SignIn() {
        // The result stays empty if no answer arrives in time. Comparing it with true or false
        // then fails in both cases, so a missing callback cannot pass for a refusal.
        std::optional<bool> result;
        layer->Authenticate([&](bool ok) { result = ok; });
        Pump([&] { return result.has_value(); });
        return result;
    }
    platform::LeaderboardPage Fetch(const std::string& period = "all") {
        std::optional<platform::LeaderboardPage> page;
        layer->FetchLeaderboard("main", period, [&](const platform::LeaderboardPage& p) { page = p; });
        Pump([&] { return page.has_value(); });
        // If the callback never came, a default page is returned.
        return page.value_or(platform::LeaderboardPage{});
    }

    Server server;
    TempFolder dir;
    std::unique_ptr<engine::App> app;
    GameServicesDesktop* layer = nullptr;
};

// The samples mark the limits: "Ada" with 3 characters passes and "ab" fails, 20 characters pass
// and 21 fail. The last bad name has 3 letters in 5 bytes, so it is refused for its non-ASCII
// letters and not for its length.
TEST(GameServicesDesktopNames, RulesAndGeneratedNames) {
    for (const char* good : {"Ada", "Brave Otter 42", "x_y-z.w", "12345678901234567890"})
        EXPECT_FALSE(GameServicesDesktop::NameProblem(good)) << good;
    for (const char* bad : {"", "ab", "123456789012345678901", "two  spaces", " lead", "trail ", "semi;colon",
                            "new\nline", "\xc3\xa9t\xc3\xa9"})
        EXPECT_TRUE(GameServicesDesktop::NameProblem(bad)) << bad;
    // Generated names must obey the same rules as typed ones. Fixed seeds make a failure
    // repeatable, and the message prints the offending name.
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        engine::Random random(seed);
        const std::string name = GameServicesDesktop::FriendlyName(random);
        EXPECT_FALSE(GameServicesDesktop::NameProblem(name)) << name;
    }
}

TEST_F(GameServicesDesktopTest, FirstSignInKeepsTheIssuedSecretAndShowsItLater) {
    server.Set("sign_in", 200, Envelope(R"({"name":"x","secret":"s3cr3t","registered":true})"));
    ASSERT_EQ(SignIn(), true);
    EXPECT_TRUE(layer->IsSignedIn());
    EXPECT_FALSE(layer->DisplayName().empty());  // the generated name
    // The secret is not kept in the plain preferences.
    EXPECT_EQ(app->GetPrefs().GetString(GameServicesDesktop::PREF_SECRET, ""), "");
    EXPECT_EQ(app->GetObscuredPrefs().GetString(GameServicesDesktop::PREF_SECRET, ""), "s3cr3t");

    // A second sign-in asked for while one is on its way shares its answer: one request.
    std::vector<bool> answers;
    // Both calls are made before any Update, so the second finds the first still under way.
    layer->Authenticate([&](bool ok) { answers.push_back(ok); });
    layer->Authenticate([&](bool ok) { answers.push_back(ok); });
    ASSERT_TRUE(Pump([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
    // One request from the first SignIn and one shared by the two calls above. Without the sharing
    // it would be 3.
    EXPECT_EQ(server.Calls("sign_in"), 2);

    server.Set("submit", 200, Envelope(R"({"score":7,"rank":1})"));
    std::optional<bool> sent;
    layer->ReportScore(7, "main", [&](bool ok) { sent = ok; });
    ASSERT_TRUE(Pump([&] { return sent.has_value(); }));
    EXPECT_TRUE(*sent);
    EXPECT_EQ(server.LastSecret(), "s3cr3t");
    // A lower score later does not lower the kept best.
    sent.reset();
    layer->ReportScore(3, "main", [&](bool ok) { sent = ok; });
    ASSERT_TRUE(Pump([&] { return sent.has_value(); }));
    EXPECT_EQ(layer->OwnBest("main"), 7);
}

// Only the explicit refusal leaves the player signed out; broken answers and server errors still
// count as signed in, so play goes on without the service. The cases share one component and the
// refusal comes first, so the next case also shows that a refusal does not block a later sign-in.
TEST_F(GameServicesDesktopTest, SignInOutcomes) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool signedIn;
    };
    const std::vector<Case> cases = {
        {"refused: another device holds the id", 403,
         Envelope(R"({"error":"bad_secret","message":"the device secret is wrong"})", 2), false},
        {"not JSON", 200, "{{{", true},
        {"an array", 200, "[1,2]", true},
        {"server failing", 500, Envelope(R"({"error":"server_error","message":"x"})", 7), true},
        {"data of the wrong kind", 200, R"({"network_result":0,"data":"yes"})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Set("sign_in", c.status, c.body);
        EXPECT_EQ(SignIn(), c.signedIn);
        EXPECT_EQ(layer->IsSignedIn(), c.signedIn);
        // None of these answers issues a secret, so nothing may be stored, even when the sign-in
        // counts as successful.
        EXPECT_EQ(app->GetObscuredPrefs().GetString(GameServicesDesktop::PREF_SECRET, ""), "");
    }
}

TEST_F(GameServicesDesktopTest, BrokenOrHugeBoardAnswersNeverGrowTheView) {
    // The best score and the name are stored before any fetch, because the offline pages below are
    // filled from them.
    app->GetPrefs().SetInt(std::string(GameServicesDesktop::PREF_BEST_PREFIX) + "main", 12);
    app->GetPrefs().SetString(GameServicesDesktop::PREF_NAME, "Tess");
    std::string many = R"({"entries":[)";
    for (int i = 1; i <= 500; ++i) many += std::string(i > 1 ? "," : "") + R"({"rank":)" + std::to_string(i) + R"(,"name":"P","score":1})";
    many += R"(],"own":null})";
    const std::string longName(10000, 'n');
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool online;
        std::size_t lines;
    };
    // In the case with mixed lines only "B" survives: the others have a text rank, a numeric name,
    // a negative rank, or are no object at all. One bad line is skipped without discarding the
    // page.
    const std::vector<Case> cases = {
        {"not JSON", 200, "<html>", false, 0},
        {"server failing", 503, "", false, 0},
        {"refused", 400, Envelope(R"({"error":"bad_field","message":"m"})", 1), false, 0},
        {"lines of the wrong kind are skipped", 200,
         Envelope(R"({"entries":[{"rank":"1","name":"A","score":1},{"rank":1,"name":"B","score":2},)"
                  R"({"rank":2,"name":3,"score":1},{"rank":-4,"name":"C","score":1},5],"own":{"rank":2}})"),
         true, 1},
        {"500 lines are cut to 50", 200, Envelope(many), true, 50},
        {"a huge name is cut", 200, Envelope(R"({"entries":[{"rank":1,"name":")" + longName + R"(","score":3}]})"),
         true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Set("top", c.status, c.body);
        auto page = Fetch();
        EXPECT_EQ(page.online, c.online);
        EXPECT_EQ(page.lines.size(), c.lines);
        // The limit is in bytes, so the name of 10000 letters has to arrive with at most 80 of
        // them.
        for (const auto& line : page.lines) EXPECT_LE(line.name.size(), 80u);
        if (!c.online) {
            // Offline the player's own best and name still show.
            ASSERT_TRUE(page.own);
            EXPECT_EQ(page.own->score, 12);
            EXPECT_EQ(page.own->name, "Tess");
        }
    }
}

// With an empty server base the score and rename callbacks are expected before the call returns,
// which is why they are checked without Pump.
TEST_F(GameServicesDesktopTest, WithoutAServerEverythingStaysOnTheDevice) {
    Configure("");
    ASSERT_EQ(SignIn(), true);
    std::optional<bool> kept;
    layer->ReportScore(21, "main", [&](bool ok) { kept = ok; });
    EXPECT_EQ(kept, true);
    auto page = Fetch();
    EXPECT_FALSE(page.online);
    ASSERT_TRUE(page.own);
    // The score comes from the best kept on the device by the report above.
    EXPECT_EQ(page.own->score, 21);
    std::optional<bool> renamed;
    layer->SetDisplayName("Tess Ara", [&](bool ok, const std::string&) { renamed = ok; });
    EXPECT_EQ(renamed, true);
    EXPECT_EQ(layer->DisplayName(), "Tess Ara");
    // The loopback server is still running, so a request that slipped through would be counted
    // here.
    EXPECT_EQ(server.Calls("sign_in") + server.Calls("submit") + server.Calls("top"), 0);
}

}  // namespace
