/*
 * Reaches the world through the owning node and queues the component's deferred removal there.
 */
#include "engine/Component.h"

#include "engine/Behaviour.h"

#include "engine/Node.h"
#include "engine/World.h"

namespace engine {

World* Component::GetWorld() const {
    return node ? node->GetWorld() : nullptr;
}

void Component::Destroy() {
    // A second call returns here, so the component is not queued twice.
    if (destroying || !node) return;
    destroying = true;
    World& w = node->GetWorldRef();
    w.QueueDestroy(*this);
    if (kind == ComponentKind::Behaviour) w.BehaviourDeactivated(static_cast<Behaviour&>(*this));
}

}  // namespace engine
