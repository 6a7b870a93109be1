/*
 * Runs an editable line of text: focus, typing, filtering and a blinking caret. TypeText and
 * Backspace build a new string and pass it to SetText, which redraws and notifies only on a real
 * change. Refresh copies the text to the label, and Unfocus ends an edit by running onEndEdit.
 * Typing, deleting and submitting do nothing without focus.
 */
#include "engine/InputField.h"

#include <SDL.h>

#include <cctype>

#include "engine/Clock.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/World.h"

namespace engine {

void InputField::SetText(std::string value) {
    if (value == text) return;
    text = std::move(value);
    Refresh();
    onValueChanged.Invoke(text);
}

void InputField::SetTextWithoutNotify(std::string value) {
    text = std::move(value);
    Refresh();
}

void InputField::SetTextComponent(Text* value) {
    textComponent = value;
    // What the player types is theirs: never translated.
    if (value) value->SetTranslatable(false);
}
void InputField::SetPlaceholder(Text* value) {
    placeholder = value;
}

Text* InputField::TextComponent() {
    if (!textComponent) {
        Node& label = GetNode().CreateChild("Text");
        label.Stretch();
        label.SetSizeDelta({-16, 0});
        auto& t = label.AddComponent<Text>("", 28.0f);
        t.SetColor(Color(0.1f, 0.1f, 0.1f, 1));
        t.SetAlignment(TextAlign::Left);
        t.SetWrap(false);
        t.SetTranslatable(false);
        // Must be set before Refresh, which calls this method again and would otherwise create
        // labels without end.
        textComponent = &t;
        Refresh();
    }
    return textComponent.Get();
}

void InputField::Focus() {
    if (focused || !interactable) return;
    focused = true;
    caretTimer = 0;
    GetNode().GetWorldRef().SetFocus(this);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
    Refresh();
}

void InputField::Unfocus() {
    if (!focused) return;
    // Cleared first, so a call to Unfocus from anything below returns at once and onEndEdit runs
    // once per edit.
    focused = false;
    World& w = GetNode().GetWorldRef();
    // Focus is given up only if this field still has it, so a field that has taken over keeps it.
    if (w.Focus() == this) w.SetFocus(nullptr);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
    Refresh();
    onEndEdit.Invoke(text);
}

bool InputField::Accepts(char c, std::size_t position) const {
    switch (content) {
        case Content::Any:
            return c != '\n' && c != '\r';
        case Content::Integer:
            return std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && position == 0);
        case Content::Decimal:
            return std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && position == 0) ||
                   (c == '.' && text.find('.') == std::string::npos);
    }
    return false;
}

void InputField::TypeText(const std::string& utf8) {
    if (!focused) return;
    std::string next = text;
    for (char c : utf8) {
        if (characterLimit > 0 && static_cast<int>(next.size()) >= characterLimit) break;
        // Numeric fields skip every byte of a multi-byte character, as digits, sign and point are
        // all ASCII.
        if (content != Content::Any && (static_cast<unsigned char>(c) & 0x80)) continue;
        // The position is the length built so far: "-" is taken in an empty numeric field but
        // dropped after "12".
        if (!Accepts(c, next.size())) continue;
        next += c;
    }
    SetText(std::move(next));
}

void InputField::Backspace() {
    if (!focused || text.empty()) return;
    std::string next = text;
    // Drop one whole UTF-8 character.
    std::size_t i = next.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(next[i]) & 0xC0) == 0x80) --i;
    // The loop above steps back over continuation bytes to the lead byte. For "né" (6E C3 A9) it
    // stops at 1, leaving "n".
    next.erase(i);
    SetText(std::move(next));
}

void InputField::Submit() {
    if (!focused) return;
    // A copy, so a handler that changes the field does not alter the string it was given. Focus
    // ends afterwards, so onSubmit runs before onEndEdit.
    const std::string submitted = text;
    onSubmit.Invoke(submitted);
    Unfocus();
}

void InputField::Update() {
    if (!focused) return;
    caretTimer += GetNode().GetWorldRef().GetClock().UnscaledDeltaTime();
    // The caret runs on a one-second cycle, shown in the first half. Keeping the remainder holds
    // the rhythm steady.
    if (caretTimer >= 1.0f) caretTimer -= 1.0f;
    Refresh();
}

bool InputField::OnPointerDown(const PointerEvent&) {
    if (interactable) Focus();
    return true;
}

void InputField::OnDisable() {
    Unfocus();
}

void InputField::Refresh() {
    Text* t = TextComponent();
    std::string shown = text;
    // The caret goes only into the shown copy, never into the value that handlers receive.
    if (focused && caretTimer < 0.5f) shown += "|";
    t->SetText(shown);
    if (Text* p = placeholder.Get()) p->GetNode().SetActive(text.empty() && !focused);
}

}  // namespace engine
