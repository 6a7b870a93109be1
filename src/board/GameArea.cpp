#include "board/GameArea.h"

#include "board/BoardCells.h"
#include "board/BoardPieces.h"
#include "board/GameEvents.h"
#include "board/HintLayer.h"
#include "board/HoldingArea.h"
#include "board/KeyboardPlay.h"
#include "board/MoveUndo.h"
#include "board/PieceDrag.h"
#include "board/PieceFlights.h"
#include "board/PieceInHand.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/World.h"
#include "shell/GameEventManager.h"
#include "shell/SoundManager.h"

GameArea::GameArea()
    : flights(std::make_unique<PieceFlights>()),
      cells(std::make_unique<BoardCells>(shown, look)),
      pieces(std::make_unique<BoardPieces>(shown, look)),
      hand(std::make_unique<PieceInHand>(*pieces, *cells, look)),
      holding(std::make_unique<HoldingArea>(shown, look, *pieces, *flights, *hand)),
      hints(std::make_unique<HintLayer>(shown, look, *cells, *pieces)) {
    reports.moved = [this](const BoardMove& move) { RecordMove(move); };
    reports.placed = [this](const LevelData::Shape& shape, const std::optional<CellPos>& cell) {
        shapePlaced.Invoke(shape, cell);
    };
    drag = std::make_unique<PieceDrag>(*this,
                                       PieceDrag::Parts{shown, *cells, *holding, *pieces, *hand, reports});
    keyboard = std::make_unique<KeyboardPlay>(
        *this, KeyboardPlay::Parts{shown, *cells, *holding, *pieces, *hand, *flights, reports});
    undo = std::make_unique<MoveUndo>(MoveUndo::Parts{shown, *cells, *holding, *pieces, *flights});
}

GameArea::~GameArea() = default;

// --- the level -----------------------------------------------------------------------------------

void GameArea::Initialize() {
    if (initialized) return;
    initialized = true;
    engine::Node& ownNode = GetNode();
    // Each pool keeps its idle objects in its own folder, so that taking one out stays cheap.
    engine::Node& pools = ObjectPool::CreatePoolContainer(ownNode, "pool_container");
    pieces->MakePools(pools);
    cells->Initialize(ownNode, pools);
    holding->Initialize(ownNode, pools);
    RegisterHandlers();
}

void GameArea::RegisterHandlers() {
    // The event bus may come up after the board (a scene built before its first frame): then the
    // board registers on its first update.
    if (handlerRegistered || !GameEventManager::Instance()) return;
    GameEventManager::Listen(GameEvents::ACTIVE_LEVEL_COMPLETED,
                             EventHandler::Bind(this, &GameArea::OnActiveLevelCompleted));
    handlerRegistered = true;
}

void GameArea::OnDestroy() {
    if (handlerRegistered)
        if (GameEventManager* bus = GameEventManager::Instance()) {
            bus->UnRegisterEventHandler(GameEvents::ACTIVE_LEVEL_COMPLETED,
                                        EventHandler::Bind(this, &GameArea::OnActiveLevelCompleted));
        }
}

bool GameArea::SetupLevel(LevelData& levelData, const BoardRecord& record, LevelData* obstacleData,
                          const BoardConfig& boardConfig) {
    // A level that cannot be parsed leaves the board as it was: the caller says why.
    if (!levelData.ParseLevelFile() || (obstacleData && !obstacleData->ParseLevelFile())) return false;
    if (!initialized) Initialize();
    Clear();
    shown.config = boardConfig;
    shown.level = &levelData;
    shown.obstacles = obstacleData;

    // The rules first: turns (rotate packs only) and the saved placements that still fit.
    shown.board = BoardState(levelData, obstacleData);
    const std::vector<int> refused =
        shown.board.Restore(record.placed, record.turns, shown.config.rotateMode);

    // The pieces come to rest first: the board's size depends on the room they leave.
    holding->CreateGrid();
    if (engine::Node* front = holding->Front()) pieces->Create(*front);
    holding->Arrange();
    cells->FitToField(GetNode(), layout, levelData, holding->RestingBounds(),
                      {holding->Front(), holding->Back()});
    cells->Create(levelData);
    undo->Restore(record.moves);
    for (int hint : record.hints) DisplayHint(hint);
    for (const BoardState::Piece& piece : shown.board.Pieces())
        if (piece.placedAt)
            if (ShapeObject* so = FindShapeObject(piece.index)) cells->Place(*so, *piece.placedAt);
    holding->TintOverlaps();
    // A stored placement the board refused leaves its piece at home; the record must say so too.
    for (int index : refused)
        if (ShapeObject* so = FindShapeObject(index)) shapePlaced.Invoke(*so->shape, std::nullopt);
    return true;
}

