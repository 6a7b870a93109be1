/*
 * Shows one of two child nodes according to whether the button on the same node is interactable.
 * Start applies the first look, then Update polls the flag and switches the nodes when it changes.
 */
#include "shell/ButtonActiveGameobject.h"

void ButtonActiveGameobject::Start() {
    if (engine::Button* button = GetNode().GetComponent<engine::Button>()) {
        button->SetTint(false);
        lastInteractable = button->IsInteractable();
        // Applied here because Update reacts to changes only and would leave the initial look
        // unset.
        DoStateTransition(lastInteractable ? engine::Button::State::Normal : engine::Button::State::Disabled);
        hooked = true;
    }
}

void ButtonActiveGameobject::Update() {
    // The button reports press states; the disabled look follows its interactable flag.
    engine::Button* button = GetNode().GetComponent<engine::Button>();
    // Without a button at Start, hooked stays false and later frames do nothing.
    if (!button || !hooked) return;
    const bool now = button->IsInteractable();
    if (now != lastInteractable) {
        lastInteractable = now;
        DoStateTransition(now ? engine::Button::State::Normal : engine::Button::State::Disabled);
    }
}

void ButtonActiveGameobject::DoStateTransition(engine::Button::State state) {
    // Either node may be missing; the other is still switched.
    engine::Node* normal = ObjNormalState.Get();
    engine::Node* disabled = ObjDisabledState.Get();
    if (state == engine::Button::State::Normal) {
        if (normal) normal->SetActive(true);
        if (disabled) disabled->SetActive(false);
    } else if (state == engine::Button::State::Disabled) {
        if (normal) normal->SetActive(false);
        if (disabled) disabled->SetActive(true);
    }
}
