/*
 * Checks that a country code is taken only from a successful, well-formed and reasonably small
 * answer, and that anything else leaves the country unknown. Each case starts its own loopback
 * server and a new client, because a client sends one request in its lifetime. Start launches the
 * lookup, Poll is called until it reports the end, and CountryCode is read after that.
 */
#include "platform/Geolocation.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "ServerThread.h"

namespace {

// A geolocation service on 127.0.0.1 answering one status and body, counting its requests.
class GeoServer {
public:
    GeoServer(int status, std::string body) {
        server.Get(".*", [this, status, body](const httplib::Request& req, httplib::Response& res) {
            // The handler runs on the listener's thread, so the recorded fields are written under
            // the lock.
            std::lock_guard<std::mutex> lock(mutex);
            ++requests;
            path = req.path;
            // Both query values are joined into one string, so a single comparison covers them.
            query = req.get_param_value("fields") + "&" + req.get_param_value("key");
            res.status = status;
            res.set_content(body, "application/json");
        });
        listener.Listen(server);
    }
    [[nodiscard]] std::string Url() const { return listener.Origin() + "/"; }

    httplib::Server server;
    std::mutex mutex;
    int requests = 0;
    std::string path;
    std::string query;
    // Declared last so that it is destroyed before the server and the fields its handler writes
    // to.
    ServerThread listener;
};

// Polls for up to about 4 seconds (2000 times 2 ms) and then reads the code either way, so a
// lookup that never ends looks like an unknown country.
std::optional<std::string> LookUp(platform::Geolocation& geo) {
    for (int i = 0; i < 2000 && !geo.Poll(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return geo.CountryCode();
}

TEST(Geolocation, AnswersAndTheirCodes) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::optional<std::string> code;
    };
    // The "refused" case carries a valid code in its body, so the status alone must be enough to
    // reject it. The "too large" case is also valid JSON with a valid code, and only its padding
    // of 65536 characters rules it out.
    const std::vector<Case> cases = {
        {"a code", 200, R"({"countryCode":"KR","status":"success"})", "KR"},
        {"not JSON", 200, "<html>", std::nullopt},
        {"cut short", 200, R"({"countryCode":"K)", std::nullopt},
        {"a number", 200, R"({"countryCode":82})", std::nullopt},
        {"empty", 200, R"({"status":"fail","countryCode":""})", std::nullopt},
        {"not a code", 200, R"({"countryCode":"kr; DROP"})", std::nullopt},
        {"an array", 200, R"(["KR"])", std::nullopt},
        {"refused", 403, R"({"countryCode":"KR"})", std::nullopt},
        {"too large", 200, R"({"countryCode":"KR","pad":")" + std::string(64 * 1024, 'x') + "\"}", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GeoServer server(c.status, c.body);
        platform::Geolocation geo;
        ASSERT_TRUE(geo.Start({server.Url(), "the-key", 5.0}));
        EXPECT_EQ(LookUp(geo), c.code);
        EXPECT_EQ(server.path, "/json/");
        EXPECT_EQ(server.query, "49155&the-key");
        // One request per client, whatever the answer: no second try.
        EXPECT_FALSE(geo.Start({server.Url(), "the-key", 5.0}));
        // The extra polls give a wrongly repeated request the chance to go out before the count is
        // read.
        for (int i = 0; i < 20; ++i) (void)geo.Poll();
        EXPECT_EQ(server.requests, 1);
    }
}

TEST(Geolocation, NoEndpointOrNoServiceLeavesTheCountryUnknown) {
    platform::Geolocation none;
    EXPECT_FALSE(none.Start({"", "k", 1.0}));
    // A client that could not start reports itself finished at once, so a caller waiting on Poll
    // does not wait forever.
    EXPECT_TRUE(none.Poll());
    EXPECT_EQ(none.CountryCode(), std::nullopt);

    int port = 0;
    {
        httplib::Server probe;  // a port that was free a moment ago and now has nobody behind it
        port = probe.bind_to_any_port("127.0.0.1");
    }
    platform::Geolocation gone;
    // Start succeeds although nobody listens: the failed connection shows only later, through Poll
    // and an empty code.
    ASSERT_TRUE(gone.Start({"http://127.0.0.1:" + std::to_string(port), "k", 2.0}));
    EXPECT_EQ(LookUp(gone), std::nullopt);
}

}  // namespace
