/*
 * Runs the level editor's screen: it draws the selected level, or its obstacle layout, as coloured
 * hex tiles and turns brush strokes, buttons, keys and generator results into changes of that
 * layout. An edit normally records an undo step, changes the model, then calls UpdateView, which
 * rebuilds buttons, colours, brushes and tiles from the model. The shared centre is
 * packs.EditTargetLevel, a non-owning pointer into the selected pack's parsed models, so code that
 * calls Parse must select the level again. Initialize has to run before UpdateView has any effect,
 * and Update collects finished generator runs once a frame.
 */
#include "editor/LevelCreator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "board/GameArea.h"
#include "editor/EditTileEvent.h"
#include "editor/IntegerPropertyBox.h"
#include "editor/PopupAddPack.h"
#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Dropdown.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Prefs.h"
#include "engine/ScrollView.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "generator/AutoGenerationWorker.h"
#include "level/BoardSolver.h"
#include "level/HexGeometry.h"
#include "platform/Clipboard.h"
#include "progression/GameManager.h"
#include "progression/LevelSaveData.h"
#include "server/FirstLoadObject.h"
#include "server/GameDataLoader.h"
#include "server/NetworkManager.h"
#include "server/PackData.h"
#include "shell/UiBuild.h"

namespace {

// Console colours on the editor's dark strip (both read at better than 4.5:1 there).
constexpr engine::Color CONSOLE_OK = engine::Color::FromHex(0x7ee787);
constexpr engine::Color CONSOLE_ERROR = engine::Color::FromHex(0xff9a8f);

// Turns a hue of 0 to 1 into a colour by splitting the circle into six sectors and fading one
// channel within each. For h = 0.25, x is 1.5, the sector is 1 and f is 0.5, which gives {0.5, 1,
// 0}. The remainder by 6 makes h = 1 land on sector 0, the same red as h = 0.
engine::Color Hue(float h) {
    // Full saturation and value.
    const float x = h * 6.0f;
    const int sector = static_cast<int>(std::floor(x)) % 6;
    const float f = x - std::floor(x);
    switch (sector) {
        case 0: return {1, f, 0, 1};
        case 1: return {1 - f, 1, 0, 1};
        case 2: return {0, 1, f, 1};
        case 3: return {0, 1 - f, 1, 1};
        case 4: return {f, 0, 1, 1};
        default: return {1, 0, 1 - f, 1};
    }
}

// Gives -1 for a level without pieces, so that callers can add one and get the number of pieces a
// layout needs: indices 0 to 4 give 5, no pieces give 0.
int HighestPiece(const LevelData& level) {
    int highest = -1;
    for (const auto& s : level.Shapes()) highest = std::max(highest, s.index);
    return highest;
}

// White or black, whichever reads better: the saturated hues (pure red, say) need black to reach
// 4.5:1, which the house's dark blue text does not.
engine::Color BrushLabelColor(engine::Color swatch) {
    const engine::Color white = engine::Color::White();
    const engine::Color black = engine::Color::Black();
    // On a tie white wins.
    return UiBuild::ContrastRatio(white, swatch) >= UiBuild::ContrastRatio(black, swatch) ? white : black;
}

// Four zero channels mean that no colour was given, and SetConsole then falls back to CONSOLE_OK.
// A transparent colour with some channel above zero is taken as it is.
bool IsClear(engine::Color c) {
    return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0;
}

}  // namespace

// --- start ---------------------------------------------------------------------------------------------

void LevelCreator::Init() {
    // This comes first because it creates the tile pool and sets inited; until then UpdateView
    // returns without drawing and no level could be shown.
    Initialize();
    if (GameArea* area = gameAreaComponent.Get(); area && !area->IsInitialized()) area->Initialize();
    if (engine::Node* test = testScreen.Get()) test->SetActive(false);
    // The start-up's loading picture stays up in this mode; the editor takes the screen.
    if (FirstLoadObject* start = FindLiveComponent<FirstLoadObject>())
        if (engine::Image* backdrop = start->loadingScreen.Get()) backdrop->GetNode().SetActive(false);
    GetNode().SetAsLastSibling();

    // The designer's own packs come first; the server's tables only when there is no pack file.
    engine::App& app = engine::App::Current();
    EditorPackData fromFile;
    switch (fromFile.ReadFile(app.DataDir())) {
        case EditorPackData::ReadResult::Loaded:
            packs.packData = std::move(fromFile);
            SetConsole("Editor Init Finished. Packs read from maps/p_data.json.");
            break;
        case EditorPackData::ReadResult::Damaged:
            packs.packData = EditorPackData::FromRows(GameDataLoader::specGame());
            SetConsole("The pack file could not be read; it was kept as p_data.json.bad. Packs loaded from the "
                       "server's tables.",
                       CONSOLE_ERROR);
            break;
        case EditorPackData::ReadResult::Missing:
            packs.packData = EditorPackData::FromRows(GameDataLoader::specGame());
            break;
    }
    // Initialize already filled the dropdowns, but before the packs above were in place, so they
    // are filled again here, ahead of OpenLastLevel.
    packs.InitDropdownOptions();
    // Editing talks to the development server; only the publish sequence goes live, and comes back.
    if (NetworkManager* network = ServiceRegistry::Get<NetworkManager>()) {
        const std::string& dev = network->strURLLists[static_cast<std::size_t>(NetworkManager::URLList::Dev)];
        if (!dev.empty()) network->URL = dev;
    }
    uploadGids.SetGameRows(GameDataLoader::specGame());
    SendGameTableLoad();
    packs.OpenLastLevel();
    // The app keeps this callback, so it holds a weak reference: if the editor is gone, the answer
    // is true and the app may close.
    engine::Weak<LevelCreator> weakSelf(this);
    engine::App::Current().allowClose = [weakSelf] {
        LevelCreator* editor = weakSelf.Get();
        return !editor || editor->ConfirmClose();
    };
}

void LevelCreator::Initialize() {
    // A second run would create another pool container and drop the pool whose tiles are on
    // screen.
    if (inited) return;
    gridTiles.clear();
    if (engine::Node* area = gameArea.Get()) {
        engine::Node& pool = ObjectPool::CreatePoolContainer(*area, "pool_container");
        editTilePrefabs.EditGridTilePool = std::make_unique<ObjectPool>(editTilePrefabs.editGridTilePrefab, 1, pool);
    }
    // The tiles get a container of their own, made only when none has been assigned, and
    // CreateGrid places them relative to it.
    if (engine::Node* container = gridContainer.Get(); container && !editTileContainer.Get()) {
        engine::Node& tiles = container->CreateChild("edit_tile_container");
        tiles.Stretch();
        tiles.SetLocalScale(1.0f);
        editTileContainer = &tiles;
    }
    // Must be set before the call below, since UpdateView does nothing while it is false.
    inited = true;
    UpdateView();
    packs.InitDropdownOptions();
    SetConsole("Editor Init Finished.");
}

