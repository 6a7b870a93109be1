#pragma once

#include "engine/Behaviour.h"
#include "engine/Signal.h"
#include "engine/Vec2.h"

namespace engine {

class Node;

// A scrolling list. Its node is the viewport (it gets a RectMask); Content() is a child that is
// moved by dragging, the wheel and inertia, kept within the viewport with an elastic edge.
// Normalized position: x 0 = left edge shown .. 1 = right; y 0 = bottom .. 1 = top.
// The content node is made with its pivot and anchors at the viewport's top-left, so items are
// laid out downward from y = 0 with negative y.
class ScrollView : public Behaviour {
public:
    Signal<Vec2> onValueChanged;

    [[nodiscard]] Node& Content();
    // Uses an existing child as the content instead of the made one.
    void SetContent(Node* newContent) { content = newContent; }
    [[nodiscard]] bool Horizontal() const { return horizontal; }
    void SetHorizontal(bool value) { horizontal = value; }
    [[nodiscard]] bool Vertical() const { return vertical; }
    void SetVertical(bool value) { vertical = value; }
    [[nodiscard]] bool Inertia() const { return inertia; }
    void SetInertia(bool value) { inertia = value; }
    // Fraction of velocity kept per second (0.135 by default).
    void SetDecelerationRate(float value) { decelerationRate = value; }
    [[nodiscard]] Vec2 Velocity() const { return velocity; }
    void StopMovement() { velocity = {}; }
    [[nodiscard]] bool IsDragging() const { return dragging; }

    [[nodiscard]] Vec2 NormalizedPosition() const;
    void SetNormalizedPosition(Vec2 value);
    [[nodiscard]] float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
    void SetVerticalNormalizedPosition(float value);
    [[nodiscard]] float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float value);

    void Awake() override;
    void Update() override;
    bool OnPointerDown(const PointerEvent& e) override;
    bool OnDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent& e) override;
    bool OnScroll(Vec2 amount, const PointerEvent& e) override;

private:
    [[nodiscard]] Vec2 Overshoot(Vec2 contentPos) const;  // how far content lies beyond its limits
    [[nodiscard]] Vec2 ScreenToViewport(Vec2 screen) const;
    Node* EnsureContent();

    Weak<Node> content;
    bool horizontal = false;
    bool vertical = true;
    bool inertia = true;
    bool dragging = false;
    float decelerationRate = 0.135f;
    Vec2 velocity{};
    Vec2 dragStartContent{};
    Vec2 dragStartPointer{};
    Vec2 lastContent{};
};

}  // namespace engine
