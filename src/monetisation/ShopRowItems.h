#pragma once

#include <optional>
#include <string>

#include "engine/Vec2.h"
#include "server/ItemType.h"
#include "shell/EventArg.h"
#include "shell/Popup.h"
#include "tables/GameSpec.h"

namespace engine {
class Node;
}

// Small rules shared by the shop, the offers and the subscription gift.
namespace ShopRowItems {

// The goods of a shop row as item-collect data: the first pair when its amount is above 0; both
// pairs whenever the second amount is above 0 (whatever the first).
[[nodiscard]] EventData ItemPairs(const PacketDataSpecShop& row);
// The price as the player's locale writes it ("$0.99", "0,99 €"): the amount and currency from the
// store's catalogue when the store is ready, else the row's dollar price.
[[nodiscard]] std::string StorePriceText(const std::string& productId, const std::string& rowPrice);
// The single shop row selling that store product; none when there is none or more than one.
[[nodiscard]] std::optional<PacketDataSpecShop> FindSingleRow(const std::string& productId);
// Credits item pairs through the item-collect popup (with the given path), answering the popup.
// While an item-collect popup is already on top (a second delivery in the same moment) a new
// one cannot open: the pairs are credited straight away, onClose runs at once, and the answer is
// none.
Popup* Collect(const EventData& pairs, ITEM_GET_PATH path, PopupClosed onClose = {});

}  // namespace ShopRowItems
