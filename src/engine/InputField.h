#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Signal.h"

namespace engine {

class Text;

// A one-line text box. A click focuses it (one field has the focus per world); typed text goes
// in at the end, Backspace removes the last character, Enter or a click elsewhere ends editing
// (onEndEdit); Enter also submits (onSubmit, before onEndEdit). While it has the focus it owns
// the keyboard: no key but the back key reaches anything else. With Integer content only digits
// and a leading minus are taken.
class InputField : public Behaviour {
public:
    enum class Content : std::uint8_t { Any, Integer, Decimal };

    Signal<const std::string&> onValueChanged;
    Signal<const std::string&> onEndEdit;
    Signal<const std::string&> onSubmit;

    [[nodiscard]] const std::string& GetText() const { return text; }
    void SetText(std::string value);
    void SetTextWithoutNotify(std::string value);
    void SetContent(Content value) { content = value; }
    void SetCharacterLimit(int limit) { characterLimit = limit; }
    // The text component showing the value (made on first use when none is set), and the one
    // shown while empty.
    void SetTextComponent(Text* value);
    [[nodiscard]] Text* TextComponent();
    void SetPlaceholder(Text* value);
    [[nodiscard]] bool IsFocused() const { return focused; }
    void Focus();
    void Unfocus();
    [[nodiscard]] bool Interactable() const { return interactable; }
    void SetInteractable(bool value) { interactable = value; }

    // Input from the world while focused.
    void TypeText(const std::string& utf8);
    void Backspace();
    void Submit();

    void Update() override;
    bool OnPointerDown(const PointerEvent& e) override;
    void OnDisable() override;

private:
    void Refresh();
    [[nodiscard]] bool Accepts(char c, std::size_t position) const;

    std::string text;
    Content content = Content::Any;
    int characterLimit = 0;
    Weak<Text> textComponent;
    Weak<Text> placeholder;
    bool focused = false;
    bool interactable = true;
    float caretTimer = 0.0f;
};

}  // namespace engine
