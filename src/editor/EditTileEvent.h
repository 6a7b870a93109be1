#pragma once

#include <functional>

#include "engine/Behaviour.h"
#include "engine/Vec2.h"

// On each tile of the editor's grid: pressing the pointer on the tile paints it, and so does a
// pointer entering it while held, so a drag paints a stroke. The pressed tile also takes the drag
// itself (the mouse reports no hover while its button is down) and hands on where the pointer is.
class EditTileEvent : public engine::Behaviour {
public:
    std::function<void()> onEvent;
    std::function<void(engine::Vec2 screen)> onDragOver;

    bool OnPointerDown(const engine::PointerEvent& e) override;
    void OnPointerEnter(const engine::PointerEvent& e) override;
    bool OnDrag(const engine::PointerEvent& e) override;
};
