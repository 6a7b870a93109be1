/*
 * Sells the rotate product in the shared package layout and, once it is paid, closes the offer,
 * records the mode as enabled and opens the unlock popup. The offer's close callback is handed on
 * to that popup, so the opener hears back after the confirmation.
 */
#include "monetisation/PopupPurchaseRotate.h"

#include "economy/PlayerDataManager.h"
#include "monetisation/PopupUnlockPack.h"
#include "progression/GamePopups.h"
#include "shell/PopupManager.h"
#include "shell/UiBuild.h"

void PopupPurchaseRotate::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(GamePopup::PopupPurchaseRotateMode,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

engine::Node& PopupPurchaseRotate::Build(engine::Node& parent) {
    return BuildWith<PopupPurchaseRotate>(
        parent,
        {"PopupPurchaseRotateMode", "Rotate Mode",
         "Pieces arrive turned: spin them back into place. Unlock every rotate pack for good.",
         "All rotate packs, forever", "icon_rotate", UiBuild::PRIMARY},
        "qz_pack_ratate");
}

void PopupPurchaseRotate::OnPurchaseSuccessed() {
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager& popups = Plover::PopupManager::Instance();
    // Another popup may have come up before the purchase finished, so only this one is closed.
    if (popups.CurrentPopup.Get() == this) popups.Close();
    PlayerDataManager::Instance().SetRotateModeEnabled();
    Popup* shown = popups.Show(GamePopup::PopupUnlockPack, {}, [callback](bool, const EventData&) {
        if (callback) callback(false, {});
    });
    // With no unlock popup to report back, the callback runs here and the opener is not left
    // waiting.
    if (auto* unlock = dynamic_cast<PopupUnlockPack*>(shown))
        unlock->OnUnlockRotateMode();
    else if (callback)
        callback(false, {});
}
