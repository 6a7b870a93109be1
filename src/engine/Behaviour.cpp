/*
 * Passes a behaviour's changes of state on to its world and runs its routines there with the
 * behaviour as their owner; without a world these calls do no more than update local state.
 */
#include "engine/Behaviour.h"

#include "engine/Node.h"
#include "engine/World.h"

namespace engine {

Behaviour::~Behaviour() {
    if (World* w = GetWorld(); w && worldIndex != 0xffffffffu) w->Unregister(*this);
}

void Behaviour::SetEnabled(bool value) {
    if (enabled == value) return;
    enabled = value;
    World* w = GetWorld();
    // On an inactive node only the flag changes, with no call to the world.
    if (!w || !GetNode().ActiveInHierarchy()) return;
    if (value)
        w->BehaviourActivated(*this);
    else
        w->BehaviourDeactivated(*this);
}

bool Behaviour::IsActiveAndEnabled() const {
    return enabled && !IsDestroying() && GetNode().ActiveInHierarchy();
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    World* w = GetWorld();
    if (!w || !IsActiveAndEnabled()) return {};
    return w->Routines().Start(this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle& handle) {
    if (World* w = GetWorld(); w && handle.Id() != 0) w->Routines().Stop(handle.Id());
    // Cleared even when there was nothing to stop.
    handle.Reset();
}

void Behaviour::StopAllRoutines() {
    if (World* w = GetWorld()) w->Routines().StopAllOf(this);
}

}  // namespace engine
