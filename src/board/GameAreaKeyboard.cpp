// Playing with the keyboard: choosing a resting piece, carrying it over the board cell by cell
// with the same preview the pointer shows, dropping, turning, sending it home, and undo keys.
#include <algorithm>

#include "board/GameArea.h"
#include "board/Tile.h"
#include "engine/Input.h"
#include "engine/Tweens.h"
#include "engine/VisibilityGroup.h"
#include "engine/World.h"
#include "level/HexGeometry.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/SoundManager.h"

namespace {

// A chosen piece at home is drawn this much larger, with its outline.
constexpr float CHOSEN_HOME_SCALE = 1.25f;
// A carried piece floats this far above its cell (canvas units), so that the preview shows.
constexpr float CARRY_LIFT = 26.0f;

}  // namespace

void GameArea::Update() {
    // A registered bus only: looking one up through the scene each frame would cost a tree walk.
    if (!handlerRegistered && GameEventManager::Exists()) RegisterHandlers();
    RefreshMarks();
    engine::World* world = GetWorld();
    if (!world) return;
    engine::Input& input = world->GetInput();
    // Screens hide by turning their group off, not their nodes: a hidden board lets go of the
    // keyboard (and of its chosen piece).
    if (!ReceivesKeys()) {
        if (keyboardPiece) SendChosenHome(false);
        input.HoldBackKey(false);
        return;
    }
    // An open popup has the keys, Escape included.
    if (Plover::PopupManager::Exists() && Plover::PopupManager::Instance().IsOpenPopupNow()) {
        input.HoldBackKey(false);
        return;
    }
    input.HoldBackKey(keyboardPiece != nullptr);
    if (!activeLevelData || config.inputLock || isPointerActive || pressPending || animating) return;

    if (input.KeyPressed(engine::Key::Tab)) ChoosePiece(input.KeyPressed(engine::Key::Shift) ? -1 : 1);
    if (input.KeyPressed(engine::Key::Left)) MoveChosen(-1, 0);
    if (input.KeyPressed(engine::Key::Right)) MoveChosen(1, 0);
    if (input.KeyPressed(engine::Key::Up)) MoveChosen(0, -1);
    if (input.KeyPressed(engine::Key::Down)) MoveChosen(0, 1);
    if (input.KeyPressed(engine::Key::R)) TurnChosen();
    if (input.KeyPressed(engine::Key::Enter) || input.KeyPressed(engine::Key::Space)) DropChosen();
    if (input.KeyPressed(engine::Key::Back)) SendChosenHome();
    if (input.KeyPressed(engine::Key::Z, false, true) ||
        input.KeyPressed(engine::Key::Backspace, false, false))
        Undo();
    input.HoldBackKey(keyboardPiece != nullptr);
}

bool GameArea::ReceivesKeys() const {
    for (const engine::Node* n = &GetNode(); n; n = n->Parent())
        if (const auto* group = n->GetComponent<engine::VisibilityGroup>())
            if (!group->Interactable() || group->Alpha() <= 0.0f) return false;
    return GetNode().ActiveInHierarchy();
}

bool GameArea::ChoosePiece(int step) {
    if (!activeLevelData || config.inputLock || animating || isPointerActive) return false;
    std::vector<ShapeObject*> resting;
    for (auto& so : shapeObjects)
        if (!so->isOnGrid || so.get() == keyboardPiece) resting.push_back(so.get());
    if (resting.empty()) return false;
    auto it = std::find(resting.begin(), resting.end(), keyboardPiece);
    std::ptrdiff_t at = -1;
    if (it != resting.end()) at = it - resting.begin();
    const auto n = static_cast<std::ptrdiff_t>(resting.size());
    const std::ptrdiff_t next = at < 0 ? (step >= 0 ? 0 : n - 1) : ((at + (step >= 0 ? 1 : -1)) % n + n) % n;
    if (keyboardPiece) SendChosenHome();
    keyboardPiece = resting[static_cast<std::size_t>(next)];
    keyboardPiece->SetOutline(true);
    if (engine::Node* c = keyboardPiece->Container()) {
        engine::KillTweens(*c);
        c->SetLocalScale(HexGeometry::MARKER_SHAPE_SCALE * CHOSEN_HOME_SCALE);
        // Drawn above the other resting pieces.
        c->SetAsLastSibling();
    }
    if (engine::Node* m = keyboardPiece->shapeContainerMarker.Get()) m->SetAsLastSibling();
    SoundManager::PlayEffect("btn-click");
    return true;
}