// --- selection -----------------------------------------------------------------------------------------

void LevelCreator::OnAddPackButtonClicked() {
    PopupAddPack* popup = popupAddPack.Get();
    if (!popup) return;
    popup->Open();
    popup->onConfirm = [this] { packs.OnPackAdded(); };
    SetConsole("Name the new pack: 12 for an empty pack 12, 12.3 for a copy of pack 3");
}

// Hands the pack list the callbacks it uses to reach the editor: to print a line, to ask which
// layout is shown, and to redraw after a selection. Lines that are not errors pass the clear
// colour, which SetConsole turns into the normal one.
void LevelCreator::WirePackList() {
    packs.say = [this](const std::string& line, bool error) {
        SetConsole(line, error ? CONSOLE_ERROR : engine::Color::Clear());
    };
    packs.showsObstacles = [this] { return EditObstacle; };
    packs.onLevelShown = [this] { ShowLevel(); };
    packs.onNothingShown = [this] { ShowNothing(); };
}

void LevelCreator::ShowLevel() {
    if (IntegerPropertyBox* count = numberOfShapes.Get(); count && packs.EditTargetLevel) {
        if (!packs.EditTargetLevel->Shapes().empty()) {
            // The piece count follows the layout, so that each piece has a colour and a brush:
            // with pieces 0 to 6 the box is set to 7. A level without pieces starts at 3 instead,
            // with 2 as the lower limit.
            count->SetValue(HighestPiece(*packs.EditTargetLevel) + 1);
        } else {
            count->Min = 2;
            count->SetValue(3);
        }
    }
    UpdateView();
}

// Empties the view when no level is selected. The tiles go back to the pool before gridTiles
// forgets them, and the buttons are refreshed because some depend on a selection.
void LevelCreator::ShowNothing() {
    if (editTilePrefabs.EditGridTilePool) editTilePrefabs.EditGridTilePool->ReturnAllObjectsToPool();
    gridTiles.clear();
    brushes.clear();
    UpdateButtons();
}

// --- view -------------------------------------------------------------------------------------------------

void LevelCreator::UpdateView() {
    // Rebuilds the whole view from the model, so callers change the model first. The order
    // matters: old tiles return to the pool before CreateGrid asks for new ones, and
    // GenerateShapeColors fills the table that both SetupBrushes and CreateGrid read. GridTile
    // pointers or references taken before this call are invalid after it.
    if (!inited) return;
    if (editTilePrefabs.EditGridTilePool) editTilePrefabs.EditGridTilePool->ReturnAllObjectsToPool();
    gridTiles.clear();
    brushes.clear();
    UpdateButtons();
    GenerateShapeColors();
    SetupBrushes();
    if (packs.EditTargetLevel) CreateGrid(*packs.EditTargetLevel);
    if (engine::Text* t = obstacleButtonText.Get()) t->SetText(EditObstacle ? "View Original Map" : "View Obstacle Map");
    packs.UpdateLevelDropdown();
}

void LevelCreator::UpdateButtons() {
    const bool selected = packs.EditTargetLevel != nullptr;
    for (auto& b : DeactivateBeforeSelectLevel)
        if (engine::Button* button = b.Get()) button->SetInteractable(selected);
    // This loop overrides what the one above set for a button that is in both lists, so it has to
    // test the selection again. With no level selected and the normal view shown, a button in both
    // lists stays off, while one found only in this list is on.
    for (auto& b : DeactivateOnEditObstacle) {
        engine::Button* button = b.Get();
        if (!button) continue;
        const bool needsLevel = std::any_of(DeactivateBeforeSelectLevel.begin(), DeactivateBeforeSelectLevel.end(),
                                            [button](const auto& w) { return w.Get() == button; });
        button->SetInteractable(!EditObstacle && (!needsLevel || selected));
    }
    for (auto& b : ActivateOnEditObstacle)
        if (engine::Button* button = b.Get()) button->SetInteractable(EditObstacle && selected);
}

// Slots 0 to 2 hold grey, black and white, and piece k gets slot k + 3, the same numbering the
// brushes and tiles use. The hues are spread evenly: three pieces get 0, 1/3 and 2/3, which are
// red, green and blue. With n at 0 the loop does not run, so nothing is divided by zero.
void LevelCreator::GenerateShapeColors() {
    const int n = numberOfShapes.Get() ? numberOfShapes->Value() : 0;
    shapeColors.clear();
    shapeColors.push_back({0.5f, 0.5f, 0.5f, 1});
    shapeColors.push_back(engine::Color::Black());
    shapeColors.push_back(engine::Color::White());
    for (int k = 0; k < n; ++k) shapeColors.push_back(Hue(static_cast<float>(k) / static_cast<float>(n)));
}

// Maps a tile's index to its colour. Index 0 is drawn almost invisible, and -1, a normal cell that
// no piece covers, uses the white of slot 2. An index past the table gives white too: with four
// pieces the table has 7 slots, so index 7 falls through to the last line.
engine::Color LevelCreator::GetShapeColor(int shapeIndex) const {
    if (shapeIndex == 0) return engine::Color::White().WithAlpha(0.05f);
    if (shapeIndex == -1) return shapeColors.size() > 2 ? shapeColors[2] : engine::Color::White();
    if (shapeIndex > 0 && static_cast<std::size_t>(shapeIndex) < shapeColors.size())
        return shapeColors[static_cast<std::size_t>(shapeIndex)];
    return engine::Color::White();
}

