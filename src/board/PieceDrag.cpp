#include "board/PieceDrag.h"

#include "board/BoardCells.h"
#include "board/BoardPieces.h"
#include "board/EffectsPiece.h"
#include "board/HoldingArea.h"
#include "board/PieceInHand.h"
#include "board/ShownLevel.h"
#include "engine/Behaviour.h"
#include "engine/Clock.h"
#include "engine/PointerEvent.h"
#include "engine/World.h"
#include "shell/SoundManager.h"

namespace {

// A piece taken from the holding area floats this far above the pointer (plus half its own
// height).
constexpr float DRAG_LIFT = 60.0f;
// A press in a rotate pack becomes a drag after this wait or this movement.
constexpr float ROTATE_PRESS_WAIT = 0.2f;
constexpr float PRESS_MOVE_PIXELS = 10.0f;

}  // namespace

PieceDrag::PieceDrag(engine::Behaviour& boardOwner, const Parts& boardParts)
    : owner(boardOwner), parts(boardParts) {}

void PieceDrag::Press(const engine::PointerEvent& eventData) {
    const float wait = parts.level.config.rotateMode ? ROTATE_PRESS_WAIT : 0.0f;
    pendingPointerId = eventData.pointerId;
    dragCoroutine = owner.StartRoutine(TryStartDrag(eventData, wait));
}

void PieceDrag::Cancel() {
    if (dragCoroutine.IsRunning()) owner.StopRoutine(dragCoroutine);
    dragCoroutine.Reset();
    pressPending = false;
    isPointerActive = false;
}

engine::Routine PieceDrag::TryStartDrag(engine::PointerEvent eventData, float wait) {
    pressPending = true;
    engine::World& world = *owner.GetWorld();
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
    if (isPointerActive || !parts.level.level || parts.level.config.inputLock) co_return;

    isPointerActive = true;
    activePointerId = eventData.pointerId;
    // The piece is the one pressed, even when the pointer has moved on during the wait; it then
    // follows the pointer from where it is now.
    const engine::Vec2 pressed = eventData.position;
    engine::Node* grid = parts.cells.Grid();
    engine::Node* markers = parts.holding.Front();
    bool picked = false;
    if (grid && grid->ContainsScreenPoint(pressed))
        picked = PickFromBoard(pressed);
    else if (markers && markers->ContainsScreenPoint(pressed))
        picked = PickFromHome(pressed);
    if (!picked) co_return;
    SoundManager::PlayEffect("btn-click");
    HeadFor(current(), true);
    parts.holding.TintOverlaps();
}

bool PieceDrag::PickFromBoard(engine::Vec2 screen) {
    engine::Node* layer = parts.cells.EmptyLayer();
    if (!layer) return false;
    CellTile* nearest = parts.cells.Nearest(layer->ScreenToLocal(screen));
    if (!nearest) return false;
    const std::optional<int> covering = parts.level.board.OccupantAt(nearest->cellPos);
    ShapeObject* picked = covering ? parts.pieces.Find(*covering) : nullptr;
    if (!picked) return false;
    const std::optional<CellPos> from = parts.level.board.Find(*covering)->placedAt;
    parts.cells.Lift(*picked, nearest->cellPos);
    Hold(*picked, screen, from, true);
    return true;
}

bool PieceDrag::PickFromHome(engine::Vec2 screen) {
    ShapeObject* so = parts.holding.NearestHome(screen);
    if (!so || so->isOnGrid) return false;
    Hold(*so, screen, std::nullopt, false);
    return true;
}

void PieceDrag::Hold(ShapeObject& so, engine::Vec2 screen, const std::optional<CellPos>& from,
                     bool keepPlace) {
    engine::Node& boardNode = owner.GetNode();
    // Finished, not frozen: a drop's bounce must not leave the lifted piece at a bounced size.
    parts.hand.Take(so, boardNode, from, true);
    engine::Node* container = so.Container();
    if (!container) return;
    // A piece lifted off the board is already under the finger (at the board's scale): it stays
    // there. One from the holding area floats above the finger, clear of it.
    if (keepPlace)
        dragOffset = container->LocalPosition() - boardNode.ScreenToLocal(screen);
    else
        dragOffset = {0.0f, DRAG_LIFT + container->Size().y * container->LocalScale().y / 2.0f};
    HeadFor(screen, true);
    so.SetOutline(true);
}

