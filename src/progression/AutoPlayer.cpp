/*
 * Plays the active level by queuing pointer or key events, one piece after another, in a routine
 * begun by Start. Play waits for a board with pieces, then hands each unsolved piece to KeyPiece,
 * or to TurnBack and then DragPiece. These steps share the failure string: while it is empty the
 * run goes on, and the first text in it ends the loop. Between events the routines let frames
 * pass, because the board reacts to queued input only as the world runs.
 */
#include "progression/AutoPlayer.h"

#include "board/GameArea.h"
#include "board/ShapeObject.h"
#include "board/Tile.h"
#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/Input.h"
#include "engine/World.h"
#include "progression/GameManager.h"
#include "shell/PopupManager.h"

namespace {
// The event types as plain ints, the form Queue takes; it casts them back.
constexpr int DOWN = static_cast<int>(engine::InputEvent::Type::PointerDown);
constexpr int MOVE = static_cast<int>(engine::InputEvent::Type::PointerMove);
constexpr int UP = static_cast<int>(engine::InputEvent::Type::PointerUp);
}  // namespace

void AutoPlayer::Start() {
    StartRoutine(Play());
}

// Compares with the first entry of the solution list only. The empty test has to come before
// front(), and a piece without a solution counts as not solved.
bool AutoPlayer::AtSolution(const GameArea& area, const ShapeObject& piece) {
    // The board's own rules say where the piece lies and how it is turned.
    const BoardState::Piece* model = area.Board().Find(piece.shape->index);
    return model && !model->solution.empty() && model->placedAt == model->solution.front() &&
           model->turns == 0;
}

engine::Vec2 AutoPlayer::ScreenCentre(const engine::Node& node) {
    return node.LocalToScreen(node.Rect().Center());
}

std::string AutoPlayer::Covering(engine::Vec2 screen) const {
    const engine::World& world = *GetWorld();
    const auto width = static_cast<float>(world.GetCanvas().WindowWidth());
    const auto height = static_cast<float>(world.GetCanvas().WindowHeight());
    // The far edges are already outside: in a window 1080 wide, x = 1079.5 passes and x = 1080
    // does not. This runs ahead of the hit test, so a point off the window is reported as such.
    if (screen.x < 0 || screen.y < 0 || screen.x >= width || screen.y >= height) return "the window's edge";
    const engine::Node* hit = world.HitTest(screen);
    const GameArea* area = gameArea.Get();
    if (hit && area && hit->IsDescendantOf(area->GetNode())) return {};
    if (!hit) return "nothing";
    // The hit may be an icon or label inside a button, so the search climbs the parents and
    // reports the button's name; without a button above it, the hit node's own name serves.
    for (const engine::Node* n = hit; n; n = n->Parent())
        if (n->GetComponent<engine::Button>()) return n->Name();
    return hit->Name();
}

// A piece without a home marker counts as reachable, so callers test the marker for null
// themselves. On a covered spot it also writes failure, which lets a caller simply return on
// false.
bool AutoPlayer::HomeReachable(const ShapeObject& piece) {
    const engine::Node* home = piece.shapeContainerMarker.Get();
    if (!home) return true;
    const std::string cover = Covering(ScreenCentre(*home));
    if (cover.empty()) return true;
    failure = "piece " + std::to_string(piece.shape->index) + " lies under \"" + cover + "\", out of reach";
    return false;
}

// The press, the moves and the release carry the same pointerId, which ties them together as one
// gesture.
void AutoPlayer::Queue(int type, engine::Vec2 screen) {
    engine::InputEvent e;
    e.type = static_cast<engine::InputEvent::Type>(type);
    e.pointerId = pointerId;
    e.position = screen;
    GetWorld()->QueueInput(std::move(e));
}

engine::Routine AutoPlayer::BoardInView() {
    // A popup over the board (a tutorial, an offer) is left to whoever answers popups; a flight
    // home ends first.
    co_await engine::Until([this] {
        // Exists is asked before Instance, so a run without a popup manager counts as having no
        // popup open.
        const bool popup = Plover::PopupManager::Exists() && Plover::PopupManager::Instance().IsOpenPopupNow();
        return !popup && gameArea.Get() && !gameArea->Animating();
    });
}

engine::Routine AutoPlayer::Settle(int frames) {
    for (int i = 0; i < frames; ++i) co_await engine::NextFrame();
}

