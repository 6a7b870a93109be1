/*
 * Builds the add-pack dialog as a node tree and turns the typed text into a new or copied pack.
 * Build wires both buttons to their handlers and returns the popup hidden; `packs` must be set
 * before OK can do anything, and `onConfirm` is optional.
 */
#include "editor/PopupAddPack.h"

#include "editor/EditorPackData.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "shell/UiBuild.h"

PopupAddPack& PopupAddPack::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "PopupAddPack", UiBuild::BACKGROUND.WithAlpha(0.75f));
    engine::Node& panel = UiBuild::Panel(root, {560, 380});
    panel.SetName("Panel");
    UiBuild::Label(panel, "Add Pack", 40, {500, 60}, {0, 135}, UiBuild::TEXT_DARK, true);
    UiBuild::Label(panel, "Pack id, or \"new.copied\" to copy a pack", 22, {500, 36}, {0, 85}, UiBuild::SECONDARY);
    engine::Node& box = UiBuild::Panel(panel, {460, 72}, {0, 20}, engine::Color::White(), false);
    box.SetName("PackName");
    engine::Text& text = UiBuild::Label(box, "", 32, {430, 60}, {0, 0}, UiBuild::TEXT_DARK);
    engine::Text& hint = UiBuild::Label(box, "e.g. 7 or 7.1", 32, {430, 60}, {0, 0}, UiBuild::SECONDARY);
    auto& field = box.AddComponent<engine::InputField>();
    field.SetTextComponent(&text);
    field.SetPlaceholder(&hint);
    field.SetCharacterLimit(32);
    auto& popup = root.AddComponent<PopupAddPack>();
    popup.packNameInputField = &field;
    engine::Weak<PopupAddPack> self(&popup);
    UiBuild::ButtonWithLabel(panel, "Cancel", {220, 84}, {-125, -120}, UiBuild::SECONDARY, [self] {
        if (PopupAddPack* p = self.Get()) p->OnEventCancel();
    }).GetNode().SetName("Cancel");
    UiBuild::ButtonWithLabel(panel, "OK", {220, 84}, {125, -120}, UiBuild::PRIMARY, [self] {
        if (PopupAddPack* p = self.Get()) p->OnEventConfirm();
    }).GetNode().SetName("OK");
    root.SetActive(false);
    return popup;
}

void PopupAddPack::Awake() {
    GetNode().SetActive(false);
}

void PopupAddPack::Open() {
    if (engine::InputField* field = packNameInputField.Get()) field->SetText("");
    GetNode().SetActive(true);
    GetNode().SetAsLastSibling();
    if (engine::InputField* field = packNameInputField.Get()) field->Focus();
}

// Input that cannot be used returns early, which leaves the popup open for correction and
// `onConfirm` uncalled.
void PopupAddPack::OnEventConfirm() {
    engine::InputField* field = packNameInputField.Get();
    if (!field || field->GetText().empty() || !packs) return;
    const std::string& input = field->GetText();
    const auto dot = input.find('.');
    if (dot != std::string::npos) {
        // Only the first dot splits: "7.1" gives id "7" and source "1", while "7.1.2" gives source
        // "1.2". ".1" has an empty id and is refused.
        const std::string id = input.substr(0, dot);
        const std::string from = input.substr(dot + 1);
        EditorPack* origin = packs->GetPack(from);
        if (id.empty() || !origin) return;
        packs->AddNewCopy(id, *origin);
    } else {
        if (packs->GetPack(input)) return;
        packs->AddNewPack(input);
    }
    GetNode().SetActive(false);
    // Calls a copy, so the callback may replace or clear `onConfirm` while it runs. The popup is
    // already hidden, so the callback can also open it again.
    if (auto confirm = onConfirm) confirm();
}

// Drops the callback, so it must be set again before a later OK can report; confirming leaves it
// set.
void PopupAddPack::OnEventCancel() {
    onConfirm = {};
    GetNode().SetActive(false);
}