void LevelCreator::SetupBrushes() {
    engine::Node* rect = brushRectT.Get();
    if (!rect) return;
    // The selection is remembered by shape index because the Brush records are about to be
    // rebuilt. Without a selection the lowest int is used, which matches no child and so outlines
    // none.
    const int selected = SelectedBrush ? SelectedBrush->shapeIndex : std::numeric_limits<int>::min();
    brushes.clear();
    for (std::size_t i = 0; i < rect->ChildCount(); ++i) {
        engine::Node& child = rect->Child(i);
        const int index = static_cast<int>(i);
        auto* image = child.GetComponent<engine::Image>();
        // The child's position in the row is its shape index. Children beyond the colour table
        // have no piece to stand for, and the obstacle view also hides those below
        // EmptyCellShapeIndex.
        const bool shown = index < static_cast<int>(shapeColors.size()) && !(EditObstacle && index < EmptyCellShapeIndex);
        child.SetActive(shown);
        if (!shown || !image) continue;
        Brush brush{index, image, child.GetComponent<engine::Button>()};
        // The blank brush stands for "no cell": it shows as an outline on the grey swatch.
        image->SetColor(index == BlankCellShapeIndex ? shapeColors[0] : GetShapeColor(index));
        if (engine::Node* outline = child.FindChild("Outline")) outline->SetActive(index == selected);
        if (engine::Node* label = child.FindChild("Label"))
            if (auto* text = label->GetComponent<engine::Text>())
                UiBuild::SetLabelColor(*text, BrushLabelColor(image->GetColor()));
        brushes.push_back(brush);
    }
    // The shown brushes sit centred in their row.
    const float spacing = 44.0f;
    // Offsets run symmetrically around zero: three brushes sit at -44, 0 and 44, four at -66, -22,
    // 22 and 66. Hidden children are not in the list and leave no gap.
    for (std::size_t k = 0; k < brushes.size(); ++k)
        if (engine::Image* image = brushes[k].image.Get())
            image->GetNode().SetAnchoredPosition(
                {(static_cast<float>(k) - static_cast<float>(brushes.size() - 1) / 2.0f) * spacing, 0.0f});
    // Picks the remembered brush again from the new records. If it is no longer shown, for example
    // after the piece count went down, nothing stays selected and clicks on tiles do nothing.
    SelectedBrush.reset();
    for (const auto& b : brushes)
        if (b.shapeIndex == selected) SelectedBrush = b;
}

void LevelCreator::SetBrushShapeIndex(const Brush& brush) {
    SelectedBrush = brush;
    for (const auto& b : brushes)
        if (engine::Image* image = b.image.Get())
            if (engine::Node* outline = image->GetNode().FindChild("Outline"))
                outline->SetActive(b.shapeIndex == brush.shapeIndex);
}

// Selects by index among the brushes now shown; an index that is hidden or unknown leaves the
// selection as it was.
void LevelCreator::SetBrushShapeIndex(int shapeIndex) {
    for (const auto& b : brushes)
        if (b.shapeIndex == shapeIndex) {
            SetBrushShapeIndex(b);
            return;
        }
}

// The helper takes rows before columns, the reverse of this method's own parameters; swapping them
// would size the cells for a transposed grid.
engine::Vec2 LevelCreator::GetTileSize(engine::Vec2 container, int columns, int rows) {
    // The editor's cells may grow larger than the game board's.
    const HexGeometry::Vec2 size =
        HexGeometry::HexagonTileSize({container.x, container.y}, rows, columns, 200.0f, {142.0f, 122.0f});
    return {size.x, size.y};
}

void LevelCreator::CreateGrid(LevelData& level) {
    engine::Node* container = editTileContainer.Get();
    ObjectPool* pool = editTilePrefabs.EditGridTilePool.get();
    if (!container || !pool) return;
    if (IntegerPropertyBox* box = sizeX.Get()) box->SetValue(level.XCells());
    if (IntegerPropertyBox* box = sizeY.Get()) box->SetValue(level.YCells());
    // The grid is laid out from the values the boxes hold after being set, not from the level
    // itself. Should they be larger than the stored layout, the bounds check below gives the extra
    // cells index 0.
    const int cols = sizeX.Get() ? sizeX->Value() : level.XCells();
    const int rows = sizeY.Get() ? sizeY->Value() : level.YCells();
    const engine::Vec2 size = GetTileSize(gridContainer->Size(), cols, rows);
    const auto& cellTypes = level.GridCellTypes();

    std::vector<HexGeometry::Vec2> positions;
    gridTiles.assign(static_cast<std::size_t>(rows), {});
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            int shapeIndex = 0;
            if (y < static_cast<int>(cellTypes.size()) && x < static_cast<int>(cellTypes[static_cast<std::size_t>(y)].size()))
                shapeIndex = static_cast<int>(cellTypes[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
            // A normal cell takes the index of the piece that covers it, shifted by 3 to match the
            // colour table, so piece 2 becomes 5. If no piece covers it, it keeps -1, which
            // OnClickEditTile also tests for.
            if (shapeIndex == static_cast<int>(LevelData::CellType::Normal)) {
                shapeIndex = -1;
                for (const auto& s : level.Shapes())
                    if (std::find(s.originCellPositions.begin(), s.originCellPositions.end(), CellPos(x, y)) !=
                        s.originCellPositions.end()) {
                        shapeIndex = 3 + s.index;
                        break;
                    }
            }
            engine::Node& tile = pool->GetObject(*container);
            const engine::Vec2 native = tile.Size();
            // The scale fits the pooled tile to the computed cell and takes off 0.05 of its native
            // size as a gap. A tile 100 wide in a cell 50 wide gets 0.5 - 0.05 = 0.45, so it is
            // drawn 45 wide.
            tile.SetLocalScale({size.x / native.x - 0.05f, size.y / native.y - 0.05f});
            const HexGeometry::Vec2 at = HexGeometry::HexagonTilePosition(x, y, {size.x, size.y});
            tile.SetAnchoredPosition({at.x, at.y});
            positions.push_back(at);
            GridTile gt;
            gt.cellPos = {x, y};
            gt.tile = &tile;
            gt.image = tile.GetComponent<engine::Image>();
            gt.editEvent = tile.GetComponent<EditTileEvent>();
            gt.shapeIndex = shapeIndex;
            if (engine::Image* image = gt.image.Get()) image->SetColor(GetShapeColor(shapeIndex));
            if (engine::Node* mark = tile.FindChild("BlankMark")) mark->SetActive(shapeIndex == 0);
            if (EditTileEvent* ev = gt.editEvent.Get()) {
                // The handler keeps the cell's coordinates and looks the tile up when the event
                // comes, because gridTiles is rebuilt by every UpdateView. The bounds check covers
                // a grid that has been cleared or has shrunk since.
                const CellPos cell{x, y};
                ev->onEvent = [this, cell] {
                    const std::size_t row = static_cast<std::size_t>(cell.y);
                    if (row >= gridTiles.size() || static_cast<std::size_t>(cell.x) >= gridTiles[row].size()) return;
                    // A copy: painting rebuilds the tiles.
                    const GridTile chosen = gridTiles[row][static_cast<std::size_t>(cell.x)];
                    OnClickEditTile(chosen);
                };
                ev->onDragOver = [this](engine::Vec2 screen) { PaintAt(screen); };
            }
            gridTiles[static_cast<std::size_t>(y)].push_back(gt);
        }
    }
    // Without tiles there is no centre to work out.
    if (rows == 0 || cols == 0) return;
    const HexGeometry::Vec2 c = HexGeometry::GridCentre(positions, {size.x, size.y});
    const engine::Vec2 centre{c.x, c.y};
    // A second pass is needed because the centre is known only once all positions are. Subtracting
    // it puts the middle of the grid on the container's origin.
    for (auto& row : gridTiles)
        for (auto& t : row)
            if (engine::Node* n = t.tile.Get()) n->SetAnchoredPosition(n->AnchoredPosition() - centre);
}

