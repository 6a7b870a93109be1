/*
 * Builds a JSON snapshot of what the app shows at the moment of the call. Collect reads the world,
 * the screen manager and the popup manager, then has Items flatten a layout capture and Pieces
 * describe the level's pieces. Nothing is kept between calls, and a missing manager, screen or
 * game area yields an empty string or array instead of a missing key.
 */
#include "app/PageState.h"

#include <string>
#include <vector>

#include "app/LayoutReport.h"
#include "board/GameArea.h"
#include "board/GameScreen.h"
#include "board/ShapeObject.h"
#include "board/Tile.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"
#include "shell/ServiceRegistry.h"

namespace PageState {

namespace {

nlohmann::ordered_json Point(engine::Vec2 p) {
    return {{"x", p.x}, {"y", p.y}};
}

engine::Vec2 ScreenCentre(const engine::Node& node) {
    return node.LocalToScreen(node.Rect().Center());
}

nlohmann::ordered_json Items(const engine::World& world) {
    std::vector<const engine::Node*> roots;
    // Every root of the world goes into the capture, not just the current screen, so popups and
    // bars under other roots are covered too.
    for (std::size_t i = 0; i < world.RootCount(); ++i) roots.push_back(&world.Root(i));
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const LayoutReport::Item& item : LayoutReport::Capture("page", world, roots).items) {
        items.push_back({{"id", item.id},
                         {"kind", item.kind},
                         {"text", item.text},
                         {"x", item.rect.x},
                         {"y", item.rect.y},
                         {"w", item.rect.width},
                         {"h", item.rect.height}});
    }
    return items;
}

nlohmann::ordered_json Pieces(const engine::World& world) {
    nlohmann::ordered_json pieces = nlohmann::ordered_json::array();
    const GameScreen* screen = world.FindObjectOfType<GameScreen>(false);
    GameArea* area = screen ? screen->gameArea.Get() : nullptr;
    if (!area) return pieces;
    for (const auto& owned : area->Pieces()) {
        ShapeObject& piece = *owned;
        // The target is looked up from the first origin cell, so a piece without any has nothing
        // to report, and front() needs a non-empty list.
        if (!piece.shape || piece.shape->originCellPositions.empty()) continue;
        const engine::Node* home = piece.shapeContainerMarker.Get();
        GameArea::GridTile* cell = area->GridTileAt(piece.shape->originCellPositions.front());
        // Skipped pieces make the array shorter than the area's list, so a reader has to go by
        // "index", not by position in the array.
        if (!home || !cell || !cell->tile.Get()) continue;
        // "placed" asks whether this very piece covers its target cell; one lying elsewhere on the
        // board, clear of that cell, reads false.
        nlohmann::ordered_json entry = {{"index", piece.shape->index},
                                        {"placed", cell->placedShape == &piece},
                                        {"active", area->HeldPiece() == &piece},
                                        {"home", Point(ScreenCentre(*home))},
                                        {"target", Point(ScreenCentre(*cell->tile.Get()))}};
        // "tile" is left out when the piece has no first tile, so readers must test for the key.
        if (const Tile* tile = piece.FirstTile()) entry["tile"] = Point(ScreenCentre(tile->RectT()));
        pieces.push_back(std::move(entry));
    }
    return pieces;
}

}  // namespace

nlohmann::ordered_json Collect(engine::App& app) {
    const engine::World& world = app.GetWorld();
    nlohmann::ordered_json state;
    const ScreenManager* screens = ScreenManager::Instance();
    state["screen"] = screens ? screens->CurrentScreenId() : std::string();
    std::string popup;
    if (const auto* popups = ServiceRegistry::Get<Plover::PopupManager>(); popups && popups->CurrentPopup.Get())
        popup = popups->CurrentPopup.Get()->GetNode().Name();
    state["popup"] = popup;
    state["width"] = world.GetCanvas().WindowWidth();
    state["height"] = world.GetCanvas().WindowHeight();
    state["items"] = Items(world);
    state["pieces"] = Pieces(world);
    return state;
}

}  // namespace PageState