void GameArea::Clear() {
    // A press or drag of the old board ends with it.
    drag->Cancel();
    hand->LetGo();
    keyboard->Forget();
    if (engine::World* world = GetWorld()) world->GetInput().HoldBackKey(false);
    // Every drawn copy hands its tiles back before the pools take back the rest.
    hints->Clear();
    hand->ReleasePreview();
    pieces->Clear();
    cells->Clear();
    holding->Clear();
    // A flight home that was cut short never reaches its end.
    flights->Reset();
}

const HoldingLayout& GameArea::Holding() const {
    return holding->Rules();
}

bool GameArea::FieldChanged() const {
    return shown.level && cells->FieldChanged(GetNode());
}

// --- what is drawn -------------------------------------------------------------------------------

engine::Vec2 GameArea::GetHexagonTileSize(const LevelData& levelData) const {
    return cells->TileSize(levelData);
}
GameArea::GridTile* GameArea::GridTileAt(const CellPos& cell) {
    return cells->At(cell);
}
GameArea::GridTile* GameArea::MarkerGridTileAt(const CellPos& cell) {
    return holding->At(cell);
}
const std::vector<std::vector<GameArea::GridTile>>& GameArea::MarkerGrid() const {
    return holding->Cells();
}
ShapeObject* GameArea::FindShapeObject(int shapeIndex) const {
    return pieces->Find(shapeIndex);
}
const std::vector<std::unique_ptr<ShapeObject>>& GameArea::Pieces() const {
    return pieces->All();
}
const std::vector<std::unique_ptr<ShapeObject>>& GameArea::Silhouettes() const {
    return pieces->Silhouettes();
}
const std::vector<std::unique_ptr<ShapeObject>>& GameArea::Hints() const {
    return hints->All();
}
void GameArea::CheckCollidedTileExist() {
    holding->TintOverlaps();
}
engine::Node* GameArea::SilhouetteLayer() const {
    return holding->Back();
}
engine::Node* GameArea::PlacedHintsContainer() const {
    return cells->HintsLayer();
}
engine::Node* GameArea::PlacedShapesContainer() const {
    return cells->PlacedLayer();
}
ObjectPool* GameArea::TilePool() const {
    return pieces->TilePool();
}
ObjectPool* GameArea::EmptyGridTilePool() const {
    return cells->EmptyPool();
}
ObjectPool* GameArea::BlockGridTilePool() const {
    return cells->BlockPool();
}

// --- the piece in hand ---------------------------------------------------------------------------

ShapeObject* GameArea::HeldPiece() const {
    return hand->Piece();
}
ShapeObject* GameArea::DropPreview() const {
    return hand->Preview();
}
engine::Vec2 GameArea::HeldTarget() const {
    return hand->Target();
}
bool GameArea::PointerHeld() const {
    return drag->PointerHeld();
}
bool GameArea::Animating() const {
    return flights->Any();
}
bool GameArea::CanPlaceActiveShapeOnGridAt(const ShapeObject& shapeObject, const CellPos& cellPos) const {
    return drag->CanDropAt(shapeObject, cellPos);
}

// --- input ---------------------------------------------------------------------------------------

