/*
 * Plays a looping demonstration of a drag or a turn until the player has done it once. Every event
 * listened for stops the lesson that is on, and a finished board setup may begin a new one. Begin
 * picks the lesson by the board's rotate mode, listens for the matching action and starts a
 * routine that animates the hand. The right action leads to Finish, which stores the preference
 * and calls Stop; Stop takes down the routine, the listeners and the pictures together.
 */
#include "board/TutorialHand.h"

#include <algorithm>

#include "board/GameArea.h"
#include "board/ShapeObject.h"
#include "board/Tile.h"
#include "engine/App.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Tweens.h"
#include "shell/GameEventManager.h"

namespace {

// Each of these ends the running lesson; only the first can begin another.
constexpr const char* EVENTS[] = {"SetupGameAreaFinished", "LevelExit", "ActiveLevelCompleted"};
// The hand is drawn with its fingertip at the point it shows: up and to the left of its centre.
constexpr engine::Vec2 HAND_SIZE{120, 120};
// Added to the point to be shown, this gives the place of the hand's centre: to point at (0, 0)
// the centre goes to (10, -45).
constexpr engine::Vec2 FINGERTIP_TO_CENTRE{10, -45};
constexpr float PRESSED = 0.86f;

engine::Prefs* PrefsOrNull() {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? &app->GetPrefs() : nullptr;
}

bool Done(const char* pref) {
    engine::Prefs* prefs = PrefsOrNull();
    // Without an app there is nowhere to remember a lesson, so it counts as done and is not shown.
    return !prefs || prefs->GetInt(pref, 0) != 0;
}

// The first piece still resting in the holding area.
ShapeObject* RestingPiece(GameArea& area) {
    // The loops use the shape, the container and the first tile of the result without testing them
    // again, so a piece that lacks one is passed over.
    for (auto& so : area.Pieces())
        if (so && so->shape && !so->isOnGrid && !so->flying && so->Container() && so->FirstTile())
            return so.get();
    return nullptr;
}

engine::Image& AddPicture(engine::Node& node, const char* sprite) {
    auto& image = node.AddComponent<engine::Image>();
    image.SetSprite(sprite);
    // The pictures lie over the board and must not catch presses meant for the pieces.
    image.SetRaycastTarget(false);
    return image;
}

}  // namespace

TutorialHand& TutorialHand::Attach(GameArea& area) {
    engine::Node& node = area.GetNode().CreateChild("TutorialHand");
    node.Stretch();
    node.SetDecoration(true);
    auto& tutorial = node.AddComponent<TutorialHand>();
    tutorial.area = &area;
    engine::Node& ghostNode = node.CreateChild("Ghost");
    AddPicture(ghostNode, "hex_base").SetAlpha(0.7f);
    engine::Node& handNode = node.CreateChild("Hand");
    handNode.SetSize(HAND_SIZE);
    AddPicture(handNode, "icon_hand");
    ghostNode.SetActive(false);
    handNode.SetActive(false);
    tutorial.ghost = &ghostNode;
    tutorial.hand = &handNode;
    return tutorial;
}

void TutorialHand::Start() {
    for (const char* id : EVENTS)
        GameEventManager::Listen(id, EventHandler::Bind(this, &TutorialHand::OnEvent));
}

void TutorialHand::OnDestroy() {
    Stop();
    if (GameEventManager* bus = GameEventManager::Instance())
        for (const char* id : EVENTS)
            bus->UnRegisterEventHandler(id, EventHandler::Bind(this, &TutorialHand::OnEvent));
}

void TutorialHand::OnEvent(const std::string& eventId, const EventData&) {
    Stop();
    if (eventId == "SetupGameAreaFinished") Begin();
}

void TutorialHand::Begin() {
    GameArea* board = area.Get();
    // There is no later attempt: a board that is locked or has no level at this moment gets no
    // lesson until the next setup event.
    if (!board || board->InputLocked() || !board->ActiveLevel()) return;
    const bool rotate = board->Config().rotateMode;
    if (Done(rotate ? TURN_DONE_PREF : DRAG_DONE_PREF)) return;
    lesson = rotate ? Lesson::Turn : Lesson::Drag;
    GetNode().SetAsLastSibling();  // above every layer of the board
    engine::Weak<TutorialHand> self(this);
    placedListener =
        board->shapePlaced.AddListener([self](const LevelData::Shape&, const std::optional<CellPos>& cell) {
            if (TutorialHand* t = self.Get()) t->OnPlaced(cell.has_value());
        });
    movesListener = board->movesChanged.AddListener([self](const std::vector<BoardMove>& moves) {
        if (TutorialHand* t = self.Get()) t->OnMoves(moves);
    });
    loop = StartRoutine(rotate ? TurnLoop() : DragLoop());
}

void TutorialHand::Stop() {
    StopRoutine(loop);
    if (GameArea* board = area.Get()) {
        board->shapePlaced.RemoveListener(placedListener);
        board->movesChanged.RemoveListener(movesListener);
    }
    // Stop also runs when no lesson is on, so the old ids are forgotten and not used a second
    // time.
    placedListener = movesListener = 0;
    lesson = Lesson::None;
    for (auto* n : {hand.Get(), ghost.Get()})
        if (n) {
            // The tweens run on their own once started, so ending the routine does not end them;
            // they would go on moving and scaling the hidden pictures.
            engine::KillTweens(*n);
            n->SetActive(false);
        }
}

void TutorialHand::Finish(const char* pref) {
    // Stored before the lesson is taken down; without an app the lesson still ends, but nothing is
    // remembered.
    if (engine::Prefs* prefs = PrefsOrNull()) prefs->SetInt(pref, 1);
    Stop();
}

