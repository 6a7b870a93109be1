/*
 * Lets a player choose, carry, turn and drop pieces with the keys. Two fields hold the state:
 * keyboardPiece is the chosen piece, and keyboardCell is set only while that piece is carried, so
 * a piece with no cell is chosen at home. TakesKeys decides whether the board may have the keys,
 * and ReadKeys, which does not check that itself, turns them into calls. Moves, lifts and turns of
 * a carried piece end in Float, which sets the hand's target and preview; Drop and SendHome clear
 * both fields.
 */
#include "board/KeyboardPlay.h"

#include <algorithm>
#include <vector>

#include "board/BoardCells.h"
#include "board/BoardPieces.h"
#include "board/HoldingArea.h"
#include "board/PieceFlights.h"
#include "board/PieceInHand.h"
#include "board/ShapeObject.h"
#include "board/ShownLevel.h"
#include "engine/Behaviour.h"
#include "engine/Input.h"
#include "engine/Tweens.h"
#include "engine/VisibilityGroup.h"
#include "level/HexGeometry.h"
#include "shell/PopupManager.h"
#include "shell/SoundManager.h"

namespace {

// A chosen piece at home is drawn this much larger, with its outline.
constexpr float CHOSEN_HOME_SCALE = 1.25f;
// A carried piece floats this far above its cell (canvas units), so that the preview shows.
constexpr float CARRY_LIFT = 26.0f;

}  // namespace

KeyboardPlay::KeyboardPlay(engine::Behaviour& boardOwner, const Parts& boardParts)
    : owner(boardOwner), parts(boardParts) {}

bool KeyboardPlay::TakesKeys(engine::Input& input) {
    // Screens hide by turning their group off, not their nodes: a hidden board lets go of the
    // keyboard (and of its chosen piece).
    if (!ReceivesKeys()) {
        // SendHome clears keyboardPiece, so this runs once and later calls on a hidden board only
        // release the key.
        if (keyboardPiece) SendHome(false);
        input.HoldBackKey(false);
        return false;
    }
    // An open popup has the keys, Escape included.
    if (Plover::PopupManager::Exists() && Plover::PopupManager::Instance().IsOpenPopupNow()) {
        // Unlike a hidden board, a popup leaves the piece chosen or carried, and play goes on from
        // there once it closes.
        input.HoldBackKey(false);
        return false;
    }
    input.HoldBackKey(keyboardPiece != nullptr);
    return true;
}

void KeyboardPlay::ReadKeys(engine::Input& input) {
    // Tab is read before the arrows, so an arrow pressed in the same frame acts on the newly
    // chosen piece.
    if (input.KeyPressed(engine::Key::Tab)) Choose(input.KeyPressed(engine::Key::Shift) ? -1 : 1);
    if (input.KeyPressed(engine::Key::Left)) Move(-1, 0);
    if (input.KeyPressed(engine::Key::Right)) Move(1, 0);
    if (input.KeyPressed(engine::Key::Up)) Move(0, -1);
    if (input.KeyPressed(engine::Key::Down)) Move(0, 1);
    if (input.KeyPressed(engine::Key::R)) Turn();
    if (input.KeyPressed(engine::Key::Enter) || input.KeyPressed(engine::Key::Space)) Drop();
    if (input.KeyPressed(engine::Key::Back)) SendHome();
}

bool KeyboardPlay::ReceivesKeys() const {
    // Walks up to the root: a single group that is closed or fully transparent, at whatever
    // height, is enough to refuse.
    for (const engine::Node* n = &owner.GetNode(); n; n = n->Parent())
        if (const auto* group = n->GetComponent<engine::VisibilityGroup>())
            if (!group->Interactable() || group->Alpha() <= 0.0f) return false;
    return owner.GetNode().ActiveInHierarchy();
}