void PieceDrag::HeadFor(engine::Vec2 screen, bool immediate) {
    if (!parts.hand.Piece() || !parts.hand.Piece()->Container()) return;
    parts.hand.SetTarget(owner.GetNode().ScreenToLocal(screen) + dragOffset);
    if (immediate) parts.hand.JumpToTarget();
}

engine::Vec2 PieceDrag::FirstTileAtTarget(const ShapeObject& so, const engine::Node& space) const {
    const engine::Node* container = so.Container();
    const engine::Node* parent = container ? container->Parent() : nullptr;
    if (!parent) return BoardCells::FirstTileIn(so, space);
    const engine::Vec2 shift =
        owner.GetNode().LocalToWorld(parts.hand.Target()) - parent->LocalToWorld(container->LocalPosition());
    return space.WorldToLocal(space.LocalToWorld(BoardCells::FirstTileIn(so, space)) + shift);
}

bool PieceDrag::CanDropAt(const ShapeObject& so, const CellPos& cellPos) const {
    if (!so.shape || so.shape->cellPositions.empty() || !parts.level.level) return false;
    // The piece being dragged is off the board while it is held, so its own cells are free.
    const BoardState::Piece* model = parts.level.board.Find(so.shape->index);
    if (!model || model->placedAt) return false;
    return parts.level.board.CanPlace(so.shape->index, cellPos);
}

std::optional<CellPos> PieceDrag::DropCell(const ShapeObject& so) const {
    engine::Node* grid = parts.cells.Grid();
    engine::Node* layer = parts.cells.EmptyLayer();
    if (!grid || !layer) return std::nullopt;
    if (!grid->ContainsLocalPoint(FirstTileAtTarget(so, *grid))) return std::nullopt;
    const CellTile* nearest = parts.cells.Nearest(FirstTileAtTarget(so, *layer));
    if (!nearest || !CanDropAt(so, nearest->cellPos)) return std::nullopt;
    return nearest->cellPos;
}

void PieceDrag::Drag(const engine::PointerEvent& eventData) {
    ShapeObject* held = parts.hand.Piece();
    if (!isPointerActive || eventData.pointerId != activePointerId || !held || parts.level.config.inputLock)
        return;
    HeadFor(eventData.position, false);
    parts.hand.ShowPreview(DropCell(*held));
}

void PieceDrag::Release(const engine::PointerEvent& eventData) {
    if (pressPending && eventData.pointerId == pendingPointerId) {
        // Released before the wait ended: a tap.
        owner.StopRoutine(dragCoroutine);
        dragCoroutine.Reset();
        pressPending = false;
        engine::Node* markers = parts.holding.Front();
        if (parts.level.config.rotateMode && markers && markers->ContainsScreenPoint(eventData.position))
            TapRotate(eventData.position);
    }
    if (!isPointerActive || eventData.pointerId != activePointerId) return;
    if (ShapeObject* so = parts.hand.Piece()) {
        so->SetOutline(false);
        // The drop goes where the pointer let go, as the preview there would show.
        if (!parts.level.config.inputLock) HeadFor(eventData.position, false);
        Drop(*so);
    }
    isPointerActive = false;
    parts.hand.LetGo();
}

void PieceDrag::Drop(ShapeObject& so) {
    const std::optional<CellPos> cell = DropCell(so);
    if (cell)
        parts.cells.Place(so, *cell);
    else
        parts.holding.SendHome(so, true);
    const std::optional<CellPos> from = parts.hand.From();
    parts.hand.LetGo();
    if (cell != from) {
        const int turns = so.shape->RotateCount();
        parts.reports.moved({so.shape->index, from, cell, turns, turns});
    }
    SoundManager::PlayEffect("put");
    if (cell)
        PieceFeedback::Snap(so);
    else
        PieceFeedback::FlyHome();
    parts.reports.placed(*so.shape, cell);
    parts.hand.ReleasePreview();
}

void PieceDrag::TapRotate(engine::Vec2 screen) {
    // A board shown read-only turns nothing.
    if (parts.level.config.inputLock || !parts.level.level) return;
    ShapeObject* so = parts.holding.NearestHome(screen);
    if (!so || so->isOnGrid || !so->shape) return;
    BoardState& board = parts.level.board;
    const int before = board.Find(so->shape->index)->turns;
    if (!board.Rotate(so->shape->index, 1)) return;
    SoundManager::PlayEffect("put");
    parts.holding.ShowTurn(*so);
    parts.reports.moved(
        {so->shape->index, std::nullopt, std::nullopt, before, board.Find(so->shape->index)->turns});
}
