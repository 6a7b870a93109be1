#pragma once

#include "engine/Object.h"

namespace engine {

class Node;
class World;

// Something attached to a node: a picture, a text, a visibility group, a widget or a game
// behaviour. Components are created with Node::AddComponent<T>() and die with their node.
class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    [[nodiscard]] Node& GetNode() const { return *node; }
    [[nodiscard]] World* GetWorld() const override;
    // Deferred: the component is removed at the end of the frame.
    void Destroy();
    [[nodiscard]] bool IsDestroying() const { return destroying; }

protected:
    // Called once, right after the component is attached to its node.
    virtual void OnAttached() {}

private:
    friend class Node;
    friend class World;
    Node* node = nullptr;
    bool destroying = false;
};

}  // namespace engine
