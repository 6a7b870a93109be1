#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "shell/Popup.h"
#include "tables/GameSpec.h"

namespace Plover {
class PopupManager;
}
namespace engine {
class Button;
class Node;
class Text;
}  // namespace engine

// One row of the shop: a shop-table row with its name, goods and price; the price button buys it
// and, once paid, the goods are credited through the item-collect popup.
class ShopListItem : public engine::Behaviour {
public:
    engine::Weak<engine::Text> productName;
    engine::Weak<engine::Text> amount;
    engine::Weak<engine::Text> price;
    std::optional<PacketDataSpecShop> row;

    void InitItem(const PacketDataSpecShop& data);
    void OnClickItem();
    static void OnPurchaseSuccessed(const PacketDataSpecShop& data);
};

// The shop: coin bundles sorted by store_type, and a limited number of free coin grants for a
// rewarded advert with a cool-down.
class PopupShop : public Popup {
public:
    static constexpr int LIST_ITEM_COUNT = 6;
    static constexpr int FREE_COIN_AMOUNT = 20;
    static constexpr float SLIDE_SECONDS = 0.3f;

    std::vector<engine::Weak<ShopListItem>> shopListItems;
    engine::Weak<engine::Button> freeCoinButton;
    engine::Weak<engine::Text> freeCoinText;
    engine::Weak<engine::Node> card;

    // Plays a rewarded advert and calls back only when the reward was earned; installed by the
    // advert code (no free coins while unset).
    using RewardedAd = std::function<void(std::function<void()> onEarned)>;
    [[nodiscard]] static RewardedAd& ShowRewardedAd();

    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void OnEventClose() override;
    void FixedUpdate() override;

    void OnClickCoinRewardAD();
    [[nodiscard]] static int RemainedFreeCoinCount();
    [[nodiscard]] bool CoolingDown() const { return coolingDown; }
    // "{0:D2}:{1:D2}:{2:D2}" of a span in seconds.
    [[nodiscard]] static std::string FormatSpan(long long seconds);

private:
    void StartCoolDown();
    void StepCoolDown();
    void EnableFreeCoinButton();
    bool coolingDown = false;
};
