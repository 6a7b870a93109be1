#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"
#include "server/ItemType.h"
#include "shell/Popup.h"

namespace Plover {
class PopupManager;
}
namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

// The daily gift (popup type 10): one free box a calendar day and up to two more for watched
// rewarded adverts. The very first box ever gives 100 coins; the others draw from probs.
class PopupDailyReward : public Popup {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    struct ItemProb {
        ItemType type = ItemType::Hint;
        int count = 1;
        int prob = 0;  // percent
    };
    struct Box {
        engine::Weak<engine::Node> node;
        engine::Weak<engine::Image> picture;
        engine::Weak<engine::Node> lid;
    };

    static constexpr const char* KEY_LAST_INDEX = "last_rewarded_index";
    static constexpr const char* KEY_LAST_TIME = "last_rewarded_time";
    static constexpr const char* KEY_AD_WATCH_COUNT = "daily_reward_ad_watch_count";
    static constexpr const char* KEY_FIRST_GIFT = "get_daily_reward";
    static constexpr int BOX_COUNT = 3;
    static constexpr int MAX_AD_BOXES = 2;
    static constexpr int FIRST_GIFT_COINS = 100;
    // Seconds a box takes to open.
    static constexpr double OPEN_SECONDS = 0.97;

    TimePoint lastRewardedTime{};
    int lastRewardedIndex = -1;
    bool pressed = false;
    std::vector<Box> boxRect;
    engine::Weak<engine::Node> rewardAdButton;
    engine::Weak<engine::Text> remainedTimeText;
    engine::Weak<engine::Text> descText;
    bool isAuto = false;
    std::vector<ItemProb> probs = {{ItemType::Hint, 1, 85}, {ItemType::Hint, 2, 14}, {ItemType::Hint, 3, 1}};

    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void OnEventClose() override;
    // However the popup goes (its close button, the back key, a close of every popup), the
    // opened box's effect goes with it.
    void OnDisable() override;
    void OnBackKey() override { OnEventClose(); }
    void FixedUpdate() override;

    void OnClickUI(int boxIndex);
    void OnAdRewardButtonClicked();
    [[nodiscard]] bool CanRewarded() const { return lastRewardedIndex == -1; }
    [[nodiscard]] bool IsRewardAdButtonValidate() const;
    [[nodiscard]] ItemProb GetRandomItem() const;
    // The draw from a number 0..99 (r beyond the table's sum takes its last row).
    [[nodiscard]] static ItemProb PickByRoll(const std::vector<ItemProb>& table, int r);
    // "HH:MM:SS" left until the next local midnight.
    [[nodiscard]] static std::string TimeToMidnight(TimePoint localNow);
    // Whether today's box was claimed (by the stored index and time); clears a claim of an
    // earlier day. Usable without the popup.
    [[nodiscard]] static bool ClaimedToday();
    [[nodiscard]] bool BoxDimmed(int boxIndex) const;

private:
    engine::Routine OpenBox(int boxIndex);
    engine::Routine ShowAdButton(float delay);
    void DimBox(int boxIndex);
    void DimFirstLit(int count);
    static void OnAdRewarded(engine::Weak<PopupDailyReward> self, const std::vector<ItemProb>& table);

    bool countdown = false;
    engine::RoutineHandle openRoutine;
    engine::RoutineHandle adButtonRoutine;
};
