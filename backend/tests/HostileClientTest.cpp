// The server against clients that mean it harm, over loopback: documents nested to exhaust the
// stack, bodies over the limit however they are framed, clients that send slowly or not at all,
// floods of anonymous writes and password guesses from one address, and a full disk.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "ServerFixture.h"

namespace backendtest {
namespace {

// A bare TCP connection, for requests no well-behaved client sends. Reads give up after 5 s, far
// beyond any answer the server owes and far below the library's own 10 s timeouts.
class RawConnection {
public:
    explicit RawConnection(int port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        timeval tv{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~RawConnection() { ::close(fd); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    void Send(std::string_view bytes) {
        while (!bytes.empty()) {
            auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    // The status of the next answer (its head and its Content-Length body read), or 0 when none came.
    // Bytes read past it are kept for the next answer.
    int AnswerStatus() {
        std::size_t headEnd = std::string::npos;
        while ((headEnd = got.find("\r\n\r\n")) == std::string::npos)
            if (!ReadMore(got)) return 0;
        auto length = got.find("Content-Length: ");
        std::size_t body = length < headEnd ? std::stoul(got.substr(length + 16)) : 0;
        while (got.size() < headEnd + 4 + body)
            if (!ReadMore(got)) return 0;
        int status = got.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(got.substr(9, 3)) : 0;
        got.erase(0, headEnd + 4 + body);
        return status;
    }
    // True when the server ends the connection (rather than the wait running out).
    bool EndedByServer() {
        char c;
        auto n = ::recv(fd, &c, 1, 0);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }

    // Sends one byte; false once the server has ended the connection (its close seen, or the
    // byte refused).
    bool SendByteWhileOpen(char c) {
        char got;
        auto n = ::recv(fd, &got, 1, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        return ::send(fd, &c, 1, MSG_NOSIGNAL) == 1;
    }

    bool connected = false;

private:
    bool ReadMore(std::string& got) {
        char buf[4096];
        auto n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        got.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    int fd = -1;
    std::string got;  // read, not yet taken as an answer
};

std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

std::string LogRecord(const std::string& device, std::size_t padding = 0) {
    return Json{{"COMMON", {{"deviceId", device}, {"byEvent", "first"}}},
                {"DATA", {{"pad", std::string(padding, 'p')}}}}
        .dump();
}

std::string AnalyticsEvent(const std::string& device, const Json& params) {
    return Json{{"device_id", device}, {"event_name", "user_engagement"}, {"event_params", params}}.dump();
}

// Requests as if passed on by a proxy at 127.0.0.1 for the client address given.
Reply PostFrom(ServerFixture& fx, const std::string& address, const std::string& path,
               const std::string& body, const char* type) {
    auto c = fx.Client();
    return Parse(c.Post(path, {{"X-Forwarded-For", "203.0.113.250, " + address}}, body, type));
}

const char* FORM = "application/x-www-form-urlencoded";
const char* JSON = "application/json";

TEST(HostileClientTest, DeepNestingIsRefusedAndTheServerGoesOn) {
    ServerFixture fx;
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    // About 95 KB: under the body limit, and deep enough to overflow the stack of a recursive copy.
    const std::string deep = Nested(47'800);
    struct Case {
        const char* path;
        std::string body;
        const char* type;
        const char* countKind;
    };
    const Case cases[] = {
        {"/index.php", R"({"device_id":"d","event_name":"e","event_params":)" + deep + "}", JSON,
         "analytics_event"},
        {"/tessara/load_game", R"({"gid":0,"x":)" + deep + "}", JSON, "level"},
        {"/tessara/", UrlEncoded({{"reqData", R"({"COMMON":{"deviceId":"d"},"DATA":)" + Nested(65) + "}"}}),
         FORM, "session_event"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto before = fx.store->Count(c.countKind);
        auto r = Parse(fx.Client().Post(c.path, c.body, c.type));
        EXPECT_EQ(r.status, 400) << r.raw;
        EXPECT_EQ(r.body["data"]["error"], "too_deep");
        EXPECT_EQ(fx.store->Count(c.countKind), before);
    }
    // 64 levels is still a document.
    auto atLimit = PostJson(fx, "/index.php", AnalyticsEvent("d", Json::parse(Nested(63))));
    EXPECT_EQ(atLimit.status, 200) << atLimit.raw;
    auto health = fx.Client().Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST(HostileClientTest, BodiesOverTheLimitAre413HoweverTheyAreFramed) {
    auto settings = ServerFixture::Defaults();
    settings.bodyLimit = 4096;
    ServerFixture fx(settings);
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    auto chunked = [](const std::string& body) {
        std::string out =
            "POST /index.php HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
            "Transfer-Encoding: chunked\r\n\r\n";
        for (std::size_t at = 0; at < body.size(); at += 1000) {
            auto part = body.substr(at, 1000);
            char size[16];
            std::snprintf(size, sizeof size, "%zx", part.size());
            out += std::string(size) + "\r\n" + part + "\r\n";
        }
        return out + "0\r\n\r\n";
    };
    {
        RawConnection small(fx.port);
        small.Send(chunked(AnalyticsEvent("chunked", "small")));
        EXPECT_EQ(small.AnswerStatus(), 200);
    }
    EXPECT_EQ(fx.store->Count("analytics_event"), 1);
    {
        RawConnection large(fx.port);
        large.Send(chunked(AnalyticsEvent("chunked", std::string(6000, 'x'))));
        EXPECT_EQ(large.AnswerStatus(), 413);
    }
    EXPECT_EQ(fx.store->Count("analytics_event"), 1);
    {
        // Refused at once, without waiting for a body that is never sent.
        RawConnection huge(fx.port);
        huge.Send(
            "POST /index.php HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
            "Content-Length: 100000000000\r\n\r\n{");
        EXPECT_EQ(huge.AnswerStatus(), 413);
        EXPECT_TRUE(huge.EndedByServer());
    }
}

TEST(HostileClientTest, ARequestThatTricklesInIsCutAtItsDeadline) {
    auto settings = ServerFixture::Defaults();
    settings.threads = 2;
    settings.requestDeadlineMs = 300;
    ServerFixture fx(settings);
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    // Each holds a request thread with a head that never ends; every byte would restart a per-read
    // timeout, so only a deadline for the whole request frees the threads.
    RawConnection slow1(fx.port), slow2(fx.port);
    slow1.Send("POST /tessara/resume HTTP/1.1\r\nHost: x\r\n");
    slow2.Send("POST /tessara/resume HTTP/1.1\r\nHost: x\r\n");
    auto c = fx.Client();
    c.set_read_timeout(5);
    auto health = c.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_TRUE(slow1.EndedByServer());
    EXPECT_TRUE(slow2.EndedByServer());
}

TEST(HostileClientTest, AHeadDribbledAByteAtATimeIsCutAtTheRequestDeadline) {
    auto settings = ServerFixture::Defaults();
    settings.threads = 2;
    settings.requestDeadlineMs = 1000;
    ServerFixture fx(settings);
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    // A byte every 10 ms never lets the library's per-read timeout (10 s) run out: only the
    // whole-request deadline ends this head, which never ends by itself.
    RawConnection slow(fx.port);
    ASSERT_TRUE(slow.connected);
    const std::string head = "POST /tessara/resume HTTP/1.1\r\nHost: x\r\nX-Pad: ";
    std::atomic<bool> started{false}, cut{false};
    std::thread dribble([&] {
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        for (std::size_t i = 0; std::chrono::steady_clock::now() < giveUp; ++i) {
            if (!slow.SendByteWhileOpen(i < head.size() ? head[i] : 'x')) {
                cut = true;
                return;
            }
            if (i == 8) started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    while (!started && !cut) std::this_thread::yield();
    // Meanwhile the server answers another connection.
    auto c = fx.Client();
    c.set_read_timeout(5);
    auto health = c.Get("/healthz");
    dribble.join();
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_TRUE(cut) << "the dribbling connection was still open after 8 s";
}

TEST(HostileClientTest, RequestsSentTogetherOnOneConnectionAreAllAnswered) {
    ServerFixture fx;
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    // The second request arrives in the same read as the first: it must not be lost with it.
    RawConnection c(fx.port);
    ASSERT_TRUE(c.connected);
    const std::string health = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
    c.Send(health + health + "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.AnswerStatus(), 200) << "answer " << i;
    EXPECT_TRUE(c.EndedByServer());
}

TEST(HostileClientTest, AnonymousWritesAreLimitedPerAddressWithRetryAfter) {
    auto settings = ServerFixture::Defaults();
    settings.writeBurst = 2;
    settings.writesPerMinute = 1;
    settings.trustedProxy = "127.0.0.1";
    ServerFixture fx(settings);
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    struct Case {
        const char* path;
        std::function<std::string(const std::string& device)> body;
        const char* type;
        const char* countKind;
    };
    const Case cases[] = {
        {"/tessara/",
         [](const std::string& d) {
             return UrlEncoded({{"reqData", LogRecord(d)}});
         },
         FORM, "session_event"},
        {"/tessara/payment",
         [](const std::string& d) {
             return UrlEncoded({{"reqData", LogRecord(d)}});
         },
         FORM, "session_event"},
        {"/index.php", [](const std::string& d) { return AnalyticsEvent(d, "x"); }, JSON, "analytics_event"},
    };
    int address = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto from = "198.51.100." + std::to_string(++address);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(PostFrom(fx, from, c.path, c.body("dev-" + std::to_string(i)), c.type).status, 200);
        auto before = fx.store->Count(c.countKind);
        auto c2 = fx.Client();
        auto refused = c2.Post(c.path, {{"X-Forwarded-For", from}}, c.body("dev-fresh"), c.type);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 429);
        EXPECT_GE(std::stoi("0" + refused->get_header_value("Retry-After")), 1);
        EXPECT_EQ(fx.store->Count(c.countKind), before);
        // Another client address has an allowance of its own.
        EXPECT_EQ(PostFrom(fx, from + "0", c.path, c.body("dev-0"), c.type).status, 200);
    }

    // A verified purchase is always recorded; only its repeats count against the address.
    auto receipt =
        backend::TestStoreReceiptVerifier::Issue(RECEIPT_KEY, {"T-R", "qz_coin_01", 1'766'000'000, 0});
    // The receipt makes the form too long for URL encoding, as in the game.
    auto c = fx.Client();
    httplib::MultipartFormDataItems items;
    for (const auto& [k, v] : WireFields("payer", {{"product_id", "qz_coin_01"}, {"receipt", receipt}}))
        items.push_back({k, v, "", ""});
    httplib::Headers from = {{"X-Forwarded-For", "198.51.100.99"}};
    EXPECT_EQ(c.Post("/tessara/shop/set_user_payment", from, items)->status, 200);
    EXPECT_EQ(c.Post("/tessara/shop/set_user_payment", from, items)->status, 200);  // a replay, kept
    EXPECT_EQ(c.Post("/tessara/shop/set_user_payment", from, items)->status, 429);  // a replay, not kept
    EXPECT_EQ(fx.store->Count("payment"), 1);
    EXPECT_EQ(fx.store->Count("payment_replay"), 1);
}

TEST(HostileClientTest, StoredRecordsAreCapped) {
    auto settings = ServerFixture::Defaults();
    settings.storedRecordMax = 1024;
    ServerFixture fx(settings);
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    EXPECT_EQ(PostForm(fx, "/tessara/", {{"reqData", LogRecord("d", 900)}}).status, 200);
    auto log = PostForm(fx, "/tessara/", {{"reqData", LogRecord("d", 1100)}});
    EXPECT_EQ(log.status, 413);
    EXPECT_EQ(log.body["data"]["error"], "too_large");
    EXPECT_EQ(PostJson(fx, "/index.php", AnalyticsEvent("d", std::string(1100, 'x'))).status, 413);
    EXPECT_EQ(fx.store->Count("session_event"), 1);
    EXPECT_EQ(fx.store->Count("analytics_event"), 0);
}

TEST(HostileClientTest, BelowTheDiskReserveOnlyPaymentsAndUploadsAreWritten) {
    auto settings = ServerFixture::Defaults();
    settings.diskReserveBytes = std::uint64_t{1} << 62;  // more than any disk has free
    ServerFixture fx(settings);
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    if (OnPostgres()) GTEST_SKIP() << "the database server keeps its own disk";
    auto report = PostForm(fx, "/tessara/game/game_end", WireFields("d", {{"gid", "1"}}));
    EXPECT_EQ(report.status, 503);
    EXPECT_EQ(report.body["data"]["error"], "disk_low");
    EXPECT_EQ(PostForm(fx, "/tessara/", {{"reqData", LogRecord("d")}}).status, 503);
    EXPECT_EQ(PostJson(fx, "/index.php", AnalyticsEvent("d", "x")).status, 503);
    EXPECT_EQ(fx.store->Count("level_event") + fx.store->Count("session_event") +
                  fx.store->Count("analytics_event"),
              0);

    auto upload = PostJson(fx, "/tessara/save_game",
                           Json{{"device_id", "editor"},
                                {"password", "zu_ro_mv_lint?"},
                                {"type", "insert"},
                                {"gid", 9001},
                                {"pid", 1},
                                {"lid", 1},
                                {"map_data", "1,1,1"}}
                               .dump());
    EXPECT_EQ(upload.status, 200) << upload.raw;
    auto c = fx.Client();
    httplib::MultipartFormDataItems items;
    auto receipt =
        backend::TestStoreReceiptVerifier::Issue(RECEIPT_KEY, {"T-D", "qz_coin_01", 1'766'000'000, 0});
    for (const auto& [k, v] : WireFields("payer", {{"product_id", "qz_coin_01"}, {"receipt", receipt}}))
        items.push_back({k, v, "", ""});
    EXPECT_EQ(c.Post("/tessara/shop/set_user_payment", items)->status, 200);
    EXPECT_EQ(fx.store->Count("payment"), 1);
}

TEST(HostileClientTest, FailedSecretsFromOneAddressBackOff) {
    auto settings = ServerFixture::Defaults();
    settings.authFreeFailures = 2;
    settings.authFirstWaitSeconds = 600;
    settings.trustedProxy = "127.0.0.1";
    settings.analyticsToken = "analytics-token";
    ServerFixture fx(settings);
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    auto upload = [&](const std::string& device, const std::string& password, const char* from) {
        return PostFrom(fx, from, "/tessara/save_game",
                        Json{{"device_id", device},
                             {"password", password},
                             {"type", "insert"},
                             {"gid", 9100},
                             {"pid", 1},
                             {"lid", 1},
                             {"map_data", "1,1,1"}}
                            .dump(),
                        JSON);
    };
    // Rotating device ids changes nothing: the address is what is counted.
    EXPECT_EQ(upload("guess-1", "wrong-1", "198.51.100.20").status, 403);
    EXPECT_EQ(upload("guess-2", "wrong-2", "198.51.100.20").status, 403);
    EXPECT_EQ(upload("guess-3", "wrong-3", "198.51.100.20").status, 403);
    auto waiting = upload("guess-4", "zu_ro_mv_lint?", "198.51.100.20");
    EXPECT_EQ(waiting.status, 429);
    EXPECT_EQ(waiting.body["data"]["error"], "too_many");
    EXPECT_TRUE(fx.store->Levels(9100).empty());
    // The same back-off covers every secret the address tries.
    auto token =
        PostFrom(fx, "198.51.100.20", "/index.php",
                 Json{{"token", "analytics-token"}, {"device_id", "d"}, {"event_name", "e"}}.dump(), JSON);
    EXPECT_EQ(token.status, 429);
    // Someone else is not held up.
    EXPECT_EQ(upload("editor", "zu_ro_mv_lint?", "198.51.100.21").status, 200);
}

}  // namespace
}  // namespace backendtest
