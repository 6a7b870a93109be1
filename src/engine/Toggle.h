#pragma once

#include "engine/Behaviour.h"
#include "engine/Signal.h"

namespace engine {

class Node;

// An on/off switch: a click flips it. The checkmark node (optional) is shown exactly when on.
class Toggle : public Behaviour {
public:
    Signal<bool> onValueChanged;

    [[nodiscard]] bool IsOn() const { return isOn; }
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);
    void SetCheckmark(Node* node);
    [[nodiscard]] bool Interactable() const { return interactable; }
    void SetInteractable(bool value) { interactable = value; }

    bool OnPointerDown(const PointerEvent& e) override;
    void OnPointerClick(const PointerEvent& e) override;

private:
    void Refresh();
    bool isOn = false;
    bool interactable = true;
    Weak<Node> checkmark;
};

}  // namespace engine