// --- editing --------------------------------------------------------------------------------------------------

std::optional<LevelCreator::Snapshot> LevelCreator::Capture() const {
    // Takes the state an undo step needs: which level, which view, and the layout text. Temp holds
    // the unsaved text and is empty when there is none, in which case the saved Data is used. The
    // obstacle text is stored as well, since resizing a level can replace its obstacle layout.
    if (!packs.EditTargetLevel || !packs.EditTargetPack) return std::nullopt;
    Snapshot s;
    s.packId = packs.EditTargetPack->packId;
    s.levelIndex = packs.EditTargetLevel->LevelIndex();
    s.obstacle = EditObstacle;
    s.text =
        packs.EditTargetLevel->Temp().empty() ? packs.EditTargetLevel->Data() : packs.EditTargetLevel->Temp();
    if (const LevelData* o = packs.EditTargetPack->GetObstacleData(s.levelIndex))
        s.obstacleText = o->Temp().empty() ? o->Data() : o->Temp();
    return s;
}

EditHistory::Steps& LevelCreator::CurrentSteps() {
    // With nothing selected, a separate entry under index -1 is returned, so Undo and Redo have a
    // list to look at and can report that it is empty.
    if (!packs.EditTargetLevel || !packs.EditTargetPack) return history.Of(std::string(), -1);
    return history.Of(packs.EditTargetPack->packId, packs.EditTargetLevel->LevelIndex());
}

std::size_t LevelCreator::UndoDepth() const {
    if (!packs.EditTargetLevel || !packs.EditTargetPack) return 0;
    return history.UndoDepth(packs.EditTargetPack->packId, packs.EditTargetLevel->LevelIndex());
}

// Has to be called before the model changes, as it stores the current state. It also clears
// deleteWarned, so an edit between two presses of Delete means the warning is shown again.
void LevelCreator::PushUndo() {
    auto s = Capture();
    if (!s) return;
    // An edit after a delete: Undo takes the edit back, and the deleted level stays deleted.
    deleteWarned = nullptr;
    history.Push(std::move(*s));
}

// Shared by Undo and Redo. The present state goes onto the opposite list first, which is what lets
// the other command return to it. A step that belongs to another pack is not applied.
void LevelCreator::Restore(const Snapshot& s, std::deque<Snapshot>& opposite) {
    if (!packs.EditTargetPack || packs.EditTargetPack->packId != s.packId) return;
    if (auto now = Capture()) EditHistory::Keep(opposite, std::move(*now));
    // The view goes back to the one the step was taken in, because s.text belongs to the obstacle
    // layout when s.obstacle is set and to the level otherwise.
    EditObstacle = s.obstacle;
    LevelData* level = EditObstacle ? packs.EditTargetPack->GetObstacleData(s.levelIndex)
                                    : packs.EditTargetPack->GetLevelData(s.levelIndex);
    if (!level) return;
    // Text equal to the saved Data is stored as an empty Temp, so a level undone back to its saved
    // state has no unsaved text.
    level->Temp(s.text == level->Data() ? std::string() : s.text);
    if (!EditObstacle)
        if (LevelData* o = packs.EditTargetPack->GetObstacleData(s.levelIndex))
            o->Temp(s.obstacleText == o->Data() ? std::string() : s.obstacleText);
    packs.EditTargetLevel = level;
    // The count is only raised here: with the box at 5, a restored layout using pieces 0 to 6 sets
    // it to 7, and one using pieces 0 to 2 leaves it at 5. Otherwise restored pieces could lack a
    // brush and a colour.
    if (IntegerPropertyBox* count = numberOfShapes.Get(); count && !level->Shapes().empty())
        count->SetValue(std::max(count->Value(), HighestPiece(*level) + 1));
    UpdateView();
    ReportSolutions();
}

void LevelCreator::Undo() {
    // A deletion in the selected pack is undone ahead of the edit steps. RestoreDeletedLevel
    // relies on this check for both the stored level and a non-null pack.
    if (history.deleted && packs.EditTargetPack && history.deleted->packId == packs.EditTargetPack->packId) {
        RestoreDeletedLevel();
        return;
    }
    EditHistory::Steps& h = CurrentSteps();
    if (h.undo.empty()) {
        SetConsole("Nothing to undo");
        return;
    }
    Snapshot s = std::move(h.undo.back());
    h.undo.pop_back();
    Restore(s, h.redo);
}

void LevelCreator::Redo() {
    EditHistory::Steps& h = CurrentSteps();
    if (h.redo.empty()) {
        SetConsole("Nothing to redo");
        return;
    }
    Snapshot s = std::move(h.redo.back());
    h.redo.pop_back();
    Restore(s, h.undo);
}

BoardSolver::Options LevelCreator::SolutionOptions() {
    BoardSolver::Options options;
    options.maxSolutions = SOLUTION_CAP;
    options.maxNodes = SOLUTION_STEP_LIMIT;
    return options;
}

std::string LevelCreator::SolutionLine(const LevelData& level, bool* unsolvable) {
    // A board without pieces has no filling at all: that is an exact answer, not a stopped count.
    const bool noPieces = !level.IsValid() || level.Shapes().empty();
    BoardSolver::Result r;
    if (noPieces)
        r.complete = true;
    else
        r = BoardSolver::Solve(level, SolutionOptions());
    // Only a completed search proves that there is no solution; a search that stopped early with
    // zero found does not set the flag.
    if (unsolvable) *unsolvable = r.complete && r.solutions == 0;
    // The figure levelgen --grade gives: log2(1 + search nodes / solutions).
    char figure[32];
    // Following that formula, 24 nodes and 3 solutions give log2(9), printed as 3.17. The figure
    // is left out when no solution was found, and snprintf cuts the text off rather than writing
    // past the buffer.
    std::snprintf(figure, sizeof figure, ", difficulty %.2f", r.difficulty);
    const std::string difficulty = r.solutions > 0 ? figure : "";
    // The order of these tests decides the wording. A complete search gives an exact count, a
    // stopped one that reached the cap gives the cap with a plus sign, and a search stopped
    // earlier gives either "none found" or "at least" the number it had.
    if (r.complete) return "Solutions: " + std::to_string(r.solutions) + difficulty;
    if (r.solutions >= static_cast<std::uint64_t>(SOLUTION_CAP))
        return "Solutions: " + std::to_string(SOLUTION_CAP) + "+" + difficulty;
    if (r.solutions == 0) return "Solutions: none found before the count stopped";
    return "Solutions: at least " + std::to_string(r.solutions) + " (count stopped)" + difficulty;
}