bool KeyboardPlay::Choose(int step) {
    if (!parts.level.level || parts.level.config.inputLock || parts.flights.Any()) return false;
    std::vector<ShapeObject*> resting;
    // The chosen piece is listed whatever its isOnGrid says, so that the step can count from it.
    for (const auto& so : parts.pieces.All())
        if (!so->isOnGrid || so.get() == keyboardPiece) resting.push_back(so.get());
    if (resting.empty()) return false;
    auto it = std::find(resting.begin(), resting.end(), keyboardPiece);
    std::ptrdiff_t at = -1;
    if (it != resting.end()) at = it - resting.begin();
    const auto n = static_cast<std::ptrdiff_t>(resting.size());
    // With nothing chosen, a forward step starts at the first piece and a backward one at the
    // last. Otherwise the index wraps; n is added because % keeps the sign: with 3 pieces, from 0
    // back gives (-1 % 3 + 3) % 3 = 2.
    const std::ptrdiff_t next = at < 0 ? (step >= 0 ? 0 : n - 1) : ((at + (step >= 0 ? 1 : -1)) % n + n) % n;
    // Must come before the new choice is stored, since SendHome works on keyboardPiece and then
    // clears it.
    if (keyboardPiece) SendHome();
    keyboardPiece = resting[static_cast<std::size_t>(next)];
    keyboardPiece->SetOutline(true);
    if (engine::Node* c = keyboardPiece->Container()) {
        // A tween still running on the scale would overwrite the size set next.
        engine::KillTweens(*c);
        c->SetLocalScale(HexGeometry::MARKER_SHAPE_SCALE * CHOSEN_HOME_SCALE);
        // Drawn above the other resting pieces.
        c->SetAsLastSibling();
    }
    if (engine::Node* m = keyboardPiece->shapeContainerMarker.Get()) m->SetAsLastSibling();
    SoundManager::PlayEffect("btn-click");
    return true;
}

// The caller has checked so.shape, which is used here unguarded.
bool KeyboardPlay::Lift(ShapeObject& so) {
    // The first move lifts the piece from home onto the first cell where it fits (or at least
    // lies on the board).
    const BoardState& board = parts.level.board;
    const int piece = so.shape->index;
    std::optional<CellPos> start;
    // Searches row by row from y = 0, left to right; testing start in both loops ends them at the
    // first hit and skips the second search altogether.
    for (int y = 0; y < board.Height() && !start; ++y)
        for (int x = 0; x < board.Width() && !start; ++x)
            if (board.CanPlace(piece, {x, y})) start = CellPos{x, y};
    for (int y = 0; y < board.Height() && !start; ++y)
        for (int x = 0; x < board.Width() && !start; ++x)
            if (board.CellsAt(piece, {x, y})) start = CellPos{x, y};
    // Nothing has changed yet, so the piece stays chosen at home.
    if (!start) return false;
    // Float does nothing without a cell, and JumpToTarget needs the target Float sets, hence this
    // order.
    keyboardCell = start;
    // Drawn at the board's size, as a dragged piece is.
    parts.hand.Take(so, owner.GetNode(), std::nullopt, false);
    parts.holding.TintOverlaps();
    Float();
    parts.hand.JumpToTarget();
    return true;
}

// The first move only lifts: its direction is not used. Later ones need the piece to lie on the
// board, not to fit, so it can be carried across occupied cells.
bool KeyboardPlay::Move(int dx, int dy) {
    ShapeObject* so = keyboardPiece;
    if (!so || !so->shape || parts.flights.Any()) return false;
    if (!keyboardCell) return Lift(*so);
    // One cell along; a sideways step that leaves the board tries the half rows beside it, since
    // odd columns sit half a row lower.
    const CellPos at = *keyboardCell;
    std::vector<CellPos> tries{{at.x + dx, at.y + dy}};
    if (dx != 0 && dy == 0) {
        // The nearer half row is tried first. Going right from {3, 4} the tries are {4, 4}, {4,
        // 5}, {4, 3}; from {2, 4} they are {3, 4}, {3, 3}, {3, 5}.
        tries.push_back({at.x + dx, at.y + (HexGeometry::IsOdd(at.x) ? 1 : -1)});
        tries.push_back({at.x + dx, at.y + (HexGeometry::IsOdd(at.x) ? -1 : 1)});
    }
    for (const CellPos& c : tries)
        if (parts.level.board.CellsAt(so->shape->index, c)) {
            keyboardCell = c;
            Float();
            return true;
        }
    return false;
}

