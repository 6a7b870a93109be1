#pragma once

#include "engine/Vec2.h"

namespace engine {

// Pointer ids: the left mouse button is MOUSE_POINTER_ID; touches use their finger index from 0.
inline constexpr int MOUSE_POINTER_ID = -1;

// What a behaviour receives with each pointer event. Positions are screen pixels (x right,
// y down); turn them into a node's space with Node::ScreenToLocal.
struct PointerEvent {
    int pointerId = MOUSE_POINTER_ID;
    Vec2 position{};               // where the pointer is now
    Vec2 delta{};                  // movement since the last event of this pointer
    Vec2 pressPosition{};          // where it went down
    bool dragging = false;         // moved beyond the drag threshold since it went down
    bool eligibleForClick = true;  // false once a drag was taken by another node
};

}  // namespace engine
