/*
 * Builds the exit popup and ends the app through it. Register gives the popup manager a builder,
 * OpenOrQuit asks the manager to show the result, and both button handlers lead to CloseAndQuit,
 * so either choice quits. The promotion picture sits on its own child node, which the picture
 * element switches on by itself without help from the popup.
 */
#include "analytics/PopupCrossPromotion.h"

#include "analytics/PloverCrossPromotionImage.h"
#include "engine/App.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "progression/GamePopups.h"
#include "shell/PopupManager.h"
#include "shell/UiBuild.h"

void PopupCrossPromotion::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(GamePopup::PopupCrossPromotion,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

engine::Node& PopupCrossPromotion::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "PopupCrossPromotion");
    PopupCrossPromotion& popup = root.AddComponent<PopupCrossPromotion>();
    popup.UseClosingByBlocker = false;
    engine::Node& card = UiBuild::Panel(root, {620, 900});
    card.SetName("Card");
    UiBuild::Label(card, "Leaving already?", 46, {560, 64}, {0, 380}, UiBuild::TEXT_DARK, true);

    // The promotion: the picture, pressed to open the promoted app's page.
    // The element stays active so it registers when the popup opens; its picture appears only
    // once a promotion has loaded.
    engine::Node& frame = card.CreateChild("Promotion");
    UiBuild::Place(frame, {540, 540}, {0, 40});
    auto& element = frame.AddComponent<PloverCrossPromotionImage>();
    engine::Node& pictureNode = frame.CreateChild("Picture");
    pictureNode.Stretch();
    engine::Image& picture = pictureNode.AddComponent<engine::Image>();
    picture.SetPreserveAspect(true);
    element.Source = PloverXPMSource::Popup;
    element.TargetImage = &picture;
    // The companion is the node that also holds the image and the press handler, so activating it
    // reveals the picture and makes it pressable in one step.
    element.companion = &pictureNode;
    // The handler keeps a weak handle, so a press that arrives after the element is gone finds
    // null and does nothing.
    engine::Weak<PloverCrossPromotionImage> weakElement(&element);
    UiBuild::MakeButton(pictureNode, [weakElement] {
        if (auto* e = weakElement.Get()) e->OnPressDownloadButton();
    });
    pictureNode.SetActive(false);

    popup.message = &UiBuild::Label(card, "Thanks for playing. See you soon!", 30, {540, 80}, {0, -280},
                                    UiBuild::SECONDARY);
    engine::Weak<PopupCrossPromotion> weak(&popup);
    UiBuild::ButtonWithLabel(card, "EXIT", {260, 96}, {0, -376}, UiBuild::DANGER,
                             [weak] {
                                 if (PopupCrossPromotion* p = weak.Get()) p->OnEventOK();
                             })
        .GetNode()
        .SetName("ButtonOK");
    UiBuild::IconButton(card, "icon_close", {84, 84}, {272, 412}, UiBuild::DANGER,
                        [weak] {
                            if (PopupCrossPromotion* p = weak.Get()) p->OnEventClose();
                        })
        .GetNode()
        .SetName("ButtonClose");
    popup.promotion = &pictureNode;
    return root;
}

void PopupCrossPromotion::OpenOrQuit() {
    if (Plover::PopupManager::Instance().Show(GamePopup::PopupCrossPromotion, {}, {})) return;
    if (engine::App* app = engine::App::CurrentOrNull()) app->Quit();
}

void PopupCrossPromotion::OnEventOK() {
    CloseAndQuit();
}

void PopupCrossPromotion::OnEventClose() {
    CloseAndQuit();
}

void PopupCrossPromotion::CloseAndQuit() {
    // The callback is moved to a local and the member cleared before Close, so it runs at most
    // once and does not depend on the popup outliving Close. Nothing after Close reads a member.
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager::Instance().Close();
    // The callback runs before Quit, so its work is done by the time the app is asked to end.
    if (callback) callback(false, {});
    if (engine::App* app = engine::App::CurrentOrNull()) app->Quit();
}
