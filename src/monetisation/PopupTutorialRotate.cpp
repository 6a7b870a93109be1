/*
 * Shows the help card for rotate mode: three lines, each beside a hexagon that keeps turning, and
 * one button to dismiss it. Build creates the nodes and starts the animations, OnShow slides the
 * popup in, and OnEventClose closes it and then reports to whoever opened it.
 */
#include "monetisation/PopupTutorialRotate.h"

#include "board/GamePopups.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "monetisation/ShopRowItems.h"
#include "shell/PopupManager.h"
#include "shell/PopupUtils.h"
#include "shell/UiBuild.h"

void PopupTutorialRotate::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(GamePopup::PopupTutorialRotateMode,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

engine::Node& PopupTutorialRotate::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "PopupTutorialRotateMode");
    PopupTutorialRotate& popup = root.AddComponent<PopupTutorialRotate>();
    // The button action may outlive the popup, so it holds a weak reference and does nothing once
    // the popup is gone.
    engine::Weak<PopupTutorialRotate> weak(&popup);
    engine::Node& card = UiBuild::Panel(root, {620, 700}, {0, 0});
    card.SetName("Card");
    UiBuild::Label(card, "How to Rotate", 46, {540, 64}, {0, 280}, UiBuild::TEXT_DARK, true);
    // Three steps, each a turning hexagon and a line.
    const char* steps[] = {"Tap a piece to turn it.", "Turn it until it fits the board.",
                           "Drag it into place."};
    for (int i = 0; i < 3; ++i) {
        // Steps are 130 apart from 160 down, so they sit at 160, 30 and -100, above the button at
        // -260.
        const float y = 160.0f - static_cast<float>(i) * 130.0f;
        engine::Node& hex = UiBuild::Place(card.CreateChild("Step" + std::to_string(i)), {96, 96}, {-220, y});
        auto& image = hex.AddComponent<engine::Image>();
        image.SetSprite("hex_button");
        image.SetColor(UiBuild::PRIMARY);
        image.SetPreserveAspect(true);
        image.SetRaycastTarget(false);
        UiBuild::Icon(hex, "icon_rotate", {56, 56});
        // The steps turn by 60, 120 and 180 degrees, multiples of a hexagon's 60-degree symmetry.
        // A loop count of -1 repeats without end, and Yoyo turns back the same way.
        engine::TweenRotation(hex, 60.0f * static_cast<float>(i + 1), 1.2f).SetLoops(-1, engine::LoopType::Yoyo);
        engine::Text& line = UiBuild::Label(card, steps[i], 30, {400, 60}, {60, y}, UiBuild::TEXT_DARK);
        line.SetAlignment(engine::TextAlign::Left);
    }
    UiBuild::ButtonWithLabel(card, "Got It", {280, 96}, {0, -260}, UiBuild::PRIMARY,
                             [weak] {
                                 if (PopupTutorialRotate* p = weak.Get()) p->OnEventClose();
                             })
        .GetNode()
        .SetName("ButtonClose");
    return root;
}

void PopupTutorialRotate::OnShow(const EventData& inData, PopupClosed onClose) {
    Popup::OnShow(inData, std::move(onClose));
    PopupUtils::SlideInFromRandomSide(GetNode(), 0.4f);
}

void PopupTutorialRotate::OnEventClose() {
    // The callback is taken out before Close, so nothing after it needs the popup's fields.
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager::Instance().Close();
    if (callback) callback(false, {});
}
