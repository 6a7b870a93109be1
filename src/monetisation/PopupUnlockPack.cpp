/*
 * Celebrates an unlock with a sound, ribbon fireworks and a short message. Build sets a general
 * text; the opener shows the popup and then calls OnUnlockAllPack or OnUnlockRotateMode to put in
 * the fitting one, as PopupUnlockAll does after a purchase. Closing runs the opener's callback and
 * removes the fireworks.
 */
#include "monetisation/PopupUnlockPack.h"

#include "board/EffectManager.h"
#include "board/GamePopups.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "server/GameText.h"
#include "shell/PopupManager.h"
#include "shell/SoundManager.h"
#include "shell/UiBuild.h"

void PopupUnlockPack::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(GamePopup::PopupUnlockPack,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

engine::Node& PopupUnlockPack::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "PopupUnlockPack");
    PopupUnlockPack& popup = root.AddComponent<PopupUnlockPack>();
    // The button action checks this weak reference, so a tap after the popup is gone does nothing.
    engine::Weak<PopupUnlockPack> weak(&popup);
    engine::Node& card = UiBuild::Panel(root, {600, 560}, {0, 0});
    card.SetName("Card");
    engine::Node& badge = UiBuild::Place(card.CreateChild("Badge"), {180, 180}, {0, 150});
    auto& disc = badge.AddComponent<engine::Image>();
    disc.SetSprite("hex_button");
    disc.SetColor(UiBuild::SUCCESS);
    disc.SetPreserveAspect(true);
    disc.SetRaycastTarget(false);
    UiBuild::Icon(badge, "icon_star", {110, 110}, {0, 0});
    popup.title = &UiBuild::Label(card, "Unlocked!", 48, {540, 64}, {0, 20}, UiBuild::TEXT_DARK, true);
    popup.desc = &UiBuild::Label(card, "A new pack is open. Enjoy the new levels.", 30, {520, 100}, {0, -70},
                                 UiBuild::SECONDARY);
    // The replacement texts come from GameText and may be longer, so the line is allowed to wrap
    // inside its box.
    popup.desc->SetWrap(true);
    UiBuild::ButtonWithLabel(card, "OK", {260, 96}, {0, -200}, UiBuild::PRIMARY,
                             [weak] {
                                 if (PopupUnlockPack* p = weak.Get()) p->OnEventClose();
                             })
        .GetNode()
        .SetName("ButtonOK");
    return root;
}

void PopupUnlockPack::OnShow(const EventData& inData, PopupClosed onClose) {
    Popup::OnShow(inData, std::move(onClose));
    SoundManager::PlayEffect("complete");
    // The effect is started by name and is not kept here; OnEventClose clears it by the same name,
    // so the two strings must match.
    if (EffectManager* effects = EffectManager::Instance()) (void)effects->CreateEffect("EffRibbonFireworks");
}

// Call this after Show, on the popup it returned. The second argument is the text to fall back on.
void PopupUnlockPack::OnUnlockAllPack() {
    if (auto* d = desc.Get())
        d->SetText(GameText::Text("POPUP_UNLOCK_PACK_ALL", "A new pack is open. Enjoy the new levels."));
}

void PopupUnlockPack::OnUnlockRotateMode() {
    if (auto* d = desc.Get())
        d->SetText(GameText::Text("POPUP_UNLOCK_ROTATE_MODE", "Rotate mode is yours. Have fun turning!"));
}

void PopupUnlockPack::OnEventClose() {
    // Taking the callback out before Close keeps it usable whatever happens to the popup, and
    // makes it run only once from here.
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager::Instance().Close();
    if (callback) callback(false, {});
    if (EffectManager* effects = EffectManager::Instance()) effects->ClearEffect("EffRibbonFireworks");
}
