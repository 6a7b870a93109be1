#pragma once

#include "engine/Component.h"

namespace engine {

// Controls a whole subtree: alpha multiplies everything drawn below (0 also skips drawing);
// interactable false lets the subtree still catch the pointer but none of it receives events;
// blocksInput false lets the pointer pass through the subtree to what lies beneath.
// Groups nest: alphas multiply, and any group above with interactable or blocksInput false wins.
class VisibilityGroup : public Component {
public:
    VisibilityGroup() : Component(ComponentKind::VisibilityGroup) {}
    VisibilityGroup(float alpha_, bool interactable_, bool blocksInput_)
        : Component(ComponentKind::VisibilityGroup),
          alpha(alpha_),
          interactable(interactable_),
          blocksInput(blocksInput_) {}

    [[nodiscard]] float Alpha() const { return alpha; }
    void SetAlpha(float value) { alpha = value; }
    [[nodiscard]] bool Interactable() const { return interactable; }
    void SetInteractable(bool value) { interactable = value; }
    [[nodiscard]] bool BlocksInput() const { return blocksInput; }
    void SetBlocksInput(bool value) { blocksInput = value; }
    // Shown: alpha 1, interactable, blocking. Hidden: alpha 0, neither.
    void Show() {
        alpha = 1.0f;
        interactable = true;
        blocksInput = true;
    }
    void Hide() {
        alpha = 0.0f;
        interactable = false;
        blocksInput = false;
    }

private:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksInput = true;
};

}  // namespace engine