bool GameArea::OnPointerDown(const engine::PointerEvent& eventData) {
    // One press waits at a time, and none while a piece flies.
    if (flights->Any() || drag->PressPending()) return true;
    // The pointer takes over from the keyboard.
    if (keyboard->Chosen()) keyboard->SendHome(false);
    drag->Press(eventData);
    return true;
}

bool GameArea::OnDrag(const engine::PointerEvent& eventData) {
    if (!flights->Any()) drag->Drag(eventData);
    return true;
}

void GameArea::OnPointerUp(const engine::PointerEvent& eventData) {
    drag->Release(eventData);
}

void GameArea::FixedUpdate() {
    hand->Follow();
}

void GameArea::Update() {
    // A registered bus only: looking one up through the scene each frame would cost a tree walk.
    if (!handlerRegistered && GameEventManager::Exists()) RegisterHandlers();
    RefreshMarks();
    engine::World* world = GetWorld();
    if (!world) return;
    engine::Input& input = world->GetInput();
    if (!keyboard->TakesKeys(input)) return;
    if (!shown.level || shown.config.inputLock || drag->PointerHeld() || drag->PressPending() ||
        flights->Any())
        return;
    keyboard->ReadKeys(input);
    if (input.KeyPressed(engine::Key::Z, false, true) ||
        input.KeyPressed(engine::Key::Backspace, false, false))
        Undo();
    input.HoldBackKey(keyboard->Chosen() != nullptr);
}

ShapeObject* GameArea::ChosenPiece() const {
    return keyboard->Chosen();
}
const std::optional<CellPos>& GameArea::ChosenCell() const {
    return keyboard->Cell();
}

void GameArea::RefreshMarks() {
    // Follows the player's switch: when it was turned, every drawn copy shows or hides its mark.
    if (!pieces->RefreshMarks()) return;
    hints->ApplyMarks();
    if (ShapeObject* preview = hand->Preview()) pieces->ApplyMarks(*preview);
}

// --- hints, undo and completion ----------------------------------------------------------------

void GameArea::DisplayHint(int shapeIndex) {
    hints->Show(shapeIndex);
}

const std::vector<BoardMove>& GameArea::Moves() const {
    return undo->Moves();
}

void GameArea::RecordMove(const BoardMove& move) {
    undo->Record(move);
    movesChanged.Invoke(undo->Moves());
}

bool GameArea::CanUndo() const {
    return !undo->Empty() && shown.level && !shown.config.inputLock && !flights->Any() &&
           !drag->PointerHeld() && !drag->PressPending();
}

bool GameArea::Undo() {
    if (!CanUndo()) return false;
    // A piece chosen with the keyboard goes home first, at once, so that the board holds nothing.
    if (keyboard->Chosen()) keyboard->SendHome(false);
    const std::optional<MoveUndo::TakenBack> taken = undo->TakeBack();
    movesChanged.Invoke(undo->Moves());
    if (!taken) return false;
    holding->TintOverlaps();
    SoundManager::PlayEffect("put");
    // The report may complete the level (a piece sent home comes back to the last free cells).
    shapePlaced.Invoke(*taken->piece->shape, taken->at);
    return true;
}

void GameArea::OnActiveLevelCompleted(const std::string& /*eventId*/, const EventData& /*data*/) {
    hints->HideAll();
    shown.level = nullptr;
    pieces->Scatter();
}

GameArea& GameArea::Create(engine::Node& parent, const Layout& layout) {
    engine::Node& node = parent.CreateChild("game_area");
    node.Stretch();
    // The board takes the pointer over its whole area.
    auto& catcher = node.AddComponent<engine::Image>();
    catcher.SetColor(engine::Color::Clear());

    // Placed and sized for each level by the fit to the field; Initialize finds them by name.
    node.CreateChild("grid_container");
    engine::Node& back = node.CreateChild("shape_marker_back_container");
    engine::Node& front = node.CreateChild("shape_marker_container");
    for (engine::Node* layer : {&back, &front}) layer->SetSize({720.0f, 480.0f});

    auto& area = node.AddComponent<GameArea>();
    area.layout = layout;
    area.look = BoardLook::Default();
    return area;
}
