#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Affine.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Vec2.h"

namespace engine {

class World;

// A rectangle in the scene tree. Positions are canvas units with y up. A node's local space has
// its origin at the node's pivot; its rectangle there is Rect(). Its place in the parent is set by
// anchors (fractions of the parent's rectangle), the anchored position (offset of the pivot from
// the anchor reference point) and the size delta (size beyond what the anchors span), then turned
// by a z rotation (degrees, counter-clockwise) and scaled by the local scale.
//
// Nodes are created by World::CreateRoot or Node::CreateChild and owned by their parent (or the
// world). Destroy() is deferred to the end of the frame; keep references as Weak<Node>.
class Node final : public Object {
public:
    Node(World& world, std::string name);
    ~Node() override;

    [[nodiscard]] World* GetWorld() const override { return world; }
    [[nodiscard]] World& GetWorldRef() const { return *world; }
    [[nodiscard]] const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }

    // --- tree -------------------------------------------------------------------------------
    Node& CreateChild(std::string childName);
    [[nodiscard]] Node* Parent() const { return parent; }
    [[nodiscard]] std::size_t ChildCount() const { return children.size(); }
    [[nodiscard]] Node& Child(std::size_t index) const { return *children[index]; }
    [[nodiscard]] Node* FindChild(std::string_view childName) const;  // direct children only
    // A path of child names separated by "/", from this node.
    [[nodiscard]] Node* Find(std::string_view path) const;
    [[nodiscard]] bool IsDescendantOf(const Node& other) const;  // true for the node itself
    [[nodiscard]] Node& Root();
    // Moves this node under newParent (null: a root of the world) as its last child; nothing
    // happens when newParent is already its parent. With keepWorldPosition the node keeps its
    // place, turn and size on screen; otherwise its local values stay as they are.
    void SetParent(Node* newParent, bool keepWorldPosition = true);
    [[nodiscard]] int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // --- active flag and destruction --------------------------------------------------------
    void SetActive(bool active);
    [[nodiscard]] bool ActiveSelf() const { return activeSelf; }
    [[nodiscard]] bool ActiveInHierarchy() const { return activeInHierarchy; }
    // Marks the node and its subtree for destruction at the end of the frame. Until then the
    // node is inactive and IsDestroying() is true.
    void Destroy();
    [[nodiscard]] bool IsDestroying() const { return destroying; }
    // Destroys all children (deferred).
    void DestroyChildren();
    // A decoration (an effect, a guiding hand, a badge on its button's corner) may pass over
    // anything, it and its subtree: no part of the layout, which the layout report leaves out.
    void SetDecoration(bool value) { decoration = value; }
    [[nodiscard]] bool IsDecoration() const { return decoration; }

    // --- rect transform ---------------------------------------------------------------------
    [[nodiscard]] Vec2 AnchorMin() const { return anchorMin; }
    [[nodiscard]] Vec2 AnchorMax() const { return anchorMax; }
    [[nodiscard]] Vec2 Pivot() const { return pivot; }
    [[nodiscard]] Vec2 AnchoredPosition() const { return anchoredPosition; }
    [[nodiscard]] Vec2 SizeDelta() const { return sizeDelta; }
    [[nodiscard]] Vec2 LocalScale() const { return localScale; }
    [[nodiscard]] float Rotation() const { return rotation; }  // z, degrees, counter-clockwise
    void SetAnchors(Vec2 min, Vec2 max);
    void SetAnchor(Vec2 both) { SetAnchors(both, both); }
    void SetPivot(Vec2 value);
    void SetAnchoredPosition(Vec2 value);
    void SetSizeDelta(Vec2 value);
    void SetLocalScale(Vec2 value);
    void SetLocalScale(float uniform) { SetLocalScale({uniform, uniform}); }
    void SetRotation(float degrees);
    // Fills the parent: anchors 0..1, no offsets.
    void Stretch();
    // The actual size (parent span by anchors plus the size delta).
    [[nodiscard]] Vec2 Size() const;
    // Sets the size delta so that Size() becomes the given size under the current anchors.
    void SetSize(Vec2 size);
    // The node's rectangle in its own local space (origin at the pivot).
    [[nodiscard]] RectF Rect() const;
    // The pivot's place in the parent's local space (origin at the parent's pivot).
    [[nodiscard]] Vec2 LocalPosition() const;
    void SetLocalPosition(Vec2 value);
    // The pivot's place in world (canvas) units.
    [[nodiscard]] Vec2 Position() const;
    void SetPosition(Vec2 worldPoint);
    [[nodiscard]] Vec2 LossyScale() const { return WorldTransform().LossyScale(); }
    [[nodiscard]] float WorldRotation() const { return WorldTransform().RotationDegrees(); }

    // Local space to world (canvas units) and back; cached until something above changes.
    [[nodiscard]] const Affine& WorldTransform() const;
    [[nodiscard]] Vec2 LocalToWorld(Vec2 local) const { return WorldTransform().Apply(local); }
    [[nodiscard]] Vec2 WorldToLocal(Vec2 world) const;
    // This node's origin in another node's space.
    [[nodiscard]] Vec2 OriginIn(const Node& space) const { return space.WorldToLocal(LocalToWorld({0.0f, 0.0f})); }
    // Screen pixels (x right, y down, window coordinates) to local space and back.
    [[nodiscard]] Vec2 ScreenToLocal(Vec2 screen) const;
    [[nodiscard]] Vec2 LocalToScreen(Vec2 local) const;
    // Whether a screen point lies within Rect() (turned and scaled as drawn).
    [[nodiscard]] bool ContainsScreenPoint(Vec2 screen) const;
    [[nodiscard]] bool ContainsLocalPoint(Vec2 local) const { return Rect().Contains(local); }

    // --- components -------------------------------------------------------------------------
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        Attach(std::move(owned));
        return ref;
    }
    template <class T>
    [[nodiscard]] T* GetComponent() const {
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) return t;
        return nullptr;
    }
    template <class T>
    T& GetOrAddComponent() {
        if (T* t = GetComponent<T>()) return *t;
        return AddComponent<T>();
    }
    template <class T>
    [[nodiscard]] T* GetComponentInChildren(bool includeInactive = false) const {
        if (T* t = GetComponent<T>(); t && (includeInactive || activeInHierarchy)) return t;
        for (const auto& ch : children)
            if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    [[nodiscard]] T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent)
            if (T* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy) return;
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) out.push_back(t);
        for (const auto& ch : children) ch->GetComponentsInChildren<T>(out, includeInactive);
    }
    [[nodiscard]] const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

private:
    friend class World;
    friend class Component;

    void Attach(std::unique_ptr<Component> component);
    void UpdateActiveInHierarchy(bool parentActive);
    void MarkDirty() const;
    void MarkDestroying();
    [[nodiscard]] RectF ParentRect() const;
    [[nodiscard]] Vec2 AnchorReference() const;  // in the parent's local space
    void RemoveDestroyedComponents();

    World* world;
    std::string name;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::unique_ptr<Component>> components;

    bool activeSelf = true;
    bool activeInHierarchy = true;
    bool destroying = false;
    bool decoration = false;

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100.0f, 100.0f};
    Vec2 localScale{1.0f, 1.0f};
    float rotation = 0.0f;

    mutable bool transformDirty = true;
    mutable bool rectDirty = true;
    mutable Affine worldTransform{};
    mutable RectF rectCache{};
};

}  // namespace engine