void KeyboardPlay::Float() {
    ShapeObject* so = keyboardPiece;
    if (!so || !keyboardCell) return;
    engine::Node& boardNode = owner.GetNode();
    engine::Node* c = so->Container();
    // The container is shifted by the distance from its first tile to the cell's centre. With the
    // container at (100, 50), the tile at (90, 40) and the centre at (120, 80), the target is
    // (130, 90) plus the lift, so (130, 116).
    const auto centre = parts.cells.CellCentreIn(*keyboardCell, boardNode);
    if (c && centre)
        parts.hand.SetTarget(c->LocalPosition() + (*centre - BoardCells::FirstTileIn(*so, boardNode)) +
                             engine::Vec2{0.0f, CARRY_LIFT});
    const bool fits = parts.level.board.CanPlace(so->shape->index, *keyboardCell);
    parts.hand.ShowPreview(fits ? keyboardCell : std::nullopt);
}

bool KeyboardPlay::Drop() {
    ShapeObject* so = keyboardPiece;
    if (!so || !keyboardCell || !parts.level.board.CanPlace(so->shape->index, *keyboardCell)) return false;
    // Copied because keyboardCell is reset before the reports need it.
    const CellPos cell = *keyboardCell;
    so->SetOutline(false);
    parts.cells.Place(*so, cell);
    parts.hand.LetGo();
    keyboardPiece = nullptr;
    keyboardCell.reset();
    const int turns = so->shape->RotateCount();
    // A carried piece came from the holding area, so the move has no starting cell, and equal
    // turns mark it as a drop without a turn.
    parts.reports.moved({so->shape->index, std::nullopt, cell, turns, turns});
    parts.reports.placed(*so->shape, cell);
    parts.hand.ReleasePreview();
    parts.holding.TintOverlaps();
    SoundManager::PlayEffect("put");
    return true;
}

bool KeyboardPlay::Turn() {
    ShapeObject* so = keyboardPiece;
    if (!so || !parts.level.config.rotateMode || !so->shape) return false;
    BoardState& board = parts.level.board;
    const int piece = so->shape->index;
    const int before = board.Find(piece)->turns;
    // SendHome resets keyboardCell, so the cell is kept here for carrying on afterwards.
    const std::optional<CellPos> carried = keyboardCell;
    // Turned at home (where the holding area re-hangs it), then carried on from the same cell.
    if (carried) SendHome();
    if (!board.Rotate(piece, 1)) return false;
    parts.holding.ShowTurn(*so);
    parts.reports.moved({piece, std::nullopt, std::nullopt, before, board.Find(piece)->turns});
    SoundManager::PlayEffect("put");
    keyboardPiece = so;
    so->SetOutline(true);
    if (engine::Node* c = so->Container())
        c->SetLocalScale(HexGeometry::MARKER_SHAPE_SCALE * CHOSEN_HOME_SCALE);
    if (carried) {
        // keyboardCell is empty after SendHome, so a move of no distance asks for a lift. The old
        // cell is then restored only if the turned shape still lies on the board there.
        Move(0, 0);
        if (board.CellsAt(piece, *carried)) {
            keyboardCell = carried;
            Float();
            parts.hand.JumpToTarget();
        }
    }
    return true;
}

void KeyboardPlay::Forget() {
    keyboardPiece = nullptr;
    keyboardCell.reset();
}

bool KeyboardPlay::SendHome(bool animate) {
    ShapeObject* so = keyboardPiece;
    if (!so) return false;
    // Read before Forget clears the cell; it tells a carried piece, which must leave the hand,
    // from one at home, which only shrinks back.
    const bool carried = keyboardCell.has_value();
    so->SetOutline(false);
    Forget();
    if (carried) {
        parts.hand.LetGo();
        parts.hand.ReleasePreview();
        parts.holding.SendHome(*so, animate);
        SoundManager::PlayEffect("put");
    } else if (engine::Node* c = so->Container()) {
        c->SetLocalScale(HexGeometry::MARKER_SHAPE_SCALE);
    }
    parts.holding.TintOverlaps();
    return true;
}
