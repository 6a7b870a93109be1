/*
 * Undoes the last move on the board and animates the piece going back. TakeBack gets the move from
 * the history, lifts the piece off the cell it went to, restores its turns, then flies it to its
 * former cell or home. FlyToGrid and TurnBack settle the board first and only then animate,
 * registering the piece with the flights until the tween completes.
 */
#include "board/MoveUndo.h"

#include "board/BoardCells.h"
#include "board/BoardPieces.h"
#include "board/HoldingArea.h"
#include "board/PieceFlights.h"
#include "board/ShownLevel.h"
#include "engine/Tweens.h"

namespace {
constexpr float UNDO_FLIGHT_SECONDS = 0.2f;
// A piece turned back starts drawn a sixth-turn away and eases into its old orientation.
constexpr float UNDO_TURN_DEGREES = 60.0f;
}  // namespace

MoveUndo::MoveUndo(const Parts& boardParts) : parts(boardParts) {}

void MoveUndo::FlyToGrid(ShapeObject& so, const CellPos& gridCellPos) {
    engine::Node* c = so.Container();
    engine::Node* layer = parts.cells.PlacedLayer();
    if (!c || !layer) {
        parts.cells.Place(so, gridCellPos);
        return;
    }
    // Moved to the layer first, so that start and end are read in the same space.
    c->SetParent(layer, true);
    const engine::Vec2 fromPosition = c->LocalPosition();
    const engine::Vec2 fromScale = c->LocalScale();
    // Placing the piece for real gives the end of the glide; it is then put back at its start.
    parts.cells.Place(so, gridCellPos);
    const engine::Vec2 toPosition = c->LocalPosition();
    const engine::Vec2 toScale = c->LocalScale();
    c->SetLocalPosition(fromPosition);
    c->SetLocalScale(fromScale);
    parts.flights.Begin(so);
    engine::TweenLocalPosition(*c, toPosition, UNDO_FLIGHT_SECONDS).SetEase(engine::Ease::OutCirc);
    ShapeObject* flyer = &so;
    PieceFlights& flights = parts.flights;
    // Both tweens last equally long, so only this one ends the flight. The callback keeps a plain
    // pointer: the piece must outlive the tween.
    engine::TweenScale(*c, toScale, UNDO_FLIGHT_SECONDS)
        .SetEase(engine::Ease::OutCirc)
        .OnComplete([&flights, flyer] {
            if (flyer->flying) flights.End(*flyer);
        });
}

void MoveUndo::TurnBack(ShapeObject& so, int turns) {
    // Comes before ShowTurn, which draws the turn the rules hold.
    parts.level.board.RotateTo(so.shape->index, turns);
    parts.holding.ShowTurn(so);
    engine::Node* c = so.Container();
    if (!c) return;
    c->SetRotation(UNDO_TURN_DEGREES);
    parts.flights.Begin(so);
    ShapeObject* turner = &so;
    PieceFlights& flights = parts.flights;
    engine::TweenRotation(*c, 0.0f, UNDO_FLIGHT_SECONDS)
        .SetEase(engine::Ease::OutCirc)
        .OnComplete([&flights, turner] {
            if (turner->flying) flights.End(*turner);
        });
}

std::optional<MoveUndo::TakenBack> MoveUndo::TakeBack() {
    const std::optional<BoardMove> taken = history.TakeBackLast(parts.level.board);
    ShapeObject* so = taken ? parts.pieces.Find(taken->piece) : nullptr;
    if (!so || !so->shape) {
        history.Clear();
        return std::nullopt;
    }
    const BoardMove& move = *taken;
    // Lifted before turning, so the piece is turned off the board.
    if (move.to) parts.cells.Lift(*so, *move.to);
    // A plain drop has equal turns and skips this; a turn from 2 to 3 goes back to 2.
    if (parts.level.board.Find(move.piece)->turns != move.turnsFrom) TurnBack(*so, move.turnsFrom);
    // A move with neither cell was a turn at home and needs no flight to a cell or home.
    if (move.from)
        FlyToGrid(*so, *move.from);
    else if (move.to)
        parts.holding.SendHome(*so, true);
    return TakenBack{so, move.from};
}
