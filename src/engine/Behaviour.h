#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/PointerEvent.h"
#include "engine/Routine.h"

namespace engine {

// A component with a life cycle: game components (screens, popups, services, the board) derive
// from it. The world calls, in this order: Awake (when first active), OnEnable, Start (before its
// first Update), then each frame Update and at each fixed step (0.02 s) FixedUpdate while the
// behaviour is enabled and its node active; OnDisable when it stops being active; OnDestroy when
// it is destroyed.
//
// Pointer events: the world finds the topmost raycast target under the pointer and walks up from
// its node. The first node with a behaviour that answers true from OnPointerDown receives the
// press; its behaviours get OnPointerUp and OnPointerClick later. The first node (from the hit up)
// with a behaviour answering true from OnDrag receives the drag once the pointer has moved past
// the drag threshold, and OnEndDrag at release. Enter and exit follow the node under the pointer.
class Behaviour : public Component {
public:
    Behaviour() : Component(ComponentKind::Behaviour) {}
    ~Behaviour() override;

    [[nodiscard]] bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    // Enabled and on an active node: it receives updates and events.
    [[nodiscard]] bool IsActiveAndEnabled() const;

    // Starts a routine on this behaviour. It runs at once up to its first wait. Routines stop when
    // the behaviour is disabled, its node deactivated, or it is destroyed; starting one on an
    // inactive behaviour does nothing and answers an empty handle.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnAppPause() {}
    virtual void OnAppResume() {}

    // Answer true to take the press (see above).
    virtual bool OnPointerDown(const PointerEvent&) { return false; }
    virtual void OnPointerUp(const PointerEvent&) {}
    // Sent to the pressed node when released over it with eligibleForClick.
    virtual void OnPointerClick(const PointerEvent&) {}
    // Answer true to take the drag; later drag events of that pointer go straight here. While
    // nobody has taken it, every move asks again (from the pressed node upward).
    virtual bool OnDrag(const PointerEvent&) { return false; }
    virtual void OnEndDrag(const PointerEvent&) {}
    virtual void OnPointerEnter(const PointerEvent&) {}
    virtual void OnPointerExit(const PointerEvent&) {}
    // Mouse wheel over the node (or its children); answer true to consume it.
    virtual bool OnScroll(Vec2 /*amount*/, const PointerEvent&) { return false; }

private:
    friend class World;
    bool enabled = true;
    bool awoken = false;
    bool started = false;
    bool enabledCalled = false;              // OnEnable sent and OnDisable not yet
    std::uint32_t worldIndex = 0xffffffffu;  // slot in the world's behaviour list
};

}  // namespace engine
