#pragma once

#include <functional>
#include <string>

namespace engine {
class Node;
}

// One subscription product's record for the run: whether the store reported it subscribed at the
// last check and whether today's gift was given. The gift date is stored under "sub_rcv_" + id.
class SubscriptionHelper {
public:
    static constexpr const char* KEY_RECEIVED_PREFIX = "sub_rcv_";

    bool HasReceivedToday = false;
    bool IsActivated = false;
    std::string lastRecievedDateTime;

    explicit SubscriptionHelper(std::string id);
    [[nodiscard]] const std::string& ID() const { return id; }

    // Makes the player ad-free (and hides the banner), then gives the daily gift once per
    // calendar day through the item-collect popup with the ad-removal icon.
    void GetReward();

    // The ad-free status the advert code reads (the player data's in-memory flag).
    [[nodiscard]] static bool IsAdFree();
    // The local calendar date ("yyyy-MM-dd") of the running app's clock.
    [[nodiscard]] static std::string Today();
    // Whether the last check found a subscription running.
    [[nodiscard]] static bool IsSubscriber();
    // The home screen's VIP button (its holder: the round button named "Button" and the caption
    // below it) shows the subscriber state: "VIP" on grey for an offer, "VIP Active" on green.
    static void ShowButtonState(engine::Node& vipButton);
    // Shows or hides the banner advert; installed by the advert code, nothing when unset.
    using BannerSwitch = std::function<void(bool visible)>;
    [[nodiscard]] static BannerSwitch& SetBannerVisible();

private:
    // Whether a stored gift date ("yyyy-MM-dd") is today's or later.
    [[nodiscard]] static bool ReceivedOn(const std::string& storedDate);
    std::string id;
};
