#pragma once

#include <cstddef>
#include <string>

#include "engine/Node.h"

// The first node of that name at or below `from`, depth first; activeOnly: only a node active in
// the hierarchy (what a player can see and tap).
inline engine::Node* FindNamed(engine::Node& from, const std::string& name, bool activeOnly = true) {
    if (from.Name() == name && (!activeOnly || from.ActiveInHierarchy())) return &from;
    for (std::size_t i = 0; i < from.ChildCount(); ++i)
        if (engine::Node* n = FindNamed(from.Child(i), name, activeOnly)) return n;
    return nullptr;
}
