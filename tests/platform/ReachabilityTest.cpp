/*
 * Checks how Reachability cuts the host out of an address and how its status moves from offline
 * through pending to verified. Start picks the first status, Poll is called until Checking turns
 * false, and the OnChanged listener collects each change on the way.
 */
#include "platform/Reachability.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using platform::NetStatus;
using platform::Reachability;

TEST(Reachability, HostOfAddresses) {
    // Port, path and user:pw@ are cut off, and an IPv6 host loses its brackets. Without a scheme
    // the answer is empty.
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:8080/tessara/", "127.0.0.1"},
        {"https://game.example.org/tessara/", "game.example.org"},
        {"https://user:pw@host.example:443/x?y", "host.example"},
        {"http://[::1]:9000/", "::1"},
        {"game.example.org/tessara/", ""},
        {"", ""},
    };
    for (const auto& [url, host] : cases) EXPECT_EQ(Reachability::HostOf(url), host) << url;
}

TEST(Reachability, OfflineWithoutAddressOrWhenForcedVerifiedOnceTheHostResolves) {
    Reachability checker;
    std::vector<NetStatus> heard;
    checker.OnChanged([&](NetStatus s) { heard.push_back(s); });

    checker.Start("", false);
    EXPECT_EQ(checker.Status(), NetStatus::Offline);
    checker.Start("http://127.0.0.1:1/tessara/", true);
    EXPECT_EQ(checker.Status(), NetStatus::Offline);
    EXPECT_TRUE(heard.empty());  // it started offline: no change to tell

    checker.Start("http://localhost:1/tessara/", false);
    EXPECT_EQ(checker.Status(), NetStatus::PendingVerification);
    // At most 500 waits of 5 ms, about 2.5 seconds, so a stuck lookup fails the test instead of
    // hanging it.
    for (int i = 0; i < 500 && checker.Checking(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        checker.Poll();
    }
    EXPECT_EQ(checker.Status(), NetStatus::Verified);
    EXPECT_EQ(heard, (std::vector<NetStatus>{NetStatus::PendingVerification, NetStatus::Verified}));

    // Setting the status it already has tells nobody.
    checker.SetStatus(NetStatus::Verified);
    EXPECT_EQ(heard.size(), 2u);
}
