#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace backend {

// A token bucket per key (a device id): burst requests at once, then perMinute. The table is
// bounded: when it is full, buckets that have refilled completely (idle keys) are dropped first,
// and if none has, the whole table starts over rather than grow.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    RateLimiter(int burst, double perMinute, std::size_t maxKeys = 100'000)
        : burst(burst), perSecond(perMinute / 60.0), maxKeys(maxKeys) {}

    // True when the key may go ahead now (and takes one token).
    bool Allow(std::string_view key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    void Refill(Bucket& b, Clock::time_point now) const;

    int burst;
    double perSecond;
    std::size_t maxKeys;
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
};

}  // namespace backend
