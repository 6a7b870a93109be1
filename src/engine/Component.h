#pragma once

#include "engine/Object.h"

namespace engine {

class Node;
class World;

// Something attached to a node: a picture, a text, a visibility group, a widget or a game
// behaviour. Components are created with Node::AddComponent<T>() and die with their node.
// What a component is, so the world's passes need no type tests.
enum class ComponentKind : unsigned char { Other, Graphic, VisibilityGroup, RectMask, Behaviour };

class Component : public Object {
public:
    Component() = default;
    explicit Component(ComponentKind kind_) : kind(kind_) {}
    ~Component() override = default;

    [[nodiscard]] Node& GetNode() const { return *node; }
    [[nodiscard]] World* GetWorld() const override;
    // Deferred: the component is removed at the end of the frame.
    void Destroy();
    [[nodiscard]] bool IsDestroying() const { return destroying; }
    [[nodiscard]] ComponentKind Kind() const { return kind; }

protected:
    // Called once, right after the component is attached to its node.
    virtual void OnAttached() {}

private:
    friend class Node;
    friend class World;
    Node* node = nullptr;
    ComponentKind kind = ComponentKind::Other;
    bool destroying = false;
};

}  // namespace engine