std::optional<engine::Vec2> GameArea::CellCentreIn(const CellPos& cell, const engine::Node& space) {
    if (GridTile* g = GridTileAt(cell); g && g->tile.Get()) return g->tile.Get()->OriginIn(space);
    if (!activeLevelData) return std::nullopt;
    // A cell without a tile: its place relative to any tile of the board.
    const engine::Vec2 size = GetHexagonTileSize(*activeLevelData);
    for (auto& row : gridTiles)
        for (auto& g : row)
            if (g && g->tile.Get()) {
                const auto a = HexGeometry::HexagonTilePosition(cell.x, cell.y, {size.x, size.y});
                const auto b = HexGeometry::HexagonTilePosition(g->cellPos.x, g->cellPos.y, {size.x, size.y});
                const engine::Node& tile = *g->tile.Get();
                const engine::Vec2 local = tile.LocalPosition() + engine::Vec2{a.x - b.x, a.y - b.y};
                return space.WorldToLocal(tile.Parent()->LocalToWorld(local));
            }
    return std::nullopt;
}

bool GameArea::MoveChosen(int dx, int dy) {
    ShapeObject* so = keyboardPiece;
    if (!so || !so->shape || animating) return false;
    const int piece = so->shape->index;
    if (!keyboardCell) {
        // The first move lifts the piece from home onto the first cell where it fits (or at least
        // lies on the board).
        std::optional<CellPos> start;
        for (int y = 0; y < board.Height() && !start; ++y)
            for (int x = 0; x < board.Width() && !start; ++x)
                if (board.CanPlace(piece, {x, y})) start = CellPos{x, y};
        for (int y = 0; y < board.Height() && !start; ++y)
            for (int x = 0; x < board.Width() && !start; ++x)
                if (board.CellsAt(piece, {x, y})) start = CellPos{x, y};
        if (!start) return false;
        keyboardCell = start;
        activeFrom.reset();
        activeShapeObject = so;
        if (engine::Node* c = so->Container()) {
            engine::KillTweens(*c);
            c->SetParent(&GetNode(), true);
            // Drawn at the board's size, as a dragged piece is.
            for (auto& row : gridTiles) {
                auto g =
                    std::find_if(row.begin(), row.end(), [](const auto& t) { return t && t->tile.Get(); });
                if (g == row.end()) continue;
                c->SetLocalScale((*g)->tile->LocalScale());
                break;
            }
        }
        activeShapeObjectPlacement =
            CreateShape(*activeLevelData, *so->shape, false, false, 0, placedHintsContainer.Get());
        activeShapeObjectPlacement->Init();
        if (engine::Node* c = activeShapeObjectPlacement->Container()) {
            c->AddComponent<engine::VisibilityGroup>(shapePlacementAlpha, false, false);
            c->SetActive(false);
        }
        CheckCollidedTileExist();
        FloatChosen();
        if (engine::Node* c = so->Container()) c->SetLocalPosition(targetPosition);
        return true;
    }
    // One cell along; a sideways step that leaves the board tries the half rows beside it, since
    // odd columns sit half a row lower.
    const CellPos at = *keyboardCell;
    std::vector<CellPos> tries{{at.x + dx, at.y + dy}};
    if (dx != 0 && dy == 0) {
        tries.push_back({at.x + dx, at.y + (HexGeometry::IsOdd(at.x) ? 1 : -1)});
        tries.push_back({at.x + dx, at.y + (HexGeometry::IsOdd(at.x) ? -1 : 1)});
    }
    for (const CellPos& c : tries)
        if (board.CellsAt(piece, c)) {
            keyboardCell = c;
            FloatChosen();
            return true;
        }
    return false;
}