void LevelCreator::ReportSolutions() {
    // Solutions are counted for the level's own layout only, so in the obstacle view the console
    // keeps its last line.
    if (!packs.EditTargetLevel || EditObstacle) return;
    bool unsolvable = false;
    const std::string text = SolutionLine(*packs.EditTargetLevel, &unsolvable);
    SetConsole(text, unsolvable ? CONSOLE_ERROR : engine::Color::Clear());
}

void LevelCreator::OnClickEditTile(const GridTile& tile) {
    if (!SelectedBrush || !packs.EditTargetLevel) return;
    const int brush = SelectedBrush->shapeIndex;
    // Nothing is recorded when the tile already has the brush's value, which keeps a drag that
    // lingers on one tile from rebuilding the view each time. The second test is needed because an
    // uncovered normal cell has index -1 on the tile but EmptyCellShapeIndex on the brush.
    if (brush == tile.shapeIndex || (brush == EmptyCellShapeIndex && tile.shapeIndex == -1)) return;
    // One undo step per stroke: the first tile of a press records the level before it.
    if (!strokeOpen) PushUndo();
    // Stays set for the rest of the stroke; Update clears it once no pointer is down, so the next
    // press starts a new undo step.
    strokeOpen = true;
    const CellPos cell = tile.cellPos;
    if (!packs.EditTargetLevel->ChangeDataAt(cell.x, cell.y, brush)) return;
    UpdateView();
    ReportSolutions();
}

namespace {
// The game leaves out of its packs any level beyond the size bound; the editor does not make one.
bool WithinSizeBound(LevelCreator& editor, int cells) {
    const int limit = LevelLimits::FromSettings().maxSide;
    // The argument is the size before a cell is added, hence the strict comparison: with a limit
    // of 10, a side of 9 may grow to 10 and a side of 10 is refused.
    if (cells < limit) return true;
    editor.SetConsole("Boards are at most " + std::to_string(limit) + " cells across", engine::Color::FromHex(0xff9a8f));
    return false;
}
}  // namespace

void LevelCreator::PaintAt(engine::Vec2 screen) {
    // The tile under the pointer whose centre is nearest (neighbouring tiles' boxes overlap).
    const GridTile* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const auto& row : gridTiles)
        for (const auto& t : row) {
            const engine::Node* n = t.tile.Get();
            if (!n || !n->ContainsScreenPoint(screen)) continue;
            const float d = engine::Vec2::Distance(n->LocalToScreen({0, 0}), screen);
            if (d < bestDistance) {
                bestDistance = d;
                best = &t;
            }
        }
    if (best) {
        // Copied because best points into gridTiles, which OnClickEditTile clears and rebuilds
        // through UpdateView while it is still using its argument.
        const GridTile chosen = *best;
        OnClickEditTile(chosen);
    }
}

void LevelCreator::OnAddXCells() {
    if (!packs.EditTargetLevel || !WithinSizeBound(*this, packs.EditTargetLevel->XCells())) return;
    // The four resize handlers share this order. The undo step is taken first, while it can still
    // capture both layouts; the obstacle layout is matched to the new size next; the view and the
    // solution count come last, so that they show the finished change.
    PushUndo();
    packs.EditTargetLevel->AddXCells();
    CheckObstacleDataSize();
    UpdateView();
    ReportSolutions();
}

void LevelCreator::OnSubXCells() {
    if (!packs.EditTargetLevel) return;
    PushUndo();
    packs.EditTargetLevel->SubXCells();
    CheckObstacleDataSize();
    UpdateView();
    ReportSolutions();
}

void LevelCreator::OnAddYCells() {
    if (!packs.EditTargetLevel || !WithinSizeBound(*this, packs.EditTargetLevel->YCells())) return;
    PushUndo();
    packs.EditTargetLevel->AddYCells();
    CheckObstacleDataSize();
    UpdateView();
    ReportSolutions();
}

void LevelCreator::OnSubYCells() {
    if (!packs.EditTargetLevel) return;
    PushUndo();
    packs.EditTargetLevel->SubYCells();
    CheckObstacleDataSize();
    UpdateView();
    ReportSolutions();
}

// After a resize of the level's own layout, the obstacle layout at the same index is overridden if
// the pack reports that the two differ. A resize made in the obstacle view leaves the level alone.
void LevelCreator::CheckObstacleDataSize() {
    if (EditObstacle || !packs.EditTargetPack || !packs.EditTargetLevel) return;
    auto index = packs.EditTargetPack->IndexOf(packs.EditTargetLevel);
    if (!index) return;
    if (packs.EditTargetPack->IsDataDiffrentAt(*index)) packs.EditTargetPack->OverrideObstacleDataAt(*index);
}

void LevelCreator::OnAddNumberOfShape() {
    IntegerPropertyBox* count = numberOfShapes.Get();
    if (!count) return;
    if (count->Value() >= count->Max) {
        // One brush a piece, and the brush row has no room for more.
        SetConsole("At most " + std::to_string(count->Max) + " pieces: there is one brush for each", CONSOLE_ERROR);
        return;
    }
    count->AddValue(1);
    UpdateView();
}

void LevelCreator::OnSubNumberOfShape() {
    IntegerPropertyBox* count = numberOfShapes.Get();
    if (!count) return;
    // The lower limit is set before stepping down, so that the count cannot drop below the pieces
    // in use: a layout with pieces 0 to 4 gets a limit of 5. Those pieces would otherwise lose
    // their brush and colour.
    if (packs.EditTargetLevel && !packs.EditTargetLevel->Shapes().empty())
        count->Min = HighestPiece(*packs.EditTargetLevel) + 1;
    else
        count->Min = EditObstacle ? 1 : 0;
    count->AddValue(-1);
    UpdateView();
}

void LevelCreator::ClearShapes() {
    if (!packs.EditTargetLevel) return;
    PushUndo();
    packs.EditTargetLevel->ClearShape();
    UpdateView();
    SetConsole("Clear Shapes");
}

