// Dragging a piece: the press (with its wait in rotate packs), picking from the board or the
// holding area, following the pointer with the placement preview, the drop, and the tap that
// turns a resting piece in rotate packs.
#include <algorithm>
#include <limits>

#include "board/EffectsPiece.h"
#include "board/GameArea.h"
#include "board/Tile.h"
#include "engine/Clock.h"
#include "engine/Tweens.h"
#include "engine/VisibilityGroup.h"
#include "engine/World.h"
#include "shell/SoundManager.h"

namespace {

// A piece taken from the holding area floats this far above the pointer (plus half its own
// height).
constexpr float DRAG_LIFT = 60.0f;
// A press in a rotate pack becomes a drag after this wait or this movement.
constexpr float ROTATE_PRESS_WAIT = 0.2f;
constexpr float PRESS_MOVE_PIXELS = 10.0f;
// Each fixed step the dragged piece covers this share of the way to its target.
constexpr float FOLLOW_SHARE = 0.9f;

}  // namespace

// --- pointer -------------------------------------------------------------------------------------

bool GameArea::OnPointerDown(const engine::PointerEvent& eventData) {
    // Every path returns true, so a press that starts nothing is still reported as handled.
    if (animating) return true;
    if (pressPending) return true;  // one press waits at a time
    // The pointer takes over from the keyboard.
    if (keyboardPiece) SendChosenHome(false);
    // With a wait of 0 the loop in TryStartDrag is never entered, so outside rotate packs the pick
    // does not wait for a fixed step.
    const float wait = config.rotateMode ? ROTATE_PRESS_WAIT : 0.0f;
    pendingPointerId = eventData.pointerId;
    dragCoroutine = StartRoutine(TryStartDrag(eventData, wait));
    return true;
}

engine::Routine GameArea::TryStartDrag(engine::PointerEvent eventData, float wait) {
    pressPending = true;
    engine::World& world = *GetWorld();
    auto current = [&world, &eventData]() {
        return world.GetInput().PointerPosition(eventData.pointerId).value_or(eventData.position);
    };
    float timer = 0.0f;
    while (timer < wait && engine::Vec2::Distance(current(), eventData.position) < PRESS_MOVE_PIXELS) {
        timer += world.GetClock().DeltaTime();
        co_await engine::NextFixedStep();
    }
    pressPending = false;
    dragCoroutine.Reset();
    if (isPointerActive || !activeLevelData || config.inputLock) co_return;

    isPointerActive = true;
    activePointerId = eventData.pointerId;
    // The piece is the one pressed, even when the pointer has moved on during the wait; it then
    // follows the pointer from where it is now.
    const engine::Vec2 pressed = eventData.position;
    engine::Node* grid = gridContainer.Get();
    engine::Node* markers = shapeMarkerTileContainer.Get();
    bool picked = false;
    if (grid && grid->ContainsScreenPoint(pressed))
        picked = TryStartDraggingShapeOnGrid(pressed);
    else if (markers && markers->ContainsScreenPoint(pressed))
        picked = TryStartDraggingShapeInContainer(pressed);
    if (!picked) co_return;
    const engine::Vec2 p = current();

    activeShapeObjectPlacement =
        CreateShape(*activeLevelData, *activeShapeObject->shape, false, false, 0, placedHintsContainer.Get());
    activeShapeObjectPlacement->Init();
    if (engine::Node* c = activeShapeObjectPlacement->Container()) {
        c->AddComponent<engine::VisibilityGroup>(shapePlacementAlpha, false, false);
        c->SetActive(false);
    }
    SoundManager::PlayEffect("btn-click");
    PlaceActiveShapeAt(p, true);
    CheckCollidedTileExist();
}

bool GameArea::TryStartDraggingShapeOnGrid(engine::Vec2 screen) {
    engine::Node* layer = emptyTileContainer.Get();
    if (!layer) return false;
    GridTile* nearest = NearestGridTile(layer->ScreenToLocal(screen));
    if (!nearest) return false;
    const std::optional<int> covering = board.OccupantAt(nearest->cellPos);
    ShapeObject* picked = covering ? FindShapeObject(*covering) : nullptr;
    if (!picked) return false;
    ShapeObject& so = *picked;
    activeFrom = board.Find(*covering)->placedAt;
    RemoveShapeFromGrid(so, nearest->cellPos);
    SetShapeObjectAsActive(so, screen, true);
    return true;
}

ShapeObject* GameArea::NearestRestingHome(engine::Vec2 screen) const {
    const engine::Node* markers = shapeMarkerTileContainer.Get();
    if (!markers) return nullptr;
    const engine::Vec2 p = markers->ScreenToLocal(screen);
    ShapeObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const auto& so : shapeObjects) {
        const engine::Node* marker = so->shapeContainerMarker.Get();
        if (!marker) continue;
        const float d = engine::Vec2::Distance(marker->OriginIn(*markers), p);
        if (d < bestDistance) {
            bestDistance = d;
            best = so.get();
        }
    }
    return best;
}

bool GameArea::TryStartDraggingShapeInContainer(engine::Vec2 screen) {
    ShapeObject* so = NearestRestingHome(screen);
    if (!so || so->isOnGrid) return false;
    // Without this, the cell of an earlier pick from the board would be recorded as the start of
    // this move.
    activeFrom.reset();
    SetShapeObjectAsActive(*so, screen);
    return true;
}

