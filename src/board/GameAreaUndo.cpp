// Taking moves back: the history of drops, moves home and turns, and the undo of the last one
// with the same flights the pieces make in play.
#include "board/BoardCells.h"
#include "board/GameArea.h"
#include "board/HoldingArea.h"
#include "board/KeyboardPlay.h"
#include "board/PieceDrag.h"
#include "board/PieceFlights.h"
#include "board/Tile.h"
#include "engine/Tweens.h"
#include "shell/SoundManager.h"

namespace {
constexpr float UNDO_FLIGHT_SECONDS = 0.2f;
// A piece turned back starts drawn a sixth-turn away and eases into its old orientation.
constexpr float UNDO_TURN_DEGREES = 60.0f;
}  // namespace

void GameArea::RecordMove(const BoardMove& move) {
    history.Record(move);
    movesChanged.Invoke(history.Moves());
}

bool GameArea::CanUndo() const {
    return !history.Empty() && shown.level && !shown.config.inputLock && !flights->Any() &&
           !drag->PointerHeld() && !drag->PressPending();
}

void GameArea::FlyToGrid(ShapeObject& so, const CellPos& gridCellPos) {
    engine::Node* c = so.Container();
    engine::Node* layer = cells->PlacedLayer();
    if (!c || !layer) {
        cells->Place(so, gridCellPos);
        return;
    }
    c->SetParent(layer, true);
    const engine::Vec2 fromPosition = c->LocalPosition();
    const engine::Vec2 fromScale = c->LocalScale();
    cells->Place(so, gridCellPos);
    const engine::Vec2 toPosition = c->LocalPosition();
    const engine::Vec2 toScale = c->LocalScale();
    c->SetLocalPosition(fromPosition);
    c->SetLocalScale(fromScale);
    flights->Begin(so);
    engine::TweenLocalPosition(*c, toPosition, UNDO_FLIGHT_SECONDS).SetEase(engine::Ease::OutCirc);
    ShapeObject* flyer = &so;
    engine::TweenScale(*c, toScale, UNDO_FLIGHT_SECONDS)
        .SetEase(engine::Ease::OutCirc)
        .OnComplete([this, flyer] {
            if (flyer->flying) flights->End(*flyer);
        });
}

void GameArea::TurnBack(ShapeObject& so, int turns) {
    shown.board.RotateTo(so.shape->index, turns);
    holding->ShowTurn(so);
    engine::Node* c = so.Container();
    if (!c) return;
    c->SetRotation(UNDO_TURN_DEGREES);
    flights->Begin(so);
    ShapeObject* turner = &so;
    engine::TweenRotation(*c, 0.0f, UNDO_FLIGHT_SECONDS).SetEase(engine::Ease::OutCirc).OnComplete([this, turner] {
        if (turner->flying) flights->End(*turner);
    });
}

bool GameArea::Undo() {
    if (!CanUndo()) return false;
    // A piece chosen with the keyboard goes home first, at once, so that the board holds nothing.
    if (keyboard->Chosen()) keyboard->SendHome(false);
    const std::optional<BoardMove> taken = history.TakeBackLast(shown.board);
    ShapeObject* so = taken ? FindShapeObject(taken->piece) : nullptr;
    if (!so || !so->shape) {
        history.Clear();
        movesChanged.Invoke(history.Moves());
        return false;
    }
    const BoardMove& move = *taken;
    if (move.to) cells->Lift(*so, *move.to);
    if (shown.board.Find(move.piece)->turns != move.turnsFrom) TurnBack(*so, move.turnsFrom);
    if (move.from)
        FlyToGrid(*so, *move.from);
    else if (move.to)
        holding->SendHome(*so, true);
    movesChanged.Invoke(history.Moves());
    holding->TintOverlaps();
    SoundManager::PlayEffect("put");
    // The report may complete the level (a piece sent home comes back to the last free cells).
    shapePlaced.Invoke(*so->shape, move.from);
    return true;
}