void LevelCreator::SetObstacleSwith() {
    // Without a selected level there is no counterpart to look up, so only the view flag changes.
    if (!packs.EditTargetPack || !packs.EditTargetLevel) {
        EditObstacle = !EditObstacle;
        UpdateView();
        SetConsole(std::string("EditObstacle Mode ") + (EditObstacle ? "True" : "False"));
        return;
    }
    // The index is read while EditTargetLevel still belongs to the layout being left. The same
    // index then picks the level's counterpart from the other list.
    auto index = packs.EditTargetPack->IndexOf(packs.EditTargetLevel);
    EditObstacle = !EditObstacle;
    auto& levels = packs.EditTargetPack->Levels(EditObstacle);
    if (index && *index < static_cast<int>(levels.size()))
        packs.EditTargetLevel = levels[static_cast<std::size_t>(*index)].get();
    // The piece count follows the layout now shown.
    if (IntegerPropertyBox* count = numberOfShapes.Get()) {
        count->Min = EditObstacle ? 1 : 0;
        if (!packs.EditTargetLevel->Shapes().empty())
            count->SetValue(std::max(count->Value(), HighestPiece(*packs.EditTargetLevel) + 1));
    }
    // Brushes below EmptyCellShapeIndex are hidden in the obstacle view, so one of them must not
    // stay selected there.
    if (SelectedBrush && EditObstacle && SelectedBrush->shapeIndex < EmptyCellShapeIndex) SelectedBrush.reset();
    UpdateView();
    SetConsole(std::string("EditObstacle Mode ") + (EditObstacle ? "True" : "False"));
}

// --- generation -----------------------------------------------------------------------------------------------

void LevelCreator::StartWorker(bool junk) {
    LevelData* level = packs.EditTargetLevel;
    if (!level || level->YCells() <= 0) return;
    // The request carries its own copy of the cells and sizes, so edits made to the level during
    // the run do not reach it. Where a box is missing, the defaults are 3 pieces of 1 to 99 cells.
    EditorGeneration::Request request;
    for (const auto& row : level->GridCellTypes()) {
        std::vector<int> out;
        for (auto c : row) out.push_back(static_cast<int>(c));
        request.cells.push_back(std::move(out));
    }
    request.xCells = level->XCells();
    request.yCells = level->YCells();
    request.pieces = numberOfShapes.Get() ? numberOfShapes->Value() : 3;
    request.minShapeSize = minShapeSize.Get() ? minShapeSize->Value() : 1;
    request.maxShapeSize = maxShapeSize.Get() ? maxShapeSize->Value() : 99;
    request.junk = junk;
    // If the run does not start, the console keeps its line and does not announce one.
    if (!generation.Start(std::move(request))) return;
    SetConsole(junk ? "Generating obstacles... (Esc stops)" : "Generating level... (Esc stops)");
}

void LevelCreator::GenerateLevel() {
    StartWorker(false);
}

void LevelCreator::GenerateJunkLevel() {
    // Outside the obstacle view the result would replace the level's own pieces.
    if (!EditObstacle) {
        SetConsole("Obstacles are generated in the obstacle view (View Obstacle Map)", CONSOLE_ERROR);
        return;
    }
    StartWorker(true);
}

void LevelCreator::StopGenerationFromControls() {
    // Stop reports whether there was a run to end; if not, the follow-up and the console are left
    // alone.
    if (!generation.Stop()) return;
    // The follow-up is dropped along with the run. Otherwise the save and upload queued by
    // GenerateNextAndUpload would fire after the next, unrelated generation.
    generation.onFinished = {};
    SetConsole("Generation stopped");
}

void LevelCreator::AutoGenerationWorkerFinished(const AutoGenerationWorker& worker) {
    if (!packs.EditTargetLevel) return;
    // The result replaces the layout as one undo step, so a single Undo brings back what was there
    // before the run.
    PushUndo();
    packs.EditTargetLevel->SetData(
        EditorGeneration::JoinGrid(worker.GetGrid(), std::numeric_limits<int>::max()));
    UpdateView();
    SetConsole("Generate Level Completed" + RelaxedSizesNote(worker));
    // After the message, so that what the follow-up reports (a save, an upload) is what shows.
    if (auto then = generation.TakeFollowUp()) then();
}

std::string LevelCreator::RelaxedSizesNote(const AutoGenerationWorker& worker) const {
    // The sizes asked for are read from the boxes, with the worker's own values as a substitute
    // where a box is missing.
    const int min = minShapeSize.Get() ? minShapeSize->Value() : worker.minShapeSize;
    const int max = maxShapeSize.Get() ? maxShapeSize->Value() : worker.maxShapeSize;
    return EditorGeneration::RelaxedSizesNote(worker, min, max);
}

void LevelCreator::JunkGenerationWorkerFinished(const AutoGenerationWorker& worker) {
    if (!packs.EditTargetLevel) return;
    PushUndo();
    const int junk = junkCount.Get() ? junkCount->Value() : 0;
    // The limit follows the cell numbering seen in GeneratorKeepPieces, where piece p has code p +
    // 2. With 3 obstacles the limit is 4, which covers codes 2, 3 and 4, that is pieces 0, 1 and
    // 2.
    packs.EditTargetLevel->SetData(EditorGeneration::JoinGrid(worker.GetGrid(), junk + 1));
    UpdateView();
    SetConsole("Generate Junk Completed" + RelaxedSizesNote(worker));
}

// Moves to the next level, generates it, then saves and uploads it. The last two steps happen
// later: Update picks up the finished run, AutoGenerationWorkerFinished stores the grid and then
// calls the follow-up set here. In a pack of 10 levels, index 9 gives next = 10 and stops with the
// message.
void LevelCreator::GenerateNextAndUpload() {
    if (!packs.EditTargetLevel || !packs.EditTargetPack) return;
    const int next = packs.EditTargetLevel->LevelIndex() + 1;
    if (next >= static_cast<int>(packs.EditTargetPack->Count())) {
        SetConsole("This is the last level of the pack.");
        return;
    }
    if (!packs.ConfirmLeaveLevel("press Shift+Space")) return;
    packs.OnLevelChanged(next);
    if (IntegerPropertyBox* count = numberOfShapes.Get()) count->SetValue(engine::App::Current().GetRandom().Range(7, 12));
    // Set before the run starts so that it is in place when the result arrives. The upload depends
    // on Save returning true, so a layout that could not be saved is not sent.
    generation.onFinished = [this] {
        if (Save()) SendCurrentStageUpdateToServer();
    };
    GenerateLevel();
}

// --- test play ------------------------------------------------------------------------------------------------

bool LevelCreator::IsTesting() const {
    const engine::Node* test = testScreen.Get();
    return test && test->ActiveSelf();
}

