/*
 * Provides simple placeholder popups and registers them for types that have no popup of their own.
 * PopupStandIns::Register first lets the store add its popups, then goes through a small table and
 * adds a builder for each type still free. Such a builder calls PopupStandIn::Build with the texts
 * and icon of its table row. Both buttons on the card lead to OnEventClose.
 */
#include "economy/PopupStandIns.h"

#include "engine/Node.h"
#include "monetisation/StorePopups.h"
#include "engine/Text.h"
#include "shell/PopupManager.h"
#include "shell/UiBuild.h"

void PopupStandIn::OnShow(const EventData& inData, PopupClosed onClose) {
    Popup::OnShow(inData, std::move(onClose));
}

void PopupStandIn::OnEventClose() {
    PopupClosed callback = onCloseCallback;
    // Cleared first, so closing again cannot call the same callback a second time.
    onCloseCallback = {};
    Plover::PopupManager::Instance().Close();
    if (callback) callback(false, {});
}

engine::Node& PopupStandIn::Build(engine::Node& parent, const std::string& name, const std::string& titleText,
                                  const std::string& messageText, const std::string& icon) {
    engine::Node& root = UiBuild::FullScreen(parent, name);
    PopupStandIn& popup = root.AddComponent<PopupStandIn>();
    engine::Node& card = UiBuild::Panel(root, {600, 480});
    card.SetName("Card");
    UiBuild::Icon(card, icon, {110, 110}, {0, 140}, UiBuild::PRIMARY);
    popup.title = &UiBuild::Label(card, titleText, 46, {540, 64}, {0, 40}, UiBuild::TEXT_DARK, true);
    popup.message = &UiBuild::Label(card, messageText, 30, {520, 100}, {0, -50}, UiBuild::SECONDARY);
    // Shared by both buttons. It turns null once the popup is destroyed, which makes a late press
    // harmless.
    engine::Weak<PopupStandIn> weak(&popup);
    UiBuild::ButtonWithLabel(card, "OK", {240, 92}, {0, -168}, UiBuild::PRIMARY,
                             [weak] {
                                 if (PopupStandIn* p = weak.Get()) p->OnEventClose();
                             })
        .GetNode()
        .SetName("ButtonOK");
    UiBuild::IconButton(card, "icon_close", {84, 84}, {262, 202}, UiBuild::DANGER,
                        [weak] {
                            if (PopupStandIn* p = weak.Get()) p->OnEventClose();
                        })
        .GetNode()
        .SetName("ButtonClose");
    return root;
}

void PopupStandIns::Register(Plover::PopupManager& manager) {
    // The store's popups are real; stand-ins remain only for the types still to come.
    StorePopups::Register(manager);
    struct Entry {
        PopupType type;
        const char* name;
        const char* title;
        const char* message;
        const char* icon;
    };
    // Another placeholder needs only another row here.
    static const Entry entries[] = {
        {PopupType::PopupCrossPromotion, "PopupCrossPromotion", "More Games",
         "Our other games will be shown here.", "icon_star"},
    };
    for (const Entry& e : entries) {
        if (manager.m_PopupList.GetPopup(e.type)) continue;
        // The builder captures its own copy of the row. The pointers inside refer to string
        // literals, so they stay valid however late the popup is built.
        const Entry entry = e;
        manager.m_PopupList.AddPopup(entry.type, [entry](engine::Node& parent) -> engine::Node& {
            return PopupStandIn::Build(parent, entry.name, entry.title, entry.message, entry.icon);
        });
    }
}
