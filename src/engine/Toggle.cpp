/*
 * Keeps an on/off state, mirrors it onto the checkmark node's active flag and reports changes
 * through a signal.
 */
#include "engine/Toggle.h"

#include "engine/Node.h"

namespace engine {

void Toggle::SetIsOn(bool value) {
    if (isOn == value) return;
    isOn = value;
    // The checkmark is brought up to date first, so listeners find it already matching.
    Refresh();
    onValueChanged.Invoke(isOn);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn = value;
    Refresh();
}

void Toggle::SetCheckmark(Node* mark) {
    checkmark = mark;
    Refresh();
}

bool Toggle::OnPointerDown(const PointerEvent&) {
    return true;
}

void Toggle::OnPointerClick(const PointerEvent&) {
    if (interactable) SetIsOn(!isOn);
}

void Toggle::Refresh() {
    if (Node* n = checkmark.Get()) n->SetActive(isOn);
}

}  // namespace engine
