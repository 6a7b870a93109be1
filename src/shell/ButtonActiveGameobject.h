#pragma once

#include "engine/Behaviour.h"
#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/Object.h"

// A button that swaps two child objects for its normal and disabled looks instead of tinting.
class ButtonActiveGameobject : public engine::Behaviour {
public:
    engine::Weak<engine::Node> ObjNormalState;
    engine::Weak<engine::Node> ObjDisabledState;

    void Start() override;
    void Update() override;
    // Applies the look of a button state.
    void DoStateTransition(engine::Button::State state);

private:
    bool hooked = false;
    bool lastInteractable = true;
};
