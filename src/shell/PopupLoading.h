#pragma once

#include "shell/Popup.h"

namespace engine {
class Node;
}

// The loading popup: a dim card with a turning ring; it ignores the blocker and the back key.
class PopupLoading : public Popup {
public:
    static engine::Node& Build(engine::Node& parent);
    void Update() override;
};