void LevelCreator::Test() {
    if (!packs.EditTargetLevel || !packs.EditTargetPack) return;
    const int index = packs.EditTargetLevel->LevelIndex();
    LevelData* level = packs.EditTargetPack->GetLevelData(index);
    LevelData* obstacle = packs.EditTargetPack->GetObstacleData(index);
    // Both layouts are checked before the screen changes, so a refused test leaves the editor as
    // it was.
    if (!level || !obstacle || !level->IsValid() || !obstacle->IsValid()) {
        SetConsole("The level cannot be played: its pieces must be numbered without gaps.", CONSOLE_ERROR);
        return;
    }
    if (level->Shapes().empty()) {
        SetConsole("The level has no pieces to play.", CONSOLE_ERROR);
        return;
    }
    GameManager* game = GameManager::Instance();
    GameArea* area = gameAreaComponent.Get();
    if (!game || !area) return;
    // Returns to the level's own view first. The index was taken above, so it still names the same
    // level after the switch changes EditTargetLevel.
    if (EditObstacle) SetObstacleSwith();
    // The test plays on separate models held by the editor, not on the ones being edited. They are
    // kept as members because the game session and OnResetClicked use them after this method
    // returns.
    testLevel = packs.EditTargetPack->GetLevelDataNew(index);
    testObstacle = packs.EditTargetPack->GetObstacleDataNew(index);
    ShowTestScreen(true);
    engine::Weak<LevelCreator> weakSelf(this);
    game->ClearLevelSaveData();
    game->StartLevel(nullptr, testLevel.get(), testObstacle.get());
    // The test board, not the game screen's, reports into the level's record.
    game->ConnectBoard(*area);
    // The game manager can outlive the editor, so the handler holds a weak reference. The active
    // level is reset even if the editor is gone; only the screen and console steps need it.
    game->onLevelComplete = [weakSelf] {
        LevelCreator* editor = weakSelf.Get();
        if (GameManager* gm = GameManager::Instance()) gm->ResetActiveLevel();
        if (!editor) return;
        editor->ShowTestScreen(false);
        editor->SetConsole("Test solved");
    };
    // By now the test screen is showing and the editor's nodes are hidden, so a failure has to
    // switch back before it reports.
    if (!game->IsLevelDataAvailable() ||
        !area->SetupLevel(*testLevel, game->ActiveLevelSaveData->Board(), testObstacle.get(), BoardConfig{})) {
        ShowTestScreen(false);
        SetConsole("The level cannot be played on the board.", CONSOLE_ERROR);
        return;
    }
    SetConsole("Testing level " + std::to_string(index + 1));
}

// Restarts the test by resetting the saved progress first and then setting the board up from it;
// the other way round the board would be built from the old progress. Before the first test there
// is no testLevel, and the call does nothing.
void LevelCreator::OnResetClicked() {
    GameManager* game = GameManager::Instance();
    GameArea* area = gameAreaComponent.Get();
    if (!game || !area || !testLevel) return;
    game->ResetActiveLevel();
    if (game->IsLevelDataAvailable())
        area->SetupLevel(*testLevel, game->ActiveLevelSaveData->Board(), testObstacle.get(), BoardConfig{});
}

void LevelCreator::OnHintClicked() {
    GameManager* game = GameManager::Instance();
    GameArea* area = gameAreaComponent.Get();
    if (!game || !area) return;
    int piece = -1;
    // TryUseHint fills in piece, which is used only when the call succeeds. The hint is noted in
    // the save data before the board shows it.
    if (game->TryUseHint(piece)) {
        if (game->ActiveLevelSaveData) game->ActiveLevelSaveData->hintsPlaced.push_back(piece);
        area->DisplayHint(piece);
    }
}

void LevelCreator::OnCloseTest() {
    ShowTestScreen(false);
}

void LevelCreator::ShowTestScreen(bool show) {
    engine::Node* test = testScreen.Get();
    // Returning when the state is already right also protects hiddenForTest: a second call with
    // true would find the editor's nodes switched off, clear the list and leave nothing to bring
    // back.
    if (!test || test->ActiveSelf() == show) return;
    // Nothing of the editor stays under the test board: its tiles, brushes and boxes are switched
    // off while the test runs and come back as they were.
    if (show) {
        hiddenForTest.clear();
        engine::Node& root = GetNode();
        for (std::size_t i = 0; i < root.ChildCount(); ++i) {
            engine::Node& child = root.Child(i);
            // Only children that are active now are recorded, so a node that was already hidden
            // for another reason is not switched on after the test.
            if (&child == test || !child.ActiveSelf()) continue;
            hiddenForTest.emplace_back(&child);
            child.SetActive(false);
        }
    } else {
        for (auto& hidden : hiddenForTest)
            if (engine::Node* n = hidden.Get()) n->SetActive(true);
        hiddenForTest.clear();
    }
    test->SetActive(show);
}

// --- save, reset, delete, export ----------------------------------------------------------------------------------

bool LevelCreator::Save() {
    if (!packs.EditTargetLevel) return false;
    // The pack is looked up by the level's own id, and the selected pack is used only if that
    // finds nothing.
    EditorPack* pack = packs.packData.GetPack(packs.EditTargetLevel->PackId());
    if (!pack) pack = packs.EditTargetPack;
    if (!pack) return false;
    // Read before Parse, which rebuilds the models and makes the present EditTargetLevel pointer
    // invalid.
    const int index = packs.EditTargetLevel->LevelIndex();
    switch (pack->ApplyChange(*packs.EditTargetLevel)) {
        case EditorPack::CommitResult::Unfilled:
            SetConsole("Can't save data. Fill all blocks", CONSOLE_ERROR);
            return false;
        case EditorPack::CommitResult::Invalid:
            SetConsole("Can't save data. The pieces must be numbered without gaps", CONSOLE_ERROR);
            return false;
        case EditorPack::CommitResult::Committed:
        // Having nothing to commit is not a failure: the file is still written, because the packs
        // may differ from it in other ways, such as a deleted level.
        case EditorPack::CommitResult::NothingToCommit:
            break;
    }
    if (!packs.packData.WriteFile(engine::App::Current().DataDir())) {
        SetConsole("Can't save data. The pack file could not be written", CONSOLE_ERROR);
        return false;
    }
    pack->Parse();
    // The pack's models were rebuilt: select the new one for the same level.
    auto& levels = pack->Levels(EditObstacle);
    packs.EditTargetPack = pack;
    // The list is chosen by the current view, so saving in the obstacle view selects the obstacle
    // layout again. An index past the end leaves nothing selected.
    packs.EditTargetLevel =
        index < static_cast<int>(levels.size()) ? levels[static_cast<std::size_t>(index)].get() : nullptr;
    packs.ForgetLeaveWarning();
    UpdateView();
    SetConsole("Save Level Successed");
    return true;
}

