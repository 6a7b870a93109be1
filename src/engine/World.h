#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Canvas.h"
#include "engine/DrawList.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/RoutineScheduler.h"
#include "engine/TweenRunner.h"

namespace engine {

class Behaviour;
class Clock;
class InputField;

// The scene: root nodes laid out against the canvas, the behaviours on them, their routines and
// tweens, and the pointer dispatch. One frame (Frame()) runs, in order: queued input events ->
// Update -> fixed steps of 0.02 s by accumulator (FixedUpdate, then routines waiting for a fixed
// step) -> routines waiting for a frame, a time or a condition -> tweens -> deferred destroys.
// The backend then builds the draw list and renders it.
class World {
public:
    explicit World(Clock& clock, int windowWidth = 450, int windowHeight = 800);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- tree -------------------------------------------------------------------------------
    Node& CreateRoot(std::string name);
    [[nodiscard]] std::size_t RootCount() const { return roots.size(); }
    [[nodiscard]] Node& Root(std::size_t index) const { return *roots[index]; }
    [[nodiscard]] Node* FindRoot(std::string_view name) const;
    // "root/child/grandchild".
    [[nodiscard]] Node* Find(std::string_view path) const;
    template <class T>
    [[nodiscard]] T* FindObjectOfType(bool includeInactive = false) const {
        for (const auto& r : roots)
            if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // Destroys every node now (OnDestroy runs); used at shutdown and between tests.
    void Clear();

    // --- services of the world --------------------------------------------------------------
    [[nodiscard]] Clock& GetClock() const { return clock; }
    [[nodiscard]] Canvas& GetCanvas() { return canvas; }
    [[nodiscard]] const Canvas& GetCanvas() const { return canvas; }
    [[nodiscard]] Input& GetInput() { return input; }
    [[nodiscard]] const Input& GetInput() const { return input; }
    [[nodiscard]] RoutineScheduler& Routines() { return routines; }
    [[nodiscard]] TweenRunner& Tweens() { return tweens; }

    // --- frame ------------------------------------------------------------------------------
    void QueueInput(InputEvent event);
    void Frame();
    void ProcessInput();
    void RunUpdates();
    void RunFixedSteps();
    void RunRoutines();
    void RunTweens();
    void ProcessDestroys();
    void BuildDrawList(DrawList& out) const;

    // App life cycle, sent to every active behaviour.
    void AppPause();
    void AppResume();
    [[nodiscard]] bool IsPaused() const { return paused; }

    // --- pointer ----------------------------------------------------------------------------
    // The topmost raycast target under a screen point that the pointer may reach (active,
    // enabled, not under a group with blocksInput false, inside every mask above); null if none.
    [[nodiscard]] Node* HitTest(Vec2 screen) const;
    // Movement (screen pixels) after which a press becomes a drag.
    void SetDragThreshold(float pixels) { dragThreshold = pixels; }
    [[nodiscard]] float DragThreshold() const { return dragThreshold; }
    // Switches pointer dispatch off and on (polling state is still kept).
    void SetInputEnabled(bool value) { inputEnabled = value; }
    [[nodiscard]] bool InputEnabled() const { return inputEnabled; }
    void SetFocus(InputField* field);
    [[nodiscard]] InputField* Focus() const { return focus.Get(); }

    [[nodiscard]] std::size_t BehaviourCount() const { return behaviours.size() - freeBehaviourSlots; }
    [[nodiscard]] std::uint64_t UpdatePass() const { return updatePass; }

private:
    friend class Node;
    friend class Behaviour;
    friend class Component;

    void Register(Behaviour& b);
    void Unregister(Behaviour& b);
    void NodeActivated(Node& n);  // becomes active in hierarchy
    void NodeDeactivated(Node& n);
    void BehaviourActivated(Behaviour& b);
    void BehaviourDeactivated(Behaviour& b);
    void QueueDestroy(Node& n);
    void QueueDestroy(Component& c);
    void DestroyNow(Node& n);
    void SendDestroy(Node& n);

    void HandlePointerDown(const InputEvent& e);
    void HandlePointerMove(const InputEvent& e);
    void HandlePointerUp(const InputEvent& e);
    void HandleScroll(const InputEvent& e);
    void UpdateHover(Input::Pointer& p, Node* hit);
    [[nodiscard]] bool ReceivesEvents(const Node& n) const;  // no non-interactable group above
    [[nodiscard]] const Node* HitTestNode(const Node& n, Vec2 screen) const;
    void BuildNode(const Node& n, float alpha, bool clipped, RectF clip, DrawList& out) const;

    Clock& clock;
    Canvas canvas;
    Input input;
    std::vector<std::unique_ptr<Node>> roots;
    std::vector<Behaviour*> behaviours;  // slots; null when freed
    std::size_t freeBehaviourSlots = 0;
    std::vector<Weak<Behaviour>> pendingStart;
    std::vector<Weak<Node>> destroyNodes;
    std::vector<Weak<Component>> destroyComponents;
    std::vector<InputEvent> inputQueue;
    std::vector<InputEvent> inputWork;
    RoutineScheduler routines;
    TweenRunner tweens;
    Weak<InputField> focus;
    float dragThreshold = 10.0f;
    bool inputEnabled = true;
    bool paused = false;
    bool clearing = false;
    std::uint64_t updatePass = 0;
};

}  // namespace engine