engine::Routine AutoPlayer::Play() {
    // Wait for the board of the active level, and for any flight home to end.
    co_await engine::Until([this] {
        GameArea* area = gameArea.Get();
        return area && area->ActiveLevel() && !area->Pieces().empty();
    });
    co_await Settle(5);
    // The board may have gone during the five frames, so the weak link is read again and tested
    // below.
    GameArea* area = gameArea.Get();
    GameManager* game = GameManager::Instance();
    if (!area || !game || !game->ActiveLevelData) {
        failure = "no level to play";
        finished = true;
        co_return;
    }
    // The level's own pieces in number order (obstacle pieces stay where they are).
    std::vector<int> indices;
    // Only the numbers are kept. Each piece is looked up again when its turn comes, because many
    // frames pass in between.
    for (const auto& piece : area->Board().Pieces())
        if (!piece.obstacle) indices.push_back(piece.index);
    for (int index : indices) {
        // With maxPieces 0 the loop ends before the first piece. Pieces found already in place are
        // skipped below without being counted.
        if (maxPieces >= 0 && piecesPlaced >= maxPieces) break;
        ShapeObject* piece = area->FindShapeObject(index);
        if (!piece || piece->isObstacle) continue;
        if (piece->isOnGrid && AtSolution(*area, *piece)) continue;  // restored in place
        if (keyboard) {
            co_await KeyPiece(*piece);
        } else {
            co_await TurnBack(*piece);
            // TurnBack can stop early on a covered home spot and says so only through failure, so
            // the drag must not begin before that is checked.
            if (failure.empty()) co_await DragPiece(*piece);
        }
        if (!failure.empty()) break;
        ++piecesPlaced;
        // The next turn of the loop would use area again, so it has to end here once the board has
        // no active level.
        if (!gameArea.Get() || !gameArea->ActiveLevel()) break;  // solved: the board let go
    }
    // Set after a failure too; Failure() tells the two endings apart.
    finished = true;
}

engine::Routine AutoPlayer::TurnBack(ShapeObject& piece) {
    // Six turns make a full circle, so the taps complete it: a RotateCount of 2 needs 4 taps, 5
    // needs 1. The outer % 6 turns the 6 that a count of 0 would give into no taps.
    int taps = (6 - piece.shape->RotateCount() % 6) % 6;
    for (int i = 0; i < taps; ++i) {
        co_await BoardInView();
        // Read anew for each tap, since the wait above can last many frames.
        engine::Node* home = piece.shapeContainerMarker.Get();
        if (!home || !HomeReachable(piece)) co_return;
        engine::Vec2 at = ScreenCentre(*home);
        // Press and release fall on the same point with a frame between them, which makes a tap
        // and not a drag.
        Queue(DOWN, at);
        co_await engine::NextFrame();
        Queue(UP, at);
        co_await Settle(3);
    }
}

engine::Routine AutoPlayer::DragPiece(ShapeObject& piece) {
    GameArea* area = gameArea.Get();
    engine::Node* home = piece.shapeContainerMarker.Get();
    // The first origin cell is where the Anchor tile belongs; the list must hold at least one
    // cell.
    const CellPos target = piece.shape->originCellPositions.front();
    GameArea::GridTile* cell = area ? area->GridTileAt(target) : nullptr;
    if (!home || !cell || !cell->tile.Get()) {
        failure = "piece " + std::to_string(piece.shape->index) + " has no solution cell on the board";
        co_return;
    }
    co_await BoardInView();
    if (!HomeReachable(piece)) co_return;

    const engine::Vec2 start = ScreenCentre(*home);
    const engine::Vec2 cellAt = ScreenCentre(*cell->tile.Get());
    Queue(DOWN, start);
    co_await engine::NextFrame();

    // First leg: halfway to the cell, then hold still so the piece catches up with the pointer.
    engine::Vec2 pointer = start;
    const engine::Vec2 halfway = engine::Vec2::Lerp(start, cellAt, 0.5f);
    // With pathPoints at 8 this makes 4 moves, at 1/4, 1/2, 3/4 and all of the first leg.
    for (int i = 1; i <= pathPoints / 2; ++i) {
        pointer = engine::Vec2::Lerp(start, halfway, float(i) / float(pathPoints / 2));
        Queue(MOVE, pointer);
        co_await engine::NextFrame();
    }
    co_await Settle(20);
    // The release is queued before giving up, so the pointer is not left pressed on the board.
    if (area->HeldPiece() != &piece || !piece.FirstTile()) {
        Queue(UP, pointer);
        failure = "piece " + std::to_string(piece.shape->index) + " did not follow the pointer";
        co_return;
    }

    // The piece floats above the pointer by a fixed offset; aim so that its Anchor tile lands on
    // the cell, and correct once more after it has caught up.
    for (int pass = 0; pass < 2; ++pass) {
        // The lift is measured while the piece is at rest. With the pointer at (300, 200) and the
        // tile at (300, 260) it is (0, 60), so for a cell at (500, 600) the pointer goes to (500,
        // 540).
        const engine::Vec2 lift = ScreenCentre(piece.FirstTile()->RectT()) - pointer;
        const engine::Vec2 from = pointer;
        const engine::Vec2 to = cellAt - lift;
        // The second pass measures the lift again and needs only two short moves; if the tile
        // already lies on the cell, they leave the pointer where it is.
        int steps = pass == 0 ? pathPoints / 2 : 2;
        for (int i = 1; i <= steps; ++i) {
            pointer = engine::Vec2::Lerp(from, to, float(i) / float(steps));
            Queue(MOVE, pointer);
            co_await engine::NextFrame();
        }
        co_await Settle(20);
    }
    Queue(UP, pointer);
    co_await Settle(2);
    if (!piece.isOnGrid)
        failure = "piece " + std::to_string(piece.shape->index) + " did not land on the board";
}

