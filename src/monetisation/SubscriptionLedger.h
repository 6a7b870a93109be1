#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/IStore.h"

// What the game keeps of a subscription between runs (plain preferences): the last expiry the
// store reported, which holds while the store cannot be asked, and the charged periods already
// counted in the payment statistics.
class SubscriptionLedger {
public:
    static constexpr const char* KEY_KNOWN_EXPIRY_PREFIX = "sub_until_";
    static constexpr const char* KEY_PAID_PERIODS_PREFIX = "sub_paid_periods_";

    // The expiry (UTC) of the last check that found it subscribed; none otherwise.
    [[nodiscard]] static std::optional<std::chrono::system_clock::time_point> KnownExpiry(const std::string& productId);
    // Notes what the store reported now.
    static void Remember(const platform::SubscriptionInfo& info);
    // Adds the periods the store charged since the last count to the payment statistics; a restored
    // subscription's earlier periods were paid elsewhere and are only noted (count = false).
    static void CountPaidPeriods(const platform::SubscriptionInfo& info, bool count = true);
    [[nodiscard]] static std::chrono::system_clock::time_point UtcNow();
};
