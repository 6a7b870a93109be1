/*
 * Moves a content node inside its viewport node, with input handlers and a per-frame update
 * sharing the content's local position and one velocity. A drag places the content directly while
 * Update measures its speed; after release, Update coasts on that speed and eases the content back
 * inside its limits. Wheel and normalized-position calls place the content at once and clear the
 * velocity. Listeners are told from Update alone, which compares the position with the one it saw
 * last.
 */
#include "engine/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/Clock.h"
#include "engine/Node.h"
#include "engine/RectMask.h"
#include "engine/World.h"

namespace engine {

namespace {

// The content's rectangle in the viewport's local space.
RectF ContentRect(const Node& content, Vec2 pos) {
    RectF r = content.Rect();
    Vec2 s = content.LocalScale();
    // The position is a parameter so that a proposed move can be measured before it is applied.
    // With pos.x 10, r.x -50 and scale 2, the left edge is at -90.
    return {pos.x + r.x * s.x, pos.y + r.y * s.y, r.width * s.x, r.height * s.y};
}

}  // namespace

Node* ScrollView::EnsureContent() {
    Node* c = content.Get();
    // The cached node counts only while it is a live direct child; otherwise a child named
    // "Content" is looked up, then made.
    if (c && c->Parent() == &GetNode() && !c->IsDestroying()) return c;
    c = GetNode().FindChild("Content");
    if (!c) {
        c = &GetNode().CreateChild("Content");
        c->SetAnchors({0, 1}, {1, 1});
        c->SetPivot({0, 1});
        c->SetSizeDelta({0, GetNode().Size().y});
        c->SetAnchoredPosition({0, 0});
    }
    content = c;
    return c;
}

Node& ScrollView::Content() {
    return *EnsureContent();
}

void ScrollView::Awake() {
    if (!GetNode().GetComponent<RectMask>()) GetNode().AddComponent<RectMask>();
    // Without this starting value the first Update could report a change that nobody made.
    lastContent = EnsureContent()->LocalPosition();
}

// Returns the correction to add to pos, zero on an axis that is disabled or within limits. Content
// that fits the viewport is pinned to the left and top. With the viewport top at 50 and taller
// content's top at 30, y is 20.
Vec2 ScrollView::Overshoot(Vec2 pos) const {
    RectF v = GetNode().Rect();
    const Node* contentNode = content.Get();
    if (!contentNode) return {};
    RectF c = ContentRect(*contentNode, pos);
    Vec2 o{};
    if (horizontal) {
        if (c.width <= v.width)
            o.x = v.x - c.x;
        else if (c.x > v.x)
            o.x = v.x - c.x;
        else if (c.x + c.width < v.x + v.width)
            o.x = (v.x + v.width) - (c.x + c.width);
    }
    if (vertical) {
        float ctop = c.y + c.height, vtop = v.y + v.height;
        if (c.height <= v.height)
            o.y = vtop - ctop;
        else if (ctop < vtop)
            o.y = vtop - ctop;
        else if (c.y > v.y)
            o.y = v.y - c.y;
    }
    return o;
}

Vec2 ScrollView::ScreenToViewport(Vec2 screen) const {
    return GetNode().ScreenToLocal(screen);
}

bool ScrollView::OnPointerDown(const PointerEvent&) {
    velocity = {};
    return true;
}

bool ScrollView::OnDrag(const PointerEvent& e) {
    Node* contentNode = EnsureContent();
    if (!dragging) {
        Vec2 d = e.position - e.pressPosition;
        bool wantsX = std::fabs(d.x) > std::fabs(d.y);
        // The larger movement picks the axis, a tie counting as vertical; a drag along a disabled
        // axis is declined and leaves no drag state.
        if ((wantsX && !horizontal) || (!wantsX && !vertical)) return false;
        dragging = true;
        dragStartContent = contentNode->LocalPosition();
        // Measured from the current pointer rather than the press, so the content doesn't jump by
        // the distance already travelled.
        dragStartPointer = ScreenToViewport(e.position);
        velocity = {};
        return true;
    }
    Vec2 offset = ScreenToViewport(e.position) - dragStartPointer;
    if (!horizontal) offset.x = 0;
    if (!vertical) offset.y = 0;
    Vec2 pos = dragStartContent + offset;
    Vec2 o = Overshoot(pos);
    // Pulling 40 units beyond the limit therefore shows only 20.
    pos += o * 0.5f;  // resist past the edges
    contentNode->SetLocalPosition(pos);
    return true;
}

void ScrollView::OnEndDrag(const PointerEvent&) {
    dragging = false;
}

bool ScrollView::OnScroll(Vec2 amount, const PointerEvent&) {
    Node* contentNode = EnsureContent();
    Vec2 pos = contentNode->LocalPosition();
    if (vertical)
        pos.y -= amount.y * 60.0f;
    else if (horizontal)
        pos.x += amount.y * 60.0f;
    if (horizontal && vertical) pos.x += amount.x * 60.0f;
    // The full correction is applied, so the wheel has no elastic overshoot.
    pos += Overshoot(pos);
    velocity = {};
    contentNode->SetLocalPosition(pos);
    return true;
}

void ScrollView::Update() {
    Node* contentNode = EnsureContent();
    float dt = GetNode().GetWorldRef().GetClock().UnscaledDeltaTime();
    Vec2 pos = contentNode->LocalPosition();
    if (dt > 0) {
        if (dragging) {
            Vec2 v = (pos - lastContent) / dt;
            // Blending evens out jerky pointer movement: a 0.02 s frame takes 20% of the new
            // speed.
            velocity = Vec2::Lerp(velocity, v, std::min(1.0f, dt * 10.0f));
        } else {
            Vec2 o = Overshoot(pos);
            if (o.x != 0 || o.y != 0) {
                float k = std::min(1.0f, dt * 12.0f);
                // Easing alone would only approach the edge, so the last half unit is closed in
                // one step.
                if (std::fabs(o.x) < 0.5f)
                    pos.x += o.x;
                else
                    pos.x += o.x * k;
                if (std::fabs(o.y) < 0.5f)
                    pos.y += o.y;
                else
                    pos.y += o.y * k;
                // Leftover speed would otherwise push against the return to the edge.
                if (o.x != 0) velocity.x = 0;
                if (o.y != 0) velocity.y = 0;
            }
            if (inertia && (velocity.x != 0 || velocity.y != 0)) {
                // The power makes slowing independent of frame rate: two half-second steps keep
                // the same fraction as one full second.
                velocity = velocity * std::pow(decelerationRate, dt);
                if (velocity.Length() < 1.0f) velocity = {};
                pos += velocity * dt;
            } else if (!inertia) {
                velocity = {};
            }
            if (pos != contentNode->LocalPosition()) contentNode->SetLocalPosition(pos);
        }
    }
    if (pos != lastContent) onValueChanged.Invoke(NormalizedPosition());
    // Stores the position read before listeners ran, so a move made by a listener is reported on
    // the next Update.
    lastContent = pos;
}

Vec2 ScrollView::NormalizedPosition() const {
    const Node* contentNode = this->content.Get();
    if (!contentNode) return {0, 1};
    RectF v = GetNode().Rect();
    RectF c = ContentRect(*contentNode, contentNode->LocalPosition());
    Vec2 n{0, 1};
    float sx = c.width - v.width, sy = c.height - v.height;
    if (sx > 0) n.x = (v.x - c.x) / sx;
    // With 200 units of hidden height and the content top 50 above the viewport top, y is 0.75.
    if (sy > 0) n.y = 1.0f - ((c.y + c.height) - (v.y + v.height)) / sy;
    return n;
}

void ScrollView::SetNormalizedPosition(Vec2 value) {
    Node* contentNode = EnsureContent();
    RectF v = GetNode().Rect();
    Vec2 pos = contentNode->LocalPosition();
    RectF c = ContentRect(*contentNode, pos);
    float sx = std::max(0.0f, c.width - v.width), sy = std::max(0.0f, c.height - v.height);
    float wantLeft = v.x - std::clamp(value.x, 0.0f, 1.0f) * sx;
    float wantTop = v.y + v.height + (1.0f - std::clamp(value.y, 0.0f, 1.0f)) * sy;
    // Shifting by the edge difference works for any pivot, since moving pos moves the rectangle
    // equally.
    pos.x += wantLeft - c.x;
    pos.y += wantTop - (c.y + c.height);
    velocity = {};
    contentNode->SetLocalPosition(pos);
}

void ScrollView::SetVerticalNormalizedPosition(float value) {
    SetNormalizedPosition({NormalizedPosition().x, value});
}

void ScrollView::SetHorizontalNormalizedPosition(float value) {
    SetNormalizedPosition({value, NormalizedPosition().y});
}

}  // namespace engine
