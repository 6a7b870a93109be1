/*
 * Plays a squash and stretch on press and eases back to the rest scale on release or exit. One
 * tween handle is shared by both, and each kills the running tween first so that two never drive
 * the scale together.
 */
#include "shell/CommonButtonAnimation.h"

#include "engine/Tweens.h"

void CommonButtonAnimation::OnAttached() {
    // The rest scale comes from this node's x, even when root names another node to scale.
    multiplier = GetNode().LocalScale().x;
}

engine::Node& CommonButtonAnimation::Target() {
    if (engine::Node* r = root.Get()) return *r;
    return GetNode();
}

bool CommonButtonAnimation::OnPointerDown(const engine::PointerEvent&) {
    if (IsLocked) return false;
    tween.Kill();
    pressed = true;
    engine::Node& t = Target();
    const float m = multiplier;
    auto& seq = engine::MakeSequence(t);
    // With amount 0.05 and multiplier 1 the scale goes to (0.95, 1.05), (1.05, 0.95), then (1, 1),
    // in 0.3 seconds.
    seq.Append(engine::TweenScale(t, engine::Vec2{1 - amount, 1 + amount} * m, 0.1f))
        .Append(engine::TweenScale(t, engine::Vec2{1 + amount, 1 - amount} * m, 0.1f))
        .Append(engine::TweenScale(t, engine::Vec2{1, 1} * m, 0.1f));
    tween = seq;
    return false;  // the button on the same node takes the press
}

void CommonButtonAnimation::Release() {
    if (IsLocked) return;
    tween.Kill();
    pressed = false;
    tween = engine::TweenScale(Target(), engine::Vec2{1, 1} * multiplier, 0.05f);
}

void CommonButtonAnimation::OnPointerUp(const engine::PointerEvent&) {
    Release();
}

void CommonButtonAnimation::OnPointerExit(const engine::PointerEvent&) {
    if (pressed) Release();
}
