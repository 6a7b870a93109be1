#pragma once

#include "engine/Behaviour.h"
#include "engine/Node.h"
#include "engine/Object.h"
#include "engine/Tween.h"

// The press feedback of a button: a short squash and stretch while held, back to rest on release
// or when the pointer leaves.
class CommonButtonAnimation : public engine::Behaviour {
public:
    bool IsLocked = false;
    engine::Weak<engine::Node> root;  // the node to scale; this node when empty
    float amount = 0.05f;
    float duration = 0.05f;  // kept for the editor; the steps use their own times
    float multiplier = 1.0f;
    bool pressed = false;

    bool OnPointerDown(const engine::PointerEvent& e) override;
    void OnPointerUp(const engine::PointerEvent& e) override;
    void OnPointerExit(const engine::PointerEvent& e) override;

protected:
    void OnAttached() override;

private:
    engine::Node& Target();
    void Release();
    engine::TweenHandle tween;
};