void GameArea::FloatChosen() {
    ShapeObject* so = keyboardPiece;
    if (!so || !keyboardCell) return;
    engine::Node* c = so->Container();
    const auto centre = CellCentreIn(*keyboardCell, GetNode());
    if (c && centre)
        targetPosition =
            c->LocalPosition() + (*centre - FirstTileIn(*so, GetNode())) + engine::Vec2{0.0f, CARRY_LIFT};
    const bool fits = board.CanPlace(so->shape->index, *keyboardCell);
    if (activeShapeObjectPlacement)
        if (engine::Node* p = activeShapeObjectPlacement->Container()) {
            p->SetActive(fits);
            if (fits) MoveShapeToGrid(*activeShapeObjectPlacement, *keyboardCell);
        }
}

bool GameArea::DropChosen() {
    ShapeObject* so = keyboardPiece;
    if (!so || !keyboardCell || !board.CanPlace(so->shape->index, *keyboardCell)) return false;
    const CellPos cell = *keyboardCell;
    so->SetOutline(false);
    MoveShapeToGrid(*so, cell);
    activeShapeObject = nullptr;
    keyboardPiece = nullptr;
    keyboardCell.reset();
    const int turns = so->shape->RotateCount();
    RecordMove({so->shape->index, std::nullopt, cell, turns, turns});
    // The report may complete the level (and scatter the board) before it returns.
    shapePlaced.Invoke(*so->shape, cell);
    ReleasePlacement();
    CheckCollidedTileExist();
    SoundManager::PlayEffect("put");
    return true;
}

bool GameArea::TurnChosen() {
    ShapeObject* so = keyboardPiece;
    if (!so || !config.rotateMode || !so->shape) return false;
    const int piece = so->shape->index;
    const int before = board.Find(piece)->turns;
    const std::optional<CellPos> carried = keyboardCell;
    // Turned at home (where the holding area re-hangs it), then carried on from the same cell.
    if (carried) SendChosenHome();
    if (!board.Rotate(piece, 1)) return false;
    ShowTurn(*so);
    RecordMove({piece, std::nullopt, std::nullopt, before, board.Find(piece)->turns});
    SoundManager::PlayEffect("put");
    keyboardPiece = so;
    so->SetOutline(true);
    if (engine::Node* c = so->Container())
        c->SetLocalScale(HexGeometry::MARKER_SHAPE_SCALE * CHOSEN_HOME_SCALE);
    if (carried) {
        MoveChosen(0, 0);
        if (board.CellsAt(piece, *carried)) {
            keyboardCell = carried;
            FloatChosen();
            if (engine::Node* c = so->Container()) c->SetLocalPosition(targetPosition);
        }
    }
    return true;
}

void GameArea::Unchoose() {
    if (keyboardPiece) keyboardPiece->SetOutline(false);
    keyboardPiece = nullptr;
    keyboardCell.reset();
}

bool GameArea::SendChosenHome(bool animate) {
    ShapeObject* so = keyboardPiece;
    if (!so) return false;
    const bool carried = keyboardCell.has_value();
    Unchoose();
    if (carried) {
        activeShapeObject = nullptr;
        ReleasePlacement();
        MoveToShapeMarker(*so, animate, false);
        SoundManager::PlayEffect("put");
    } else if (engine::Node* c = so->Container()) {
        c->SetLocalScale(HexGeometry::MARKER_SHAPE_SCALE);
    }
    CheckCollidedTileExist();
    return true;
}
