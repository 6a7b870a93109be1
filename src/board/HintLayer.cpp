/*
 * Builds a second, pulsing drawing of a piece at its anchor cell and keeps it until the layer is
 * cleared. Building, releasing and marking go through the same BoardPieces as the real pieces,
 * while BoardCells supplies the parent node and the placing.
 */
#include "board/HintLayer.h"

#include <algorithm>

#include "board/BoardCells.h"
#include "board/BoardLook.h"
#include "board/BoardPieces.h"
#include "board/HintPulse.h"
#include "board/ShownLevel.h"
#include "engine/VisibilityGroup.h"

HintLayer::HintLayer(const ShownLevel& shown, const BoardLook& boardLook, BoardCells& boardCells,
                     BoardPieces& boardPieces)
    : level(shown), look(boardLook), cells(boardCells), pieces(boardPieces) {}

void HintLayer::Show(int shapeIndex) {
    engine::Node* layer = cells.HintsLayer();
    if (level.config.inputLock || !level.level || !layer) return;
    const auto& shapes = level.level->Shapes();
    auto it = std::find_if(shapes.begin(), shapes.end(),
                           [shapeIndex](const auto& s) { return s.index == shapeIndex; });
    if (it == shapes.end()) return;
    auto hint = std::make_unique<ShapeObject>();
    // The hint owns a clone, so its shape is separate from the one in the level data.
    hint->OwnShape(it->Clone());
    hint->isActiveShape = false;
    pieces.Build(*hint, *layer);
    if (engine::Node* c = hint->Container()) {
        // The group must exist before the pulse, which is configured with it and drives its
        // opacity.
        auto& group = c->AddComponent<engine::VisibilityGroup>(look.hintMinAlpha, false, false);
        auto& pulse = c->AddComponent<HintPulse>();
        pulse.Configure(group, look.hintMinAlpha, look.hintMaxAlpha, look.hintAnimCurve,
                        look.hintAnimDuration);
    }
    cells.Place(*hint, hint->shape->Anchor());
    hintShapeObjects.push_back(std::move(hint));
}

// Only switches the nodes off; the hints stay in the list, still reachable through All, until
// Clear releases them.
void HintLayer::HideAll() {
    for (auto& hint : hintShapeObjects)
        if (engine::Node* c = hint->Container()) c->SetActive(false);
}

void HintLayer::Clear() {
    for (auto& hint : hintShapeObjects) pieces.Release(*hint);
    hintShapeObjects.clear();
}

void HintLayer::ApplyMarks() {
    for (auto& hint : hintShapeObjects) pieces.ApplyMarks(*hint);
}
