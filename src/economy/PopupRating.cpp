/*
 * Shows a card with five stars that invites the player to rate the game. Both buttons end the
 * popup the same way: the close callback is taken out, the popup is closed, then the callback
 * runs. The OK button afterwards opens the store page from the settings.
 */
#include "economy/PopupRating.h"

#include "board/GamePopups.h"
#include "engine/App.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "platform/Browser.h"
#include "shell/PopupManager.h"
#include "shell/PopupUtils.h"
#include "shell/UiBuild.h"
#include "tables/Settings.h"

void PopupRating::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(GamePopup::PopupRating,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

engine::Node& PopupRating::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "PopupRating");
    PopupRating& popup = root.AddComponent<PopupRating>();
    popup.ShowOpenCloseTweenEffect = false;  // it slides in instead
    engine::Node& card = UiBuild::Panel(root, {600, 560});
    card.SetName("Card");
    // Centres the five stars on the card: i = 0 gives x = -184, i = 2 gives 0 and i = 4 gives 184.
    for (int i = 0; i < 5; ++i)
        UiBuild::Icon(card, "icon_star", {80, 80}, {(static_cast<float>(i) - 2.0f) * 92.0f, 150},
                      UiBuild::GOLD);
    UiBuild::Label(card, "Enjoying Tessara?", 46, {540, 64}, {0, 60}, UiBuild::TEXT_DARK, true);
    UiBuild::Label(card, "Tell us what you think with a rating in the store.", 30, {500, 100}, {0, -40},
                   UiBuild::SECONDARY);
    engine::Weak<PopupRating> weak(&popup);
    UiBuild::ButtonWithLabel(card, "Rate Now", {300, 100}, {0, -180}, UiBuild::SUCCESS,
                             [weak] {
                                 if (PopupRating* p = weak.Get()) p->OnEventOK();
                             })
        .GetNode()
        .SetName("ButtonOK");
    UiBuild::IconButton(card, "icon_close", {84, 84}, {262, 242}, UiBuild::DANGER,
                        [weak] {
                            if (PopupRating* p = weak.Get()) p->OnEventClose();
                        })
        .GetNode()
        .SetName("ButtonClose");
    return root;
}

void PopupRating::OnShow(const EventData& inData, PopupClosed onClose) {
    Popup::OnShow(inData, std::move(onClose));
    PopupUtils::SlideInFromRandomSide(GetNode(), 0.4f);
}

void PopupRating::OnEventOK() {
    // Closed before the callback runs, so a popup the callback opens is not the one closed.
    PopupClosed callback = onCloseCallback;
    // Emptied before closing, so a repeated call finds no callback and cannot report twice. From
    // Close onwards only locals and shared services are used, no members of the popup.
    onCloseCallback = {};
    Plover::PopupManager::Instance().Close();
    if (callback) callback(false, {});
    // With an empty setting the popup still closes and reports, but no page is opened. The result
    // of opening is dropped on purpose.
    const std::string url = tables::Settings::Instance().Get("store_page_url");
    if (!url.empty()) (void)platform::Browser::Open(url);
}

// Passes the callback the same arguments as OnEventOK, so the opener cannot tell from them which
// button was pressed.
void PopupRating::OnEventClose() {
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager::Instance().Close();
    if (callback) callback(false, {});
}
