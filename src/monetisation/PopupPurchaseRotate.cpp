/*
 * Offers the rotate mode behind a small trial. The popup reuses the shared offer card, turns its
 * badge into a button and hides the buy button until the badge has been tapped once. A paid
 * purchase switches the mode on and hands the opener's close callback to the unlock confirmation,
 * so the opener is answered when that popup closes.
 */
#include "monetisation/PopupPurchaseRotate.h"

#include "board/GamePopups.h"
#include "economy/PlayerDataManager.h"
#include "monetisation/PopupUnlockPack.h"
#include "shell/PopupManager.h"
#include "shell/UiBuild.h"

#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Tweens.h"

void PopupPurchaseRotate::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(GamePopup::PopupPurchaseRotateMode,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

engine::Node& PopupPurchaseRotate::Build(engine::Node& parent) {
    engine::Node& root = BuildWith<PopupPurchaseRotate>(
        parent, {"PopupPurchaseRotateMode", "Rotate Mode", TRY_TEXT, "All rotate packs, forever", "icon_rotate", UiBuild::PRIMARY},
        "qz_pack_ratate");
    // The badge is the piece to try.
    if (engine::Node* badge = root.FindChild("Card") ? root.FindChild("Card")->FindChild("Badge") : nullptr) {
        engine::Weak<PopupPurchaseRotate> weak(root.GetComponent<PopupPurchaseRotate>());
        // Fill switched the disc's raycasts off; the badge needs them to receive taps.
        if (auto* disc = badge->GetComponent<engine::Image>()) disc->SetRaycastTarget(true);
        UiBuild::MakeButton(*badge, [weak] {
            if (PopupPurchaseRotate* p = weak.Get()) p->OnTryTurn();
        });
    }
    return root;
}

// The base goes first, since it fills the price; then the trial starts over, so a popup shown
// again hides the buy button until the next tap.
void PopupPurchaseRotate::OnShow(const EventData& inData, PopupClosed onClose) {
    PopupPackageItem::OnShow(inData, std::move(onClose));
    turns = 0;
    if (auto* d = desc.Get()) d->SetText(TRY_TEXT);
    if (engine::Node* buy = GetNode().FindChild("Card") ? GetNode().FindChild("Card")->FindChild("ButtonBuy") : nullptr)
        buy->SetActive(false);
}

void PopupPurchaseRotate::OnTryTurn() {
    engine::Node* card = GetNode().FindChild("Card");
    engine::Node* badge = card ? card->FindChild("Badge") : nullptr;
    if (!badge) return;
    ++turns;
    engine::KillTweens(*badge, true);
    // The target angle comes from the tap count, not from the current rotation, so quick taps add
    // up no error: tap 1 aims at -60, tap 5 at -300, tap 6 at 0.
    engine::TweenRotation(*badge, -60.0f * static_cast<float>(turns % 6), 0.2f).SetEase(engine::Ease::OutBack);
    // Later taps just turn the piece; text and button changed on the first.
    if (turns > 1) return;
    // Tried: now the price.
    if (auto* d = desc.Get()) d->SetText(TRIED_TEXT);
    if (engine::Node* buy = card->FindChild("ButtonBuy")) buy->SetActive(true);
}

void PopupPurchaseRotate::OnPurchaseSuccessed() {
    // Held back here instead of going through CloseAndReport, which would answer the opener before
    // the confirmation is seen.
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager& popups = Plover::PopupManager::Instance();
    if (popups.CurrentPopup.Get() == this) popups.Close();
    PlayerDataManager::Instance().SetRotateModeEnabled();
    Popup* shown = popups.Show(GamePopup::PopupUnlockPack, {}, [callback](bool, const EventData&) {
        if (callback) callback(false, {});
    });
    // If Show gives no unlock popup, the opener is answered at once.
    if (auto* unlock = dynamic_cast<PopupUnlockPack*>(shown))
        unlock->OnUnlockRotateMode();
    else if (callback)
        callback(false, {});
}
