/*
 * Offers the one-time starter pack on the shared offer card. Showing it marks the run as served,
 * and the item line is rewritten from the shop row's own goods. After a purchase the pack is
 * recorded as bought, the goods go through the collect popup, and this popup closes once that one
 * has.
 */
#include "monetisation/PopupStarterPack.h"

#include "board/GamePopups.h"
#include "economy/PlayerDataManager.h"
#include "economy/PopupItemCollect.h"
#include "engine/App.h"
#include "monetisation/ShopRowItems.h"
#include "shell/PopupManager.h"
#include "shell/UiBuild.h"

namespace {
struct StarterPackRun {
    bool shown = false;
};
}  // namespace

// Hands out a reference to the app's flag, so callers can read it and OnShow can set it.
bool& PopupStarterPack::ShowOnSession() {
    return engine::AppState<StarterPackRun>().shown;
}

void PopupStarterPack::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(GamePopup::PopupStarterPack,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

engine::Node& PopupStarterPack::Build(engine::Node& parent) {
    return BuildWith<PopupStarterPack>(parent,
                                       {"PopupStarterPack", "Starter Pack",
                                        "A one-time offer for new players: coins and hints for a flying start.",
                                        "500 Coins + 5 Hints", "icon_crown", UiBuild::ACCENT},
                                       "qz_pack_starter");
}

void PopupStarterPack::OnShow(const EventData& inData, PopupClosed onClose) {
    // The base must run first: it looks up shopData, which the item line below depends on.
    PopupPackageItem::OnShow(inData, std::move(onClose));
    ShowOnSession() = true;
    if (shopData)
        if (auto* t = itemDesc.Get()) {
            const EventData pairs = ShopRowItems::ItemPairs(*shopData);
            std::string text;
            // Type and amount alternate; pairs without a positive amount are skipped.
            for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
                if (pairs[i + 1].Get<int>() <= 0) continue;
                if (!text.empty()) text += " + ";
                text += std::to_string(pairs[i + 1].Get<int>()) + " " +
                        PopupItemCollect::ItemName(pairs[i].Get<ItemType>());
            }
            // With nothing to list, the fixed text from Build stays.
            if (!text.empty()) t->SetText(text);
        }
}

void PopupStarterPack::OnPurchaseSuccessed() {
    // Recorded before the goods are handled, so the purchase counts even when there is no row to
    // collect from.
    PlayerDataManager::Instance().SetPurchasedStarterPack();
    if (!shopData) return;
    // The collect popup may outlast this one, so its callback holds a weak reference and closes
    // the offer only if it still exists.
    engine::Weak<PopupStarterPack> weak(this);
    (void)ShopRowItems::Collect(ShopRowItems::ItemPairs(*shopData), ITEM_GET_PATH::StarterPack,
                                [weak](bool, const EventData&) {
                                    if (PopupStarterPack* p = weak.Get()) p->CloseAndReport();
                                });
}
