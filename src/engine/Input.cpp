/*
 * Holds the pointers and keys that game code polls. Touch creates a pointer's record when its id
 * is new and Forget drops it, while BeginFrame clears the per-frame flags and so must run before a
 * frame's events are recorded.
 */
#include "engine/Input.h"

#include <algorithm>

#include "engine/Node.h"

namespace engine {

const Input::Pointer* Input::Find(int pointerId) const {
    for (const auto& p : pointers)
        if (p.id == pointerId) return &p;
    return nullptr;
}

std::optional<Vec2> Input::PointerPosition(int pointerId) const {
    if (const Pointer* p = Find(pointerId)) return p->position;
    return std::nullopt;
}

bool Input::IsDown(int pointerId) const {
    const Pointer* p = Find(pointerId);
    return p && p->down;
}

bool Input::AnyDown() const {
    return std::any_of(pointers.begin(), pointers.end(), [](const Pointer& p) { return p.down; });
}

bool Input::KeyPressed(Key key) const {
    // A key's enum value is its bit: Enter is 1, so it is tested with mask 2.
    return (keysThisFrame >> static_cast<unsigned>(key)) & 1u;
}

Input::Pointer& Input::Touch(int pointerId) {
    for (auto& p : pointers)
        if (p.id == pointerId) return p;
    // Adding a record may move the others, so a reference from an earlier call must not be kept
    // across this.
    Pointer& p = pointers.emplace_back();
    p.id = pointerId;
    return p;
}

void Input::Forget(int pointerId) {
    std::erase_if(pointers, [pointerId](const Pointer& p) { return p.id == pointerId; });
}

void Input::BeginFrame() {
    keysThisFrame = 0;
    textThisFrame = false;
    backHeld = backHeldNext;
    pressedThisFrame = false;
    releasedThisFrame = false;
}

}  // namespace engine
