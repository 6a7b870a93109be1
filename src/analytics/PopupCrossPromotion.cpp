/*
 * Builds the exit dialog as a tree of nodes and turns its buttons into either a plain close or a
 * close followed by quitting. Register hands Build to the popup manager under the dialog's list
 * key, and OpenOrQuit later asks the manager to show that entry. The buttons hold weak handles to
 * the popup and end in CloseThen through OnEventOK or OnEventClose. Meanwhile Update compares two
 * node handles set by Build and shows either the promoted picture or the game's own.
 */
#include "analytics/PopupCrossPromotion.h"

#include "analytics/PloverCrossPromotionImage.h"
#include "board/GamePopups.h"
#include "engine/App.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "shell/PopupManager.h"
#include "shell/UiBuild.h"

namespace {

// The game's own picture for the place of the promotion: its hexagons around a heart of gold.
engine::Node& Farewell(engine::Node& card) {
    engine::Node& group = UiBuild::Place(card.CreateChild("Farewell"), {540, 480}, {0, 60});
    // The centre cell comes first, then its six neighbours. The vertical step of 116 is the tile
    // height 114 plus a gap of 2; the side columns sit 102 across and 58, half a step, up or down.
    const engine::Vec2 cells[] = {{0, 0},    {0, 116},    {0, -116}, {-102, 58},
                                  {102, 58}, {-102, -58}, {102, -58}};
    for (int i = 0; i < 7; ++i) {
        engine::Node& hex = UiBuild::Place(group.CreateChild("Hex"), {132, 114}, cells[i]);
        auto& img = hex.AddComponent<engine::Image>();
        // Seven tiles share six sprite names: i = 6 wraps round to hex_tile_0, the centre's
        // picture.
        img.SetSprite("hex_tile_" + std::to_string(i % 6));
        img.SetRaycastTarget(false);
    }
    UiBuild::Icon(group, "icon_star", {70, 70}, {0, 0}, UiBuild::TEXT_LIGHT);
    return group;
}

}  // namespace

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
    element.companion = &pictureNode;
    // The button keeps its closure for as long as it lives, so it holds a weak handle: a press
    // after the element is gone does nothing.
    engine::Weak<PloverCrossPromotionImage> weakElement(&element);
    UiBuild::MakeButton(pictureNode, [weakElement] {
        if (auto* e = weakElement.Get()) e->OnPressDownloadButton();
    });
    pictureNode.SetActive(false);
    popup.farewell = &Farewell(card);

    popup.message = &UiBuild::Label(card, "Thanks for playing. See you soon!", 30, {540, 80}, {0, -250},
                                    UiBuild::SECONDARY);
    engine::Weak<PopupCrossPromotion> weak(&popup);
    UiBuild::ButtonWithLabel(card, "Keep playing", {320, 96}, {-122, -360}, UiBuild::PRIMARY,
                             [weak] {
                                 if (PopupCrossPromotion* p = weak.Get()) p->OnEventClose();
                             })
        .GetNode()
        .SetName("ButtonStay");
    UiBuild::ButtonWithLabel(card, "Exit", {200, 96}, {172, -360}, UiBuild::DANGER,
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
    // This must be the picture node and not the frame around it. The frame is active all the time,
    // so Update would take it for a served picture and hide the farewell.
    popup.promotion = &pictureNode;
    return root;
}

void PopupCrossPromotion::OpenOrQuit() {
    if (Plover::PopupManager::Instance().Show(GamePopup::PopupCrossPromotion, {}, {})) return;
    if (engine::App* app = engine::App::CurrentOrNull()) app->Quit();
}

void PopupCrossPromotion::OnEventOK() {
    CloseThen(true);
}

void PopupCrossPromotion::OnEventClose() {
    CloseThen(false);
}

void PopupCrossPromotion::Update() {
    // The promotion's picture, once served, takes the place of the game's own.
    const engine::Node* picture = promotion.Get();
    // A destroyed picture node counts as no picture, so the farewell comes back rather than
    // leaving a hole in the card.
    if (engine::Node* own = farewell.Get()) own->SetActive(!(picture && picture->ActiveSelf()));
}

void PopupCrossPromotion::CloseThen(bool quit) {
    // The callback is moved out of reach before Close, so a second press finds it empty and it
    // runs once. From here on no member is read, which keeps the rest valid even if closing
    // destroys the popup.
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager::Instance().Close();
    // Staying reports true and exiting reports false; the app is told to quit only after the
    // callback has returned.
    if (callback) callback(!quit, {});
    if (!quit) return;
    if (engine::App* app = engine::App::CurrentOrNull()) app->Quit();
}
