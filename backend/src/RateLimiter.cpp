/*
 * Makes the timed decisions of both limiters: one refills a token bucket from the time elapsed,
 * the other derives a wait from a count of failures. No timer runs; state moves only inside a
 * call, under the object's own mutex. For the back-off, Wait is asked before an attempt and Failed
 * reports a bad one, since Wait itself records nothing.
 */
#include "RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace backend {

namespace {
// Rounds up, so a caller that waits the answered time does not come back early: 1.5 becomes 2, and
// 0.2 becomes 1.
int WholeSeconds(double seconds) {
    return std::max(1, static_cast<int>(std::ceil(seconds)));
}
}  // namespace

std::optional<int> RateLimiter::Take(std::string_view key, Clock::time_point now) {
    std::lock_guard lock(mutex);
    auto& b = buckets.Touch(key, [&] { return Bucket{static_cast<double>(burst), now}; });
    double seconds = std::chrono::duration<double>(now - b.last).count();
    // Threads may take the time before they get the lock, so now can lie before last; such a call
    // adds no tokens and does not move last back.
    if (seconds > 0) {
        b.tokens = std::min<double>(burst, b.tokens + seconds * perSecond);
        b.last = now;
    }
    // At 30 per minute perSecond is 0.5, so a bucket holding 0.25 tokens lacks 0.75 and answers
    // 1.5 seconds, rounded up to 2.
    if (b.tokens < 1.0) return WholeSeconds((1.0 - b.tokens) / perSecond);
    b.tokens -= 1.0;
    return std::nullopt;
}

// With 5 free failures, a first wait of 1 second and a longest of 900, the 6th failure waits 1
// second, the 7th 2, the 8th 4, and the 16th would reach 1024 but is cut to 900.
std::chrono::seconds FailureBackoff::WaitAfter(int count) const {
    int over = count - freeFailures;
    if (over <= 0) return std::chrono::seconds(0);
    // firstWait, twice that, four times, ...; the shift stops long before it could overflow.
    auto wait = firstWait * (std::int64_t{1} << std::min(over - 1, 20));
    return std::min(wait, longestWait);
}

std::optional<int> FailureBackoff::Wait(std::string_view key, Clock::time_point now) {
    std::lock_guard lock(mutex);
    // Find leaves the order of use alone, so merely asking does not keep a key in the table.
    const Record* r = failures.Find(key);
    if (!r) return std::nullopt;
    auto until = r->last + WaitAfter(r->count);
    if (now >= until) return std::nullopt;
    return WholeSeconds(std::chrono::duration<double>(until - now).count());
}

void FailureBackoff::Failed(std::string_view key, Clock::time_point now) {
    std::lock_guard lock(mutex);
    auto& r = failures.Touch(key, [] { return Record{}; });
    // A long enough quiet spell clears the count before this failure is added, so it counts as the
    // first again.
    if (r.count > 0 && now - r.last >= longestWait) r.count = 0;
    ++r.count;
    r.last = now;
}

}  // namespace backend
