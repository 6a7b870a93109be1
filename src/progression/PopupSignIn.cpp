/*
 * Asks for a display name and passes it to the services layer. Open registers the builder when
 * needed, shows the popup, and only then sets the layer and fills the field, so OnShow cannot use
 * either yet. OnEventOK sends the text and closes once the layer accepts it, while OnEventClose
 * leaves without sending anything.
 */
#include "progression/PopupSignIn.h"

#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "platform/GameServicesDesktop.h"
#include "shell/PopupManager.h"
#include "shell/UiBuild.h"

engine::Node& PopupSignIn::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "PopupSignIn");
    PopupSignIn& popup = root.AddComponent<PopupSignIn>();
    // The listeners hold this weak handle, so an event that arrives after the popup is gone does
    // nothing.
    engine::Weak<PopupSignIn> weak(&popup);
    engine::Node& card = UiBuild::Panel(root, {600, 520});
    card.SetName("Card");
    UiBuild::Label(card, "Your Name", 46, {520, 64}, {0, 185}, UiBuild::TEXT_DARK, true);
    UiBuild::Label(card, "Shown to other players on the leaderboard.", 28, {520, 44}, {0, 120}, UiBuild::SECONDARY);

    engine::Node& box = UiBuild::Place(card.CreateChild("NameField"), {480, 84}, {0, 30});
    auto& boxBack = box.AddComponent<engine::Image>();
    boxBack.SetSprite("white");
    boxBack.SetColor(engine::Color::FromHex(0xffffff));
    auto& label = UiBuild::Label(box, "", 34, {450, 80}, {0, 0}, UiBuild::TEXT_DARK);
    auto& input = box.AddComponent<engine::InputField>();
    input.SetTextComponent(&label);
    // The limit comes from the services layer, so the field and the layer share one length.
    input.SetCharacterLimit(static_cast<int>(platform::GameServicesDesktop::NAME_LONGEST));
    // Enter in the field saves the name, as the Save button does.
    input.onSubmit.AddListener([weak](const std::string&) {
        if (PopupSignIn* p = weak.Get()) p->OnEventOK();
    });
    popup.field = &input;

    auto& problem = UiBuild::Label(card, "", 26, {540, 40}, {0, -45}, UiBuild::DANGER);
    problem.GetNode().SetName("Problem");
    popup.problemText = &problem;

    UiBuild::ButtonWithLabel(card, "Save", {260, 96}, {0, -160}, UiBuild::SUCCESS, [weak] {
        if (PopupSignIn* p = weak.Get()) p->OnEventOK();
    }).GetNode().SetName("ButtonOK");
    UiBuild::IconButton(card, "icon_close", {84, 84}, {262, 222}, UiBuild::DANGER, [weak] {
        if (PopupSignIn* p = weak.Get()) p->OnEventClose();
    }).GetNode().SetName("ButtonClose");
    return root;
}

PopupSignIn* PopupSignIn::Open(platform::GameServicesDesktop& layer, PopupClosed onClose) {
    auto& popups = Plover::PopupManager::Instance();
    if (!popups.m_PopupList.GetPopup(TYPE))
        popups.m_PopupList.AddPopup(TYPE, [](engine::Node& parent) -> engine::Node& { return Build(parent); });
    // The result is null when nothing was shown and also when the type was registered with a
    // different popup class; the caller gets nullptr for both.
    auto* popup = dynamic_cast<PopupSignIn*>(popups.Show(TYPE, {}, std::move(onClose)));
    if (!popup) return nullptr;
    popup->services = &layer;
    if (engine::InputField* f = popup->field.Get()) {
        f->SetTextWithoutNotify(layer.DisplayName());
        f->Focus();
    }
    return popup;
}

void PopupSignIn::OnShow(const EventData& inData, PopupClosed onClose) {
    Popup::OnShow(inData, std::move(onClose));
}

void PopupSignIn::OnEventOK() {
    engine::InputField* f = field.Get();
    platform::GameServicesDesktop* layer = services.Get();
    // While an answer is pending, another Enter or Save is dropped, so one request runs at a time.
    if (!f || !layer || waiting) return;
    // An emptied field goes back to the current name, which is then sent like any other text.
    if (f->GetText().empty()) f->SetTextWithoutNotify(layer->DisplayName());
    // Set before the call because the layer may answer inside it; set afterwards, the flag would
    // stay true and block every later try.
    waiting = true;
    engine::Weak<PopupSignIn> weak(this);
    layer->SetDisplayName(f->GetText(), [weak](bool accepted, const std::string& reason) {
        PopupSignIn* p = weak.Get();
        if (!p) return;
        p->waiting = false;
        // After a refusal the popup stays open with the flag already cleared, so the player can
        // correct the name and save again.
        if (!accepted) {
            if (engine::Text* t = p->problemText.Get()) t->SetText(reason);
            return;
        }
        PopupClosed callback = p->onCloseCallback;
        // Emptied before Close, so nothing that runs during closing can report a second time
        // through the member.
        p->onCloseCallback = {};
        Plover::PopupManager::Instance().Close();
        if (callback) callback(false, {});
    });
}

void PopupSignIn::OnEventClose() {
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager::Instance().Close();
    // True stands for cancelled; a saved name reports false.
    if (callback) callback(true, {});
}
