#pragma once

#include <functional>

#include "engine/Behaviour.h"

// On each tile of the editor's grid: pressing the pointer on the tile paints it, and so does the
// mouse entering it with its button held, so a drag paints a stroke.
class EditTileEvent : public engine::Behaviour {
public:
    std::function<void()> onEvent;

    bool OnPointerDown(const engine::PointerEvent& e) override;
    void OnPointerEnter(const engine::PointerEvent& e) override;
};
