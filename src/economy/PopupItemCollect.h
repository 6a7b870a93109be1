#pragma once

#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Vec2.h"
#include "server/ItemType.h"
#include "shell/EventManager.h"
#include "shell/Popup.h"

namespace Plover {
class PopupManager;
}
namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

// One reward slot: the item's picture and, above one, its amount.
struct ItemUI {
    engine::Weak<engine::Node> slot;
    engine::Weak<engine::Image> icon;
    engine::Weak<engine::Text> itemAmount;
    engine::Weak<engine::Node> itemAmountRect;
};

// Shows a reward and credits it: data is a flat list of (ItemType, amount) pairs; coins are
// added with one "GetCoin", other items go to the player's items (hints reported with GetPath).
class PopupItemCollect : public Popup {
public:
    static constexpr int SLOT_COUNT = 3;
    // On closing, the collected coins fly from their slot into the balance (the top bar listens):
    // (coins flying, screen point).
    static constexpr EventId<int, engine::Vec2> COINS_COLLECTED{"CoinsCollected"};
    // Where the reward came from; set by the opener just before opening.
    [[nodiscard]] static ITEM_GET_PATH& GetPath();

    std::vector<ItemUI> itemUIs;
    engine::Weak<engine::Text> title;
    engine::Weak<engine::Text> desc;

    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);

    // The item's shown name and picture name (from the level session's item table when it has
    // them).
    [[nodiscard]] static std::string ItemName(ItemType type);
    [[nodiscard]] static std::string ItemIcon(ItemType type);

    // Coin sprites flown into the balance for a coin reward.
    [[nodiscard]] static int CoinFlightCount(int amount);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void SetAdRemoveIcon();
    void OnEventClose() override;

private:
    int coinsCredited = 0;
    engine::Weak<engine::Node> coinSlot;
};