engine::Routine AutoPlayer::Press(engine::Key key) {
    GetWorld()->QueueInput(engine::InputEvent::KeyDown(key));
    co_await engine::NextFrame();
    co_await engine::NextFrame();
}

engine::Routine AutoPlayer::KeyPiece(ShapeObject& piece) {
    GameArea* area = gameArea.Get();
    const std::string name = "piece " + std::to_string(piece.shape->index);
    if (!area) co_return;
    co_await engine::Until([this] { return gameArea.Get() && !gameArea->Animating(); });
    // Tab through the resting pieces until this one is chosen.
    for (std::size_t i = 0; i <= area->Pieces().size() && area->ChosenPiece() != &piece; ++i)
        co_await Press(engine::Key::Tab);
    // The loop above sends at most one Tab more than there are pieces, 4 for 3 pieces, so a piece
    // that never gets chosen ends the run here.
    if (area->ChosenPiece() != &piece) {
        failure = name + " could not be chosen with Tab";
        co_return;
    }
    // The same sum as in TurnBack, taken once before the first key: a RotateCount of 4 gives 2
    // presses. Each turn's animation ends before the next key.
    for (int turns = (6 - piece.shape->RotateCount() % 6) % 6; turns > 0; --turns) {
        co_await Press(engine::Key::R);
        co_await engine::Until([this] { return gameArea.Get() && !gameArea->Animating(); });
    }
    const CellPos target = piece.shape->originCellPositions.front();
    // The first arrow lifts the piece onto the board; then step toward the target, across first,
    // along the column when across does not get closer.
    const int limit = 4 * (area->Board().Width() + area->Board().Height()) + 8;
    // The limit grows with the board: 5 by 6 cells allow 4 * 11 + 8 = 52 steps, enough for detours
    // while still ending when the piece is stuck.
    for (int step = 0; step < limit; ++step) {
        const std::optional<CellPos> at = area->ChosenCell();
        if (at && *at == target) break;
        engine::Key key = engine::Key::Down;
        // Every third step goes along the column if the rows differ, to get around a blocked row.
        // From (1, 4) to (3, 2), starting at step 1, the keys are Right, Up, Right, Up.
        if (!at)
            key = engine::Key::Down;
        else if (at->x != target.x && (step % 3 != 2 || at->y == target.y))
            key = at->x < target.x ? engine::Key::Right : engine::Key::Left;
        else if (at->y != target.y)
            key = at->y < target.y ? engine::Key::Down : engine::Key::Up;
        co_await Press(key);
    }
    // An empty cell also differs from the target, so a piece that was never lifted fails here too.
    if (area->ChosenCell() != target) {
        failure = name + " could not be carried to its cell";
        co_return;
    }
    co_await Press(engine::Key::Enter);
    co_await Settle(2);
    if (!piece.isOnGrid) failure = name + " did not land on the board";
}
