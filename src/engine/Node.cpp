/*
 * Keeps a tree in which a parent owns its children and the world holds the roots. Layout setters
 * store a value and call MarkDirty, which flags the subtree; rectangles and world transforms are
 * then worked out on demand from the parent's and cached. Active state is instead pushed down at
 * once, and the world is told of each node that switches. Destroy flags and deactivates a subtree
 * and queues its top node with the world.
 */
#include "engine/Node.h"

#include <algorithm>

#include "engine/Behaviour.h"
#include "engine/Canvas.h"
#include "engine/World.h"

namespace engine {

Node::Node(World& w, std::string n) : world(&w), name(std::move(n)) {}

Node::~Node() {
    // Children first, then components (behaviours unregister themselves on the way).
    children.clear();
    components.clear();
}

Node& Node::CreateChild(std::string childName) {
    auto owned = std::make_unique<Node>(*world, std::move(childName));
    Node& child = *owned;
    child.parent = this;
    child.activeInHierarchy = activeInHierarchy;
    children.push_back(std::move(owned));
    return child;
}

Node* Node::FindChild(std::string_view childName) const {
    for (const auto& c : children)
        if (c->name == childName && !c->destroying) return c.get();
    return nullptr;
}

// Takes one name per step: "Panel/Text" finds Panel here, then Text inside it. Empty parts are
// skipped, so "/Panel//Text" gives the same node and an empty path gives this one.
Node* Node::Find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty() && current) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (!part.empty()) current = current->FindChild(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Node*>(current);
}

bool Node::IsDescendantOf(const Node& other) const {
    for (const Node* n = this; n; n = n->parent)
        if (n == &other) return true;
    return false;
}

Node& Node::Root() {
    Node* n = this;
    while (n->parent) n = n->parent;
    return *n;
}

// The node becomes the last child, or the last root when newParent is null. Without
// keepWorldPosition its layout values stay as they are and count from the new parent.
void Node::SetParent(Node* newParent, bool keepWorldPosition) {
    if (newParent == parent) return;
    if (newParent && (newParent->IsDescendantOf(*this) || newParent->world != world)) return;

    Vec2 worldPos{}, worldScale{};
    float worldRot = 0;
    if (keepWorldPosition) {
        worldPos = Position();
        worldRot = WorldRotation();
        worldScale = LossyScale();
    }

    auto& from = parent ? parent->children : world->roots;
    auto it = std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
    if (it == from.end()) return;
    std::unique_ptr<Node> self = std::move(*it);
    from.erase(it);
    auto& to = newParent ? newParent->children : world->roots;
    to.push_back(std::move(self));
    parent = newParent;
    // Clean flags keep MarkDirty from returning early, so the change of parent reaches the whole
    // subtree.
    transformDirty = false;
    rectDirty = false;
    MarkDirty();

    if (keepWorldPosition) {
        float parentRot = parent ? parent->WorldRotation() : 0.0f;
        Vec2 parentScale = parent ? parent->LossyScale() : Vec2{1, 1};
        // Takes out the new parent's share: world rotation 90 under a parent at 30 leaves 60, and
        // world scale 2 under 4 leaves 0.5. A parent scale of 0 cannot be divided out, so the
        // world value stays.
        rotation = worldRot - parentRot;
        localScale = {parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                      parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y};
        SetLocalPosition(parent ? parent->WorldToLocal(worldPos) : worldPos);
    }
    UpdateActiveInHierarchy(parent ? parent->activeInHierarchy : true);
}

int Node::SiblingIndex() const {
    const auto& list = parent ? parent->children : world->roots;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

// The index is the place after the move: sending A to 2 in A B C D leaves B C D, then gives B C A
// D. Values out of range go to the nearest end.
void Node::SetSiblingIndex(int index) {
    auto& list = parent ? parent->children : world->roots;
    int current = SiblingIndex();
    if (current < 0) return;
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (index == current) return;
    auto self = std::move(list[current]);
    list.erase(list.begin() + current);
    list.insert(list.begin() + index, std::move(self));
}

void Node::SetAsLastSibling() {
    const auto& list = parent ? parent->children : world->roots;
    SetSiblingIndex(static_cast<int>(list.size()) - 1);
}

void Node::SetActive(bool active) {
    if (activeSelf == active) return;
    activeSelf = active;
    UpdateActiveInHierarchy(parent ? parent->activeInHierarchy : true);
}

// The world hears of a parent before its children when they turn on, and after them when they turn
// off. An unchanged node ends the walk, as its children depend on nothing higher up.
void Node::UpdateActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf && !destroying;
    if (now == activeInHierarchy) return;
    activeInHierarchy = now;
    if (now) {
        world->NodeActivated(*this);
        for (std::size_t i = 0; i < children.size(); ++i)
            children[i]->UpdateActiveInHierarchy(activeInHierarchy);
    } else {
        for (std::size_t i = 0; i < children.size(); ++i) children[i]->UpdateActiveInHierarchy(false);
        world->NodeDeactivated(*this);
    }
}

