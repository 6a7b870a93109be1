#include "editor/EditTileEvent.h"

#include "engine/App.h"
#include "engine/Input.h"
#include "engine/PointerEvent.h"
#include "engine/World.h"

bool EditTileEvent::OnPointerDown(const engine::PointerEvent& /*e*/) {
    // Copied: painting rebuilds the grid, which may hand this tile to another cell.
    if (auto run = onEvent) run();
    return true;
}

void EditTileEvent::OnPointerEnter(const engine::PointerEvent& e) {
    if (!engine::App::Current().GetWorld().GetInput().IsDown(e.pointerId)) return;
    if (auto run = onEvent) run();
}

bool EditTileEvent::OnDrag(const engine::PointerEvent& e) {
    if (auto run = onDragOver) run(e.position);
    return true;
}
