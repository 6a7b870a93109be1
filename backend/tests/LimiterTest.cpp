// The per-address limits on a virtual clock, and how a request's address is read.

#include <gtest/gtest.h>

#include "ClientAddress.h"
#include "RateLimiter.h"

namespace backendtest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(LimiterTest, ABucketRefillsAtItsRateAndSaysHowLongToWait) {
    backend::RateLimiter limiter(2, 6.0);  // one token every 10 s
    auto t = Clock::time_point{} + 1h;
    EXPECT_FALSE(limiter.Take("a", t));
    EXPECT_FALSE(limiter.Take("a", t));
    EXPECT_EQ(limiter.Take("a", t), 10);
    EXPECT_EQ(limiter.Take("a", t + 4s), 6);
    EXPECT_FALSE(limiter.Take("a", t + 10s));
    EXPECT_FALSE(limiter.Take("b", t));  // keys are apart
}

TEST(LimiterTest, AFullTableForgetsTheIdlestKeyNotEveryKey) {
    backend::RateLimiter limiter(1, 1.0, 3);
    auto t = Clock::time_point{} + 1h;
    for (const char* key : {"old", "mid", "new"}) EXPECT_FALSE(limiter.Take(key, t));
    for (int i = 0; i < 1000; ++i) (void)limiter.Take("flood-" + std::to_string(i), t);
    EXPECT_EQ(limiter.Keys(), 3u);
    backend::RateLimiter kept(1, 1.0, 3);
    for (const char* key : {"a", "b", "c"}) EXPECT_FALSE(kept.Take(key, t));
    EXPECT_FALSE(kept.Take("d", t));  // pushes out "a" only
    EXPECT_TRUE(kept.Take("b", t));
    EXPECT_TRUE(kept.Take("c", t));
    EXPECT_FALSE(kept.Take("a", t));  // forgotten, so it starts again
}

TEST(LimiterTest, FailuresBackOffDoublingUpToTheLongestWait) {
    backend::FailureBackoff backoff(2, 1s, 8s);
    auto t = Clock::time_point{} + 1h;
    std::vector<std::optional<int>> waits;
    for (int i = 0; i < 7; ++i) {
        backoff.Failed("a", t);
        waits.push_back(backoff.Wait("a", t));
    }
    EXPECT_EQ(waits, (std::vector<std::optional<int>>{std::nullopt, std::nullopt, 1, 2, 4, 8, 8}));
    EXPECT_FALSE(backoff.Wait("b", t));
    EXPECT_EQ(backoff.Wait("a", t + 3s), 5);
    EXPECT_FALSE(backoff.Wait("a", t + 8s));
    // Quiet for a longest wait, the key starts over with its free failures.
    backoff.Failed("a", t + 20s);
    EXPECT_FALSE(backoff.Wait("a", t + 20s));
}

TEST(LimiterTest, TheClientAddressComesFromTheTrustedProxyOnly) {
    struct Case {
        const char* remote;
        const char* forwarded;  // null: no header
        const char* trusted;
        const char* key;
    };
    const Case cases[] = {
        {"192.0.2.1", nullptr, "", "192.0.2.1"},
        {"192.0.2.1", "198.51.100.1", "", "192.0.2.1"},                        // no proxy is trusted
        {"192.0.2.1", "198.51.100.1", "127.0.0.1", "192.0.2.1"},               // not from the proxy
        {"127.0.0.1", "10.0.0.1, 198.51.100.1", "127.0.0.1", "198.51.100.1"},  // the entry the proxy added
        {"127.0.0.1", nullptr, "127.0.0.1", "127.0.0.1"},
        {"2001:db8:1:2:3:4:5:6", nullptr, "", "2001:db8:1:2::/64"},  // one subscriber's network
        {"::ffff:192.0.2.9", nullptr, "", "192.0.2.9"},
    };
    for (const auto& c : cases) {
        httplib::Request req;
        req.remote_addr = c.remote;
        if (c.forwarded) req.headers.emplace("X-Forwarded-For", c.forwarded);
        EXPECT_EQ(backend::ClientKey(req, c.trusted), c.key)
            << c.remote << " " << (c.forwarded ? c.forwarded : "");
    }
}

}  // namespace
}  // namespace backendtest
