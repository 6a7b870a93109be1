/*
 * Turns pointer events into a visual state and a click signal. The handlers choose a state from
 * the press and from IsInteractable; SetState then stores it, tints the target and signals a
 * change. Update repeats the choice once a frame, so a visibility group switched above the button
 * shows without any event.
 */
#include "engine/Button.h"

#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/VisibilityGroup.h"

namespace engine {

void Button::Awake() {
    if (!target) target = static_cast<Graphic*>(GetNode().GetComponent<Image>());
    SetState(IsInteractable() ? State::Normal : State::Disabled);
}

void Button::SetInteractable(bool value) {
    interactable = value;
    // A held press is dropped, so switching the button back on does not show it pressed.
    if (!value) pressed = false;
    SetState(IsInteractable() ? (pressed ? State::Pressed : State::Normal) : State::Disabled);
}

bool Button::IsInteractable() const {
    if (!interactable) return false;
    // Starts at the button's own node and goes up to the root; one group that is not interactable
    // is enough to refuse.
    for (const Node* n = &GetNode(); n; n = n->Parent())
        for (const auto& c : n->Components())
            if (c->Kind() == ComponentKind::VisibilityGroup &&
                !static_cast<const VisibilityGroup&>(*c).Interactable())
                return false;
    return true;
}

void Button::SetColors(Color normal, Color pressedTint, Color disabled) {
    normalColor = normal;
    pressedColor = pressedTint;
    disabledColor = disabled;
    ApplyTint();
}

void Button::Click() {
    // Asked again here, since the button may have been switched off between press and release.
    if (IsInteractable()) onClick.Invoke();
}

void Button::Update() {
    // Groups above may change without telling the button.
    State wanted = IsInteractable() ? (pressed ? State::Pressed : State::Normal) : State::Disabled;
    if (wanted != state) SetState(wanted);
}

bool Button::OnPointerDown(const PointerEvent&) {
    if (!IsInteractable()) return true;  // still takes the press so nothing below reacts
    pressed = true;
    hovered = true;
    SetState(State::Pressed);
    return true;
}

void Button::OnPointerUp(const PointerEvent&) {
    pressed = false;
    SetState(IsInteractable() ? State::Normal : State::Disabled);
}

void Button::OnPointerClick(const PointerEvent&) {
    Click();
}

void Button::OnPointerExit(const PointerEvent&) {
    hovered = false;
    if (pressed) SetState(IsInteractable() ? State::Normal : State::Disabled);
}

void Button::OnPointerEnter(const PointerEvent&) {
    hovered = true;
    if (pressed && IsInteractable()) SetState(State::Pressed);
}

void Button::SetState(State s) {
    bool changed = s != state;
    state = s;
    ApplyTint();
    // The signal comes last and only on a real change, so its receivers read the new state from
    // CurrentState.
    if (changed) onStateChanged.Invoke(s);
}

void Button::ApplyTint() {
    Graphic* g = target.Get();
    if (!tint || !g) return;
    const Color& t =
        state == State::Pressed ? pressedColor : (state == State::Disabled ? disabledColor : normalColor);
    g->SetTint(t);
}

}  // namespace engine
