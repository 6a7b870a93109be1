/*
 * Turns shop table rows into goods, price texts and credited rewards. Prices prefer the store's
 * catalogue and fall back to the table, and rewards prefer the collect popup and fall back to a
 * direct credit, so a caller gets a usable result either way.
 */
#include "monetisation/ShopRowItems.h"

#include "monetisation/IAPManager.h"
#include "monetisation/LocalePrice.h"

#include <charconv>
#include <cstdio>

#include "board/GamePopups.h"
#include "economy/PlayerDataManager.h"
#include "economy/PopupItemCollect.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "engine/Tweens.h"
#include "server/GameDataLoader.h"
#include "server/ItemType.h"
#include "shell/PopupManager.h"

namespace ShopRowItems {

EventData ItemPairs(const PacketDataSpecShop& row) {
    EventData pairs;
    // Amounts 100 and 0 give one pair, 0 and 2 give both pairs with a first amount of 0, and 0 and
    // 0 give empty data.
    if (row.item_amount_01 > 0) pairs = {static_cast<ItemType>(row.item_type_01), row.item_amount_01};
    if (row.item_amount_02 > 0)
        pairs = {static_cast<ItemType>(row.item_type_01), row.item_amount_01,
                 static_cast<ItemType>(row.item_type_02), row.item_amount_02};
    return pairs;
}

std::string StorePriceText(const std::string& productId, const std::string& rowPrice) {
    if (IAPManager::Exists())
        if (auto product = IAPManager::Instance().GetProduct(IAPManager::CatalogueIndex(productId))) {
            const std::string text = LocalePrice::Format(product->localizedPrice, product->isoCurrencyCode,
                                                         LocalePrice::PlayerLanguage());
            // An empty result means the store's price could not be written, so the row's price is
            // used below.
            if (!text.empty()) return text;
        }
    return LocalePrice::Format(rowPrice, "USD", LocalePrice::PlayerLanguage());
}

std::optional<PacketDataSpecShop> FindSingleRow(const std::string& productId) {
    std::optional<PacketDataSpecShop> found;
    for (const auto& row : GameDataLoader::shopDatas()) {
        if (row.aos_product_id != productId) continue;
        // A second match makes the product ambiguous, so no row is returned rather than the first.
        if (found) return std::nullopt;
        found = row;
    }
    return found;
}

Popup* Collect(const EventData& pairs, ITEM_GET_PATH path, PopupClosed onClose) {
    PopupItemCollect::GetPath() = path;
    Plover::PopupManager& popups = Plover::PopupManager::Instance();
    // If Show returns no popup, control falls through to the direct credit, so the goods are not
    // lost.
    if (popups.CurrentPopupType != GamePopup::PopupItemCollect)
        if (Popup* shown = popups.Show(GamePopup::PopupItemCollect, pairs, onClose)) return shown;
    PlayerDataManager& player = PlayerDataManager::Instance();
    // Entries are read as type and amount in turn. The bound i + 1 leaves out a last entry without
    // a partner and copes with empty data.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        player.GrantReward(pairs[i].Get<ItemType>(), pairs[i + 1].Get<int>(), path);
    if (onClose) onClose(false, {});
    return nullptr;
}

}  // namespace ShopRowItems
