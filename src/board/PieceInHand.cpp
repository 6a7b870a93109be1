/*
 * Moves the held piece towards its target and keeps a faint copy of it for the cell below. Take
 * sets up both; SetTarget with Follow or JumpToTarget then moves the piece, and ShowPreview moves
 * the copy. LetGo clears only the piece, so the copy lives on until ReleasePreview or the next
 * Take.
 */
#include "board/PieceInHand.h"

#include "board/BoardCells.h"
#include "board/BoardLook.h"
#include "board/BoardPieces.h"
#include "engine/Node.h"
#include "engine/Tweens.h"
#include "engine/VisibilityGroup.h"

namespace {

// Each fixed step the held piece covers this share of the way to its target.
constexpr float FOLLOW_SHARE = 0.9f;

}  // namespace

PieceInHand::PieceInHand(BoardPieces& boardPieces, BoardCells& boardCells, const BoardLook& boardLook)
    : pieces(boardPieces), cells(boardCells), look(boardLook) {}

void PieceInHand::Take(ShapeObject& so, engine::Node& boardNode, const std::optional<CellPos>& pickedFrom,
                       bool finishTweens) {
    piece = &so;
    from = pickedFrom;
    if (engine::Node* container = so.Container()) {
        // A bounce still running would go on changing the scale after it is set below.
        engine::KillTweens(*container, finishTweens);
        container->SetParent(&boardNode, true);
        if (const auto scale = cells.TileScale()) container->SetLocalScale(*scale);
    }
    ReleasePreview();
    // Without a shape or a hints layer the piece is still held, only without a preview.
    if (!so.shape || !cells.HintsLayer()) return;
    preview = pieces.CreateShape(*so.shape, false, false, *cells.HintsLayer());
    preview->Init();
    if (engine::Node* c = preview->Container()) {
        c->AddComponent<engine::VisibilityGroup>(look.previewAlpha, false, false);
        c->SetActive(false);
    }
}

void PieceInHand::ShowPreview(const std::optional<CellPos>& cell) {
    if (!preview) return;
    if (engine::Node* c = preview->Container()) {
        c->SetActive(cell.has_value());
        if (cell) cells.Place(*preview, *cell);
    }
}

void PieceInHand::ReleasePreview() {
    if (!preview) return;
    pieces.Release(*preview);
    preview.reset();
}

void PieceInHand::Follow() {
    if (!piece) return;
    // A tenth of the gap remains after each step: towards 100, a piece at 0 goes to 90, then 99.
    if (engine::Node* c = piece->Container())
        c->SetLocalPosition(engine::Vec2::Lerp(c->LocalPosition(), target, FOLLOW_SHARE));
}

void PieceInHand::JumpToTarget() {
    if (!piece) return;
    if (engine::Node* c = piece->Container()) c->SetLocalPosition(target);
}
