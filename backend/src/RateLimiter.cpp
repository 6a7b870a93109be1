/*
 * Refills each bucket from the time passed since its last refill, when a call looks at it, so no
 * timer is needed.
 */
#include "RateLimiter.h"

#include <algorithm>

namespace backend {

void RateLimiter::Refill(Bucket& b, Clock::time_point now) const {
    double seconds = std::chrono::duration<double>(now - b.last).count();
    // At 30 per minute, 4 seconds add 2 tokens, up to burst. A now that is not later changes
    // nothing.
    if (seconds > 0) {
        b.tokens = std::min<double>(burst, b.tokens + seconds * perSecond);
        b.last = now;
    }
}

bool RateLimiter::Allow(std::string_view key, Clock::time_point now) {
    std::lock_guard lock(mutex);
    auto it = buckets.find(std::string(key));
    if (it == buckets.end()) {
        if (buckets.size() >= maxKeys) {
            for (auto i = buckets.begin(); i != buckets.end();) {
                Refill(i->second, now);
                // Dropping a full bucket loses nothing, because a new one also starts full.
                i = i->second.tokens >= burst ? buckets.erase(i) : std::next(i);
            }
            if (buckets.size() >= maxKeys) buckets.clear();
        }
        it = buckets.emplace(std::string(key), Bucket{static_cast<double>(burst), now}).first;
    }
    Refill(it->second, now);
    if (it->second.tokens < 1.0) return false;
    it->second.tokens -= 1.0;
    return true;
}

}  // namespace backend