void GameArea::SetShapeObjectAsActive(ShapeObject& so, engine::Vec2 screen, bool keepPlace) {
    activeShapeObject = &so;
    engine::Node* container = so.Container();
    if (!container) return;
    // Finished, not frozen: a drop's bounce must not leave the lifted piece at a bounced size.
    engine::KillTweens(*container, true);
    container->SetParent(&GetNode(), true);
    for (auto& row : gridTiles) {
        auto it = std::find_if(row.begin(), row.end(), [](const auto& c) { return c && c->tile.Get(); });
        if (it != row.end()) {
            container->SetLocalScale((*it)->tile->LocalScale());
            break;
        }
    }
    // A piece lifted off the board is already under the finger (at the board's scale): it stays
    // there. One from the holding area floats above the finger, clear of it.
    if (keepPlace)
        dragOffset = container->LocalPosition() - GetNode().ScreenToLocal(screen);
    else
        dragOffset = {0.0f, DRAG_LIFT + container->Size().y * container->LocalScale().y / 2.0f};
    PlaceActiveShapeAt(screen, true);
    so.SetOutline(true);
}

void GameArea::PlaceActiveShapeAt(engine::Vec2 screen, bool immediate) {
    if (!activeShapeObject) return;
    engine::Node* container = activeShapeObject->Container();
    if (!container) return;
    targetPosition = GetNode().ScreenToLocal(screen) + dragOffset;
    if (immediate) container->SetLocalPosition(targetPosition);
}

// The remaining distance shrinks to a tenth with each step: 100 units become 10, then 1.
void GameArea::FixedUpdate() {
    if (!activeShapeObject) return;
    if (engine::Node* c = activeShapeObject->Container())
        c->SetLocalPosition(engine::Vec2::Lerp(c->LocalPosition(), targetPosition, FOLLOW_SHARE));
}

bool GameArea::OnDrag(const engine::PointerEvent& eventData) {
    if (animating || !isPointerActive || eventData.pointerId != activePointerId || !activeShapeObject ||
        config.inputLock)
        return true;
    PlaceActiveShapeAt(eventData.position, false);
    const std::optional<CellPos> cell = TryGetValidGridCellPos(*activeShapeObject);
    if (activeShapeObjectPlacement)
        if (engine::Node* c = activeShapeObjectPlacement->Container()) {
            c->SetActive(cell.has_value());
            // Only the preview goes to the cell; the held piece keeps following the pointer.
            if (cell) MoveShapeToGrid(*activeShapeObjectPlacement, *cell);
        }
    return true;
}

void GameArea::ReleasePlacement() {
    if (!activeShapeObjectPlacement) return;
    ReturnShapeObjectTiles(*activeShapeObjectPlacement);
    DestroyShapeObject(*activeShapeObjectPlacement, false);
    activeShapeObjectPlacement.reset();
}

void GameArea::OnPointerUp(const engine::PointerEvent& eventData) {
    if (pressPending && eventData.pointerId == pendingPointerId) {
        // Released before the wait ended: a tap.
        StopRoutine(dragCoroutine);
        dragCoroutine.Reset();
        pressPending = false;
        engine::Node* markers = shapeMarkerTileContainer.Get();
        if (config.rotateMode && markers && markers->ContainsScreenPoint(eventData.position))
            TapRotate(eventData.position);
    }
    if (!isPointerActive || eventData.pointerId != activePointerId) return;
    if (ShapeObject* so = activeShapeObject) {
        so->SetOutline(false);
        // The drop goes where the pointer let go, as the preview there would show.
        if (!config.inputLock) PlaceActiveShapeAt(eventData.position, false);
        const std::optional<CellPos> cell = TryGetValidGridCellPos(*so);
        if (cell)
            MoveShapeToGrid(*so, *cell);
        else
            MoveToShapeMarker(*so, true, false);
        activeShapeObject = nullptr;
        if (cell != activeFrom) {
            const int turns = so->shape->RotateCount();
            RecordMove({so->shape->index, activeFrom, cell, turns, turns});
        }
        SoundManager::PlayEffect("put");
        if (cell)
            PieceFeedback::Snap(*so);
        else
            PieceFeedback::FlyHome();
        // The report may complete the level (and scatter the board) before it returns.
        shapePlaced.Invoke(*so->shape, cell);
        ReleasePlacement();
    }
    isPointerActive = false;
    activeShapeObject = nullptr;
}

void GameArea::TapRotate(engine::Vec2 screen) {
    // A board shown read-only turns nothing.
    if (config.inputLock || !activeLevelData) return;
    ShapeObject* so = NearestRestingHome(screen);
    if (!so || so->isOnGrid || !so->shape) return;
    // Copied before Rotate changes it, as the move needs both counts.
    const int before = board.Find(so->shape->index)->turns;
    if (!board.Rotate(so->shape->index, 1)) return;
    SoundManager::PlayEffect("put");
    ShowTurn(*so);
    // A turn is a move with no cell at either end: going from 1 turn to 2 records none, none, 1,
    // 2.
    RecordMove({so->shape->index, std::nullopt, std::nullopt, before, board.Find(so->shape->index)->turns});
}

void GameArea::ShowTurn(ShapeObject& shapeObject) {
    ShapeObject* so = &shapeObject;
    const BoardState::Piece& model = *board.Find(so->shape->index);
    so->ShowCells(model.cells, model.turns);
    engine::Node* marker = so->shapeContainerMarker.Get();
    engine::Node* markers = shapeMarkerTileContainer.Get();
    if (so->markerCellPosition && marker && markers) {
        MoveShapeToMarkerGrid(*so, *so->markerCellPosition);
        if (engine::Node* c = so->Container()) marker->SetLocalPosition(c->OriginIn(*markers));
        MoveToShapeMarker(*so, false, false);
    }
    if (ShapeObject* bg = so->backGround) {
        bg->UpdatePosition();
        if (engine::Node* c = bg->Container(); c && marker) c->SetPosition(marker->Position());
    }
    CheckCollidedTileExist();
}
