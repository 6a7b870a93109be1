#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string_view>

#include "RecentTable.h"

namespace backend {

// A token bucket per key (a client address): burst requests at once, then perMinute. The table is
// bounded; when it is full the key seen longest ago is forgotten (see RecentTable).
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    RateLimiter(int burstSize, double perMinute, std::size_t maxKeys = 100'000)
        : burst(burstSize > 0 ? burstSize : 1),
          perSecond(perMinute > 0 ? perMinute / 60.0 : 1.0 / 60.0),
          buckets(maxKeys) {}

    // Takes one token when the key has one and answers none; otherwise answers how many whole
    // seconds the key must wait for its next token (at least 1), for a Retry-After.
    [[nodiscard]] std::optional<int> Take(std::string_view key, Clock::time_point now = Clock::now());

    [[nodiscard]] std::size_t Keys() {
        std::lock_guard lock(mutex);
        return buckets.Size();
    }

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };

    int burst;
    double perSecond;
    std::mutex mutex;
    RecentTable<Bucket> buckets;
};

// Failed authentications per key (a client address): the first few are free, then the next
// failure makes the key wait firstWait before it may try again, and every further one twice as long
// as the last, up to a longest wait. A key that fails no more for a longest wait starts over. Successes
// change nothing, so a caller cannot mix in its own good logins to keep guessing at someone else's.
class FailureBackoff {
public:
    using Clock = std::chrono::steady_clock;

    FailureBackoff(int freeTries, std::chrono::seconds firstDelay, std::chrono::seconds longestDelay,
                   std::size_t maxKeys = 100'000)
        : freeFailures(freeTries), firstWait(firstDelay), longestWait(longestDelay), failures(maxKeys) {}

    // None when the key may try now; else the whole seconds it must still wait (at least 1).
    [[nodiscard]] std::optional<int> Wait(std::string_view key, Clock::time_point now = Clock::now());
    void Failed(std::string_view key, Clock::time_point now = Clock::now());

private:
    struct Record {
        int count = 0;
        Clock::time_point last{};
    };
    [[nodiscard]] std::chrono::seconds WaitAfter(int count) const;

    int freeFailures;
    std::chrono::seconds firstWait;
    std::chrono::seconds longestWait;
    std::mutex mutex;
    RecentTable<Record> failures;
};

}  // namespace backend