void LevelCreator::Reset() {
    if (!packs.EditTargetLevel) return;
    PushUndo();
    packs.EditTargetLevel->Reset();
    UpdateView();
    SetConsole("Level " + std::to_string(packs.EditTargetLevel->LevelIndex() + 1) +
               " reset to its saved state");
}

void LevelCreator::Delete() {
    if (!packs.EditTargetLevel || !packs.EditTargetPack) return;
    auto at = packs.EditTargetPack->IndexOf(packs.EditTargetLevel);
    if (!at) return;
    const int index = *at;
    // The first press only warns and remembers this level. Pressing Delete after selecting another
    // level warns again, because the pointers differ.
    if (deleteWarned != packs.EditTargetLevel) {
        deleteWarned = packs.EditTargetLevel;
        SetConsole("Press Delete again to delete level " + std::to_string(index + 1), CONSOLE_ERROR);
        return;
    }
    deleteWarned = nullptr;
    // The texts of both layouts are copied before RemoveAt takes them out; they are all
    // RestoreDeletedLevel needs to rebuild the level.
    history.deleted = EditHistory::DeletedLevel{
        packs.EditTargetPack->packId, index, packs.EditTargetPack->datas[static_cast<std::size_t>(index)],
        packs.EditTargetPack->obstacleDatas[static_cast<std::size_t>(index)]};
    // Cleared before the models are removed and parsed again, so that nothing called from here on
    // follows a pointer to a level that no longer exists.
    packs.EditTargetLevel = nullptr;
    // The levels after it move up one place: their steps no longer match their places.
    history.ForgetPack(packs.EditTargetPack->packId);
    packs.EditTargetPack->RemoveAt(index);
    packs.EditTargetPack->Parse();
    const int left = static_cast<int>(packs.EditTargetPack->Count());
    if (left == 0) {
        if (engine::Dropdown* levels = packs.levelDropdown.Get()) levels->ClearOptions();
        UpdateView();
    } else {
        // The level that moved into the gap is selected, or the new last one if the end was
        // deleted. With 5 levels, deleting index 1 selects index 1 again, while deleting index 4
        // leaves 4 levels and selects index 3.
        packs.OnLevelChanged(index < left ? index : index - 1);
    }
    packs.UpdateLevelDropdown();
    SetConsole("Deleted level " + std::to_string(index + 1) + " (Undo brings it back; Save writes the pack file)");
}

void LevelCreator::RestoreDeletedLevel() {
    // A copy, because the reset on the next line destroys the stored one. Undo has already checked
    // that it exists and belongs to the selected pack.
    const EditHistory::DeletedLevel d = *history.deleted;
    history.deleted.reset();
    // The old place is limited to the present number of levels: a level deleted from index 5 goes
    // to the end, index 3, if only 3 levels are left.
    const auto at = static_cast<std::ptrdiff_t>(
        std::min<std::size_t>(static_cast<std::size_t>(d.index), packs.EditTargetPack->Count()));
    // Both lists get their entry at the same position, since a level and its obstacle layout are
    // matched by index alone.
    packs.EditTargetPack->datas.insert(packs.EditTargetPack->datas.begin() + at, d.data);
    packs.EditTargetPack->obstacleDatas.insert(packs.EditTargetPack->obstacleDatas.begin() + at,
                                               d.obstacleData);
    // Later levels move down one place, so steps stored under their old indices would be applied
    // to the wrong levels.
    history.ForgetPack(d.packId);
    packs.EditTargetLevel = nullptr;
    packs.EditTargetPack->Parse();
    packs.UpdateLevelDropdown();
    packs.OnLevelChanged(static_cast<int>(at));
    SetConsole("Level " + std::to_string(at + 1) + " is back");
}

void LevelCreator::Export() {
    // The text comes from the packs in memory, not from the file on disk.
    if (platform::Clipboard::Instance().SetText(packs.packData.ToJson()))
        SetConsole("Copied all map data to clipboard.");
    else
        SetConsole("The clipboard could not be reached.", CONSOLE_ERROR);
}

// --- console and frame ------------------------------------------------------------------------------------------------

void LevelCreator::SetConsole(const std::string& msg, engine::Color color) {
    // The line and the log are kept even when there is no text widget to show them.
    consoleLine = msg;
    consoleLog.push_back(msg);
    // Drops the older half at once, so the log is not shifted on every message. With a limit of
    // 200, the 201st line removes 100 and leaves 101.
    if (consoleLog.size() > CONSOLE_LOG_LIMIT) consoleLog.erase(consoleLog.begin(), consoleLog.begin() + CONSOLE_LOG_LIMIT / 2);
    if (engine::Text* t = consoleText.Get()) {
        t->SetText(msg);
        t->SetColor(IsClear(color) ? CONSOLE_OK : color);
    }
}

const std::string& LevelCreator::ConsoleLine() const {
    return consoleLine;
}

void LevelCreator::Update() {
    CheckAbandonedUploads();
    const engine::Input& input = engine::App::Current().GetWorld().GetInput();
    // Ends the paint stroke once no pointer is held down, so the next painted tile records a new
    // undo step.
    if (!input.AnyDown()) strokeOpen = false;

    if (const auto done = generation.TakeFinished()) {
        if (!done->error.empty())
            // The first line says what failed; the trace is for the log.
            SetConsole("Generation failed: " + done->error.substr(0, done->error.find('\n')), CONSOLE_ERROR);
        else if (done->junk)
            JunkGenerationWorkerFinished(*done);
        else
            AutoGenerationWorkerFinished(*done);
        // The frame ends here, so a key pressed in the same frame does not act on the level that
        // was just replaced.
        return;
    }
    if (generation.Running() && input.BackPressed()) StopGenerationFromControls();
    // Key reading is supplied from outside; without it the shortcuts below are off, but uploads,
    // strokes and generator results above are still handled.
    if (!readKeys) return;
    const EditorKeys keys = readKeys();
    if (keys.shiftHeld && keys.spacePressed) GenerateNextAndUpload();
    if (keys.undoPressed) Undo();
    if (keys.redoPressed) Redo();
}

void LevelCreator::OnDestroy() {
    (void)generation.Stop();
    engine::App::Current().allowClose = nullptr;
    // The session must not keep pointers to the test copies this editor owns.
    if (GameManager* game = GameManager::Instance()) {
        // The session is cleared only if it still plays this editor's test copy; a level started
        // elsewhere keeps its data.
        if (testLevel && game->ActiveLevelData == testLevel.get()) {
            game->ActiveLevelData = nullptr;
            game->ActiveLevelObstacleData = nullptr;
            game->ActiveLevelSaveData.reset();
        }
        // Removed in either case, so a later level does not run the editor's handler when it is
        // solved.
        game->onLevelComplete = {};
    }
}
