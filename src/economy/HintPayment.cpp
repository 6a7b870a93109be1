/*
 * Settles the cost of one hint by trying the sources in a fixed order and stopping at the first
 * that applies, so one call spends either one item or one price, never both. Both paying branches
 * send GET_COIN after the balance has changed, so listeners can read the new amount.
 */
#include "economy/HintPayment.h"

#include "analytics/FBAppEvent.h"
#include "board/GameEvents.h"
#include "board/GamePopups.h"
#include "economy/PlayerDataManager.h"
#include "server/GameOptions.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"

int HintPayment::HintPrice() {
    return GameOptions::GetOptionValue(GameOptions::HINT_PRICE, GameOptions::DefaultOf(GameOptions::HINT_PRICE));
}

HintPayment::Result HintPayment::Pay(const std::function<bool()>& canRewardFreeCoin) {
    PlayerDataManager& player = PlayerDataManager::Instance();
    // The amount is checked first because SubItem refuses only a type without an entry and would
    // take an entry of 0 down to -1.
    if (player.GetItemAmount(ItemType::Hint) > 0 && player.SubItem(ItemType::Hint, 1)) {
        GameEventManager::Send(GameEvents::GET_COIN);
        return Result::PaidWithItem;
    }
    int price = HintPrice();
    if (player.Coin() >= price) {
        player.AddCoin(-price);
        FBAppEvent::SendCoinConsumed("Hint", price);
        GameEventManager::Send(GameEvents::GET_COIN);
        return Result::PaidWithCoins;
    }
    auto& popups = Plover::PopupManager::Instance();
    if (player.IsStarterPackValidate()) {
        // The shop follows however the pack popup closes, since the callback ignores its result.
        popups.Show(GamePopup::PopupStarterPack, {}, [](bool, const EventData&) {
            Plover::PopupManager::Instance().Show(GamePopup::PopupShop, {}, {});
        });
        return Result::OfferedStarterPack;
    }
    if (canRewardFreeCoin && canRewardFreeCoin()) {
        popups.Show(GamePopup::PopupFreeCoin, {}, {});
        return Result::OfferedFreeCoin;
    }
    popups.Show(GamePopup::PopupShop, {}, {});
    return Result::OfferedShop;
}
