#pragma once

#include <optional>

#include "board/BoardReports.h"
#include "engine/Routine.h"
#include "engine/Vec2.h"
#include "level/CellPos.h"

class BoardCells;
class BoardPieces;
class HoldingArea;
class PieceInHand;
class ShapeObject;
struct ShownLevel;
namespace engine {
class Behaviour;
class Node;
struct PointerEvent;
}  // namespace engine

// Dragging a piece with the pointer: the press (with its wait in rotate packs), picking from the
// board or the holding area, following the pointer with the drop preview, the drop (or the flight
// home), and the tap that turns a resting piece in rotate packs.
class PieceDrag {
public:
    struct Parts {
        ShownLevel& level;
        BoardCells& cells;
        HoldingArea& holding;
        BoardPieces& pieces;
        PieceInHand& hand;
        const BoardReports& reports;
    };
    PieceDrag(engine::Behaviour& owner, const Parts& parts);

    void Press(const engine::PointerEvent& eventData);
    void Drag(const engine::PointerEvent& eventData);
    void Release(const engine::PointerEvent& eventData);
    // Ends a press or a drag of a board that is being cleared.
    void Cancel();

    // A press waits to become a drag (rotate packs).
    [[nodiscard]] bool PressPending() const { return pressPending; }
    // A pointer holds a piece (or a press has become a drag).
    [[nodiscard]] bool PointerHeld() const { return isPointerActive; }
    // The cell the dragged piece would land on where it is heading (the pointer's place, not where
    // it is drawn on its way there), when it fits there; the preview and the drop both ask this.
    [[nodiscard]] std::optional<CellPos> DropCell(const ShapeObject& shapeObject) const;
    // Whether a piece off the board could drop with its first tile on the cell.
    [[nodiscard]] bool CanDropAt(const ShapeObject& shapeObject, const CellPos& cellPos) const;

private:
    [[nodiscard]] engine::Routine TryStartDrag(engine::PointerEvent eventData, float wait);
    bool PickFromBoard(engine::Vec2 screen);
    bool PickFromHome(engine::Vec2 screen);
    // keepPlace: the piece stays where it is drawn and keeps that offset from the pointer.
    void Hold(ShapeObject& shapeObject, engine::Vec2 screen, const std::optional<CellPos>& from,
              bool keepPlace);
    void HeadFor(engine::Vec2 screen, bool immediate);
    void Drop(ShapeObject& shapeObject);
    void TapRotate(engine::Vec2 screen);
    // The first tile's centre as it will be once the dragged piece has reached its target.
    [[nodiscard]] engine::Vec2 FirstTileAtTarget(const ShapeObject& shapeObject,
                                                 const engine::Node& space) const;

    engine::Behaviour& owner;
    Parts parts;
    engine::RoutineHandle dragCoroutine;
    // The press that is waiting to become a drag (rotate packs).
    bool pressPending = false;
    int pendingPointerId = 0;
    bool isPointerActive = false;
    int activePointerId = 0;
    // Where the dragged piece's container sits from the pointer, in the board node's space: a
    // piece taken from the holding area floats above the finger, one lifted off the board keeps
    // the place it was grabbed at.
    engine::Vec2 dragOffset{};
};