void Node::Destroy() {
    if (destroying) return;
    world->QueueDestroy(*this);
    MarkDestroying();
    // With the flag set this comes out inactive whatever the parent's state, so deactivation
    // happens within Destroy.
    UpdateActiveInHierarchy(parent ? parent->activeInHierarchy : true);
}

void Node::MarkDestroying() {
    destroying = true;
    for (auto& c : children) c->MarkDestroying();
}

void Node::DestroyChildren() {
    for (std::size_t i = 0; i < children.size(); ++i) children[i]->Destroy();
}

void Node::SetAnchors(Vec2 min, Vec2 max) {
    anchorMin = min;
    anchorMax = max;
    MarkDirty();
}
void Node::SetPivot(Vec2 value) {
    pivot = value;
    MarkDirty();
}
void Node::SetAnchoredPosition(Vec2 value) {
    anchoredPosition = value;
    MarkDirty();
}
void Node::SetSizeDelta(Vec2 value) {
    sizeDelta = value;
    MarkDirty();
}
void Node::SetLocalScale(Vec2 value) {
    localScale = value;
    MarkDirty();
}
void Node::SetRotation(float degrees) {
    rotation = degrees;
    MarkDirty();
}

void Node::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {};
    sizeDelta = {};
    MarkDirty();
}

RectF Node::ParentRect() const {
    return parent ? parent->Rect() : Canvas::CanvasRect();
}

// Anchors that meet give sizeDelta itself. Spread ones add it to their share of the parent:
// anchors 0 to 1 in a parent 400 wide with a delta of -16 give 384.
Vec2 Node::Size() const {
    Vec2 span = anchorMax - anchorMin;
    if (span.x == 0 && span.y == 0) return sizeDelta;
    return ParentRect().Size().Scaled(span) + sizeDelta;
}

// Solves Size for the delta: 300 wide under those same anchors needs -100.
void Node::SetSize(Vec2 size) {
    Vec2 span = anchorMax - anchorMin;
    Vec2 spanned = (span.x == 0 && span.y == 0) ? Vec2{} : ParentRect().Size().Scaled(span);
    SetSizeDelta(size - spanned);
}

// The pivot is the origin: a size of 100 by 50 with pivot 0.5, 0.5 starts at -50, -25.
RectF Node::Rect() const {
    if (rectDirty) {
        Vec2 s = Size();
        rectCache = {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
        rectDirty = false;
    }
    return rectCache;
}

// The point in the parent's coordinates that anchoredPosition counts from. Anchors 0.5 and 1 with
// pivot 0.5 give the fraction 0.75, which is 100 in a parent spanning -200 to 200.
Vec2 Node::AnchorReference() const {
    RectF pr = ParentRect();
    Vec2 frac = anchorMin + (anchorMax - anchorMin).Scaled(pivot);
    return pr.Min() + pr.Size().Scaled(frac);
}

Vec2 Node::LocalPosition() const {
    return AnchorReference() + anchoredPosition;
}

void Node::SetLocalPosition(Vec2 value) {
    SetAnchoredPosition(value - AnchorReference());
}

Vec2 Node::Position() const {
    const Affine& t = WorldTransform();
    return {t.tx, t.ty};
}

void Node::SetPosition(Vec2 worldPoint) {
    SetLocalPosition(parent ? parent->WorldToLocal(worldPoint) : worldPoint);
}

void Node::MarkDirty() const {
    // A dirty node's subtree is dirty already (a child is only cleaned after its parent).
    if (transformDirty && rectDirty) return;
    transformDirty = true;
    rectDirty = true;
    for (const auto& c : children) c->MarkDirty();
}

const Affine& Node::WorldTransform() const {
    if (transformDirty) {
        Affine local = Affine::Trs(LocalPosition(), rotation, localScale);
        worldTransform = parent ? parent->WorldTransform() * local : local;
        transformDirty = false;
    }
    return worldTransform;
}

Vec2 Node::WorldToLocal(Vec2 w) const {
    return WorldTransform().Inverse().Apply(w);
}

Vec2 Node::ScreenToLocal(Vec2 screen) const {
    return WorldToLocal(world->GetCanvas().ScreenToCanvas(screen));
}

Vec2 Node::LocalToScreen(Vec2 local) const {
    return world->GetCanvas().CanvasToScreen(LocalToWorld(local));
}

// Testing in local space lets an upright rectangle answer for a rotated or scaled node.
bool Node::ContainsScreenPoint(Vec2 screen) const {
    return Rect().Contains(ScreenToLocal(screen));
}

// The node is set before OnAttached, so the component can reach it there. A behaviour is
// registered even on an inactive node, but activated here only on an active one.
void Node::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.node = this;
    components.push_back(std::move(component));
    c.OnAttached();
    if (c.Kind() == ComponentKind::Behaviour) {
        auto& b = static_cast<Behaviour&>(c);
        world->Register(b);
        if (activeInHierarchy) world->BehaviourActivated(b);
    }
}

void Node::RemoveDestroyedComponents() {
    std::erase_if(components, [](const std::unique_ptr<Component>& c) { return c->destroying; });
}

}  // namespace engine