void TutorialHand::OnPlaced(bool onBoard) {
    // A placement without a cell is not a drop onto the board and leaves the lesson running.
    if (lesson == Lesson::Drag && onBoard) Finish(DRAG_DONE_PREF);
}

void TutorialHand::OnMoves(const std::vector<BoardMove>& moves) {
    if (lesson != Lesson::Turn || moves.empty()) return;
    const BoardMove& last = moves.back();
    // Only the newest move counts, and only if it is a turn on the spot: same place, turns 0 to 1,
    // say. A move that changes the place does not end the lesson, even if the piece was turned as
    // well.
    if (last.from == last.to && last.turnsFrom != last.turnsTo) Finish(TURN_DONE_PREF);
}

void TutorialHand::Place(engine::Node& placed, engine::Vec2 world, engine::Vec2 offset) {
    // The offset is added after the conversion, so it is in this node's own units.
    placed.SetLocalPosition(GetNode().WorldToLocal(world) + offset);
}

// Board, piece and target are looked up anew for each showing, since the piece may have been
// placed during the waits. While there is nothing to show, the loop looks again every half second.
engine::Routine TutorialHand::DragLoop() {
    while (true) {
        GameArea* board = area.Get();
        ShapeObject* piece = board ? RestingPiece(*board) : nullptr;
        GameArea::GridTile* target = piece ? board->GridTileAt(piece->shape->Anchor()) : nullptr;
        engine::Node* handNode = hand.Get();
        engine::Node* ghostNode = ghost.Get();
        if (!target || !target->tile.Get() || !handNode || !ghostNode) {
            co_await engine::Seconds(0.5);
            continue;
        }
        // From the piece's first tile at home to the board cell where that tile belongs.
        const engine::Node& from = piece->FirstTile()->GetNode();
        // Hand and ghost are children of this node, so both ends of the path are turned from world
        // points into its local space.
        const engine::Vec2 start = GetNode().WorldToLocal(from.Position());
        const engine::Vec2 end = GetNode().WorldToLocal(target->tile->Position());
        // The tile grows from its size at home to its size on the board on the way, as a real drag does.
        const float own = GetNode().LossyScale().x;
        // Dividing by this node's own scale gives the size in its units: a tile 256 wide at world
        // scale 0.25 under an own scale of 0.5 becomes 128.
        const engine::Vec2 homeSize = from.Size() * (from.LossyScale().x / own);
        const engine::Vec2 boardSize = target->tile->Size() * (target->tile->LossyScale().x / own);
        ghostNode->SetSize(homeSize);
        if (auto* image = ghostNode->GetComponent<engine::Image>(); image && piece->FirstTile()->tileBkg)
            image->SetSprite(piece->FirstTile()->tileBkg->GetSprite());
        ghostNode->SetLocalPosition(start);
        // The last showing left the ghost enlarged at the far end, so its place and scale start
        // over.
        ghostNode->SetLocalScale(1.0f);
        handNode->SetLocalPosition(start + FINGERTIP_TO_CENTRE);
        handNode->SetLocalScale(1.0f);
        handNode->SetActive(true);
        co_await engine::Seconds(0.3);
        engine::TweenScale(*handNode, PRESSED, 0.15f);
        co_await engine::Seconds(0.2);
        ghostNode->SetActive(true);
        engine::TweenLocalPosition(*handNode, end + FINGERTIP_TO_CENTRE, MOVE_SECONDS)
            .SetEase(engine::Ease::InOutQuad);
        engine::TweenLocalPosition(*ghostNode, end, MOVE_SECONDS).SetEase(engine::Ease::InOutQuad);
        // One factor serves both directions: a tile 64 wide at home and 96 on the board grows to
        // 1.5. The lower limit of 1 keeps a home size of zero from dividing by zero. Growth takes
        // 0.6 of the move, so the ghost has its full size before it arrives.
        engine::TweenScale(*ghostNode, boardSize.x / std::max(1.0f, homeSize.x), MOVE_SECONDS * 0.6f)
            .SetEase(engine::Ease::OutQuad);
        // A tenth of a second longer than the move, so that the hand has arrived before it lets
        // go.
        co_await engine::Seconds(MOVE_SECONDS + 0.1);
        engine::TweenScale(*handNode, 1.0f, 0.15f);
        co_await engine::Seconds(0.25);
        ghostNode->SetActive(false);
        handNode->SetActive(false);
        co_await engine::Seconds(LOOP_SECONDS - MOVE_SECONDS - 1.0);
    }
}

engine::Routine TutorialHand::TurnLoop() {
    while (true) {
        GameArea* board = area.Get();
        ShapeObject* piece = board ? RestingPiece(*board) : nullptr;
        engine::Node* handNode = hand.Get();
        if (!piece || !handNode) {
            co_await engine::Seconds(0.5);
            continue;
        }
        // The container's origin is the middle of the piece, because the layout centres the tiles
        // on it.
        Place(*handNode, piece->Container()->Position(), FINGERTIP_TO_CENTRE);
        handNode->SetLocalScale(1.0f);
        handNode->SetActive(true);
        for (int tap = 0; tap < 2; ++tap) {
            co_await engine::Seconds(0.35);
            // Two loops of a yoyo are one press and one release, 0.24 seconds in all, over before
            // the wait below ends.
            engine::TweenScale(*handNode, PRESSED, 0.12f).SetLoops(2, engine::LoopType::Yoyo);
            co_await engine::Seconds(0.35);
        }
        handNode->SetActive(false);
        // The two taps take twice 0.7 seconds, so 1 second of the 2.4 remains as a pause without
        // the hand.
        co_await engine::Seconds(LOOP_SECONDS - 1.4);
    }
}
