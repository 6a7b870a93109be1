// The editor's screen layout, in canvas units (720 x 1280, origin at the centre, y up).
#include "board/GameArea.h"
#include "editor/EditTileEvent.h"
#include "editor/EditorPackUpload.h"
#include "editor/IntegerPropertyBox.h"
#include "editor/LevelCreator.h"
#include "editor/PopupAddPack.h"
#include "engine/Button.h"
#include "engine/Dropdown.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "shell/UiBuild.h"

namespace {

constexpr engine::Color GRID_BACK = engine::Color::FromHex(0x24355f);
constexpr engine::Color CONSOLE_BACK = engine::Color::FromHex(0x101a33);
constexpr engine::Color HELP_TEXT = engine::Color::FromHex(0xc8d0e0);
// Brushes 0 to 2 are the blank, block and empty ones, so 16 images leave 13 for pieces: brush 3 is
// the first piece and brush 15 the last. The piece box in Boxes takes its limit from this number
// too, so the two change together.
constexpr int BRUSH_IMAGES = 16;
// The proportions of a regular hexagon lying with a corner to the left and right: the height is
// the width times half the square root of 3, so 100 gives 86.60254.
constexpr engine::Vec2 TILE_SIZE{100.0f, 86.60254f};

// Grid stores the address of this function as the tile template, so it has to build a whole tile
// from nothing but the parent it is given, without reaching for the editor.
engine::Node& EditTile(engine::Node& parent) {
    engine::Node& tile = parent.CreateChild("EditTile");
    tile.SetSize(TILE_SIZE);
    auto& image = tile.AddComponent<engine::Image>();
    image.SetSprite("hex_base");
    tile.AddComponent<EditTileEvent>();
    // A cell that is not there still shows where it would be.
    engine::Node& mark = tile.CreateChild("BlankMark");
    // Stretched rather than sized, so the outline follows the tile when the tile gets another size
    // than TILE_SIZE.
    mark.Stretch();
    auto& outline = mark.AddComponent<engine::Image>();
    outline.SetSprite("hex_outline");
    outline.SetColor(engine::Color::White().WithAlpha(0.22f));
    // The outline lies over the whole tile; if it took raycasts, it would catch presses meant for
    // the tile's own image.
    outline.SetRaycastTarget(false);
    return tile;
}

// Builds a drop-down on a named plate. The plate carries the component, and the two labels on it
// are the caption and the arrow mark.
engine::Dropdown& Choice(engine::Node& parent, const std::string& name, engine::Vec2 size, engine::Vec2 at) {
    engine::Node& plate = UiBuild::Panel(parent, size, at, UiBuild::PANEL, false);
    plate.SetName(name);
    auto& dropdown = plate.AddComponent<engine::Dropdown>();
    dropdown.SetFontSize(24);
    dropdown.SetItemHeight(44);
    dropdown.SetVisibleItems(9);
    dropdown.SetListColors(UiBuild::PANEL, engine::Color::White(), engine::Color::FromHex(0xd6e2f8), UiBuild::TEXT_DARK);
    // The caption is narrowed and shifted to leave room for the arrow. With a width of 210 it is
    // 166 wide around -10, so it runs from -93 to 73, and the 24 wide arrow around 85 takes 73 to
    // 97. Changing one of these offsets means changing the other.
    engine::Text& caption = UiBuild::Label(plate, "", 24, {size.x - 44, size.y}, {-10, 0}, UiBuild::TEXT_DARK, true);
    caption.SetAlignment(engine::TextAlign::Left);
    dropdown.SetCaption(&caption);
    UiBuild::Label(plate, "v", 22, {24, size.y}, {size.x / 2 - 20, 0}, UiBuild::SECONDARY, true);
    return dropdown;
}

// The editor's screen, built a part at a time in canvas units. Each part wires its controls to the
// editor and lists the buttons that need a level (or obstacle mode) with it.
struct EditorLayout {
    engine::Node& root;
    LevelCreator& editor;
    // Listeners keep a copy of this weak handle instead of the reference above, so a control that
    // fires after the editor is gone finds null and does nothing.
    engine::Weak<LevelCreator> self;

    // Turns an editor method into a click callback. The lambda copies the handle and the method
    // pointer and does not capture this, because the layout is a local of LevelCreator::Build and
    // is gone long before the first click.
    [[nodiscard]] std::function<void()> Call(void (LevelCreator::*method)()) const {
        return [w = self, method] {
            if (LevelCreator* e = w.Get()) (e->*method)();
        };
    }
    // The name goes to the node and the text to the label, so a caption can be reworded without
    // changing what the node is called. The method must return void and take no arguments to fit
    // Call.
    engine::Button& Button(engine::Node& under, const std::string& name, const std::string& text, engine::Vec2 size,
                           engine::Vec2 at, engine::Color color, void (LevelCreator::*method)()) const {
        engine::Button& b = UiBuild::ButtonWithLabel(under, text, size, at, color, Call(method), 24);
        b.GetNode().SetName(name);
        return b;
    }

    void Selection();
    void ModeAndHistory();
    void Grid();
    void Brushes();
    void Boxes();
    void Actions();
    void Console();
    void TestScreen();
};

void EditorLayout::Selection() {
    // --- title and selection ------------------------------------------------------------------------
    UiBuild::Label(root, "Level Editor", 36, {400, 56}, {-150, 598}, UiBuild::TEXT_LIGHT, true)
        .SetAlignment(engine::TextAlign::Left);
    // Inside this function packs is the drop-down, while editor.packs and e->packs are the pack
    // list that receives the picks.
    auto& packs = Choice(root, "PackDropdown", {210, 60}, {-245, 528});
    auto& levels = Choice(root, "LevelDropdown", {210, 60}, {-25, 528});
    editor.packs.packDropdown = &packs;
    editor.packs.levelDropdown = &levels;
    packs.onValueChanged.AddListener([self = self](int index) {
        if (LevelCreator* e = self.Get()) e->packs.OnPackPicked(index);
    });
    levels.onValueChanged.AddListener([self = self](int index) {
        if (LevelCreator* e = self.Get()) e->packs.OnLevelPicked(index);
    });
    // Opening the level list is reported as well as picking from it; the pack drop-down reports
    // picks only.
    levels.onOpened.AddListener([self = self] {
        if (LevelCreator* e = self.Get()) e->packs.OnPressDropDown();
    });
    Button(root, "AddPack", "+ Pack", {125, 60}, {150, 528}, UiBuild::PRIMARY, &LevelCreator::OnAddPackButtonClicked);
    // Neither this button nor the one for packs joins DeactivateBeforeSelectLevel, so levels and
    // packs can be added while none is selected.
    auto& addLevel =
        Button(root, "AddLevel", "+ Level", {125, 60}, {285, 528}, UiBuild::PRIMARY, &LevelCreator::OnAddLevelButtonClicked);
    (void)addLevel;
}

void EditorLayout::ModeAndHistory() {
    // --- mode and history -----------------------------------------------------------------------------
    auto& obstacle = Button(root, "Obstacle", "View Obstacle Map", {270, 60}, {-210, 456}, UiBuild::SECONDARY,
                            &LevelCreator::SetObstacleSwith);
    // Smaller than the 24 that Button gives, for a caption much longer than the others in this
    // row. The label is looked up by pointer and may be null, hence the check.
    if (engine::Text* label = UiBuild::ButtonLabel(obstacle)) label->SetFontSize(21);
    editor.obstacleButtonText = UiBuild::ButtonLabel(obstacle);
    auto& clear = Button(root, "Clear", "Clear", {130, 60}, {-3, 456}, UiBuild::DANGER, &LevelCreator::ClearShapes);
    auto& undo = Button(root, "Undo", "Undo", {130, 60}, {145, 456}, UiBuild::SECONDARY, &LevelCreator::Undo);
    auto& redo = Button(root, "Redo", "Redo", {130, 60}, {285, 456}, UiBuild::SECONDARY, &LevelCreator::Redo);
    (void)undo;
    (void)redo;
    // Undo and Redo are left out on purpose of this list, so having no level selected does not
    // switch them off through it.
    for (engine::Button* b : {&obstacle, &clear}) editor.DeactivateBeforeSelectLevel.emplace_back(b);
}

void EditorLayout::Grid() {
    // --- the grid -------------------------------------------------------------------------------------------
    engine::Node& gridBack = UiBuild::Panel(root, {704, 460}, {0, 185}, GRID_BACK, false);
    gridBack.SetName("GridArea");
    engine::Node& grid = gridBack.CreateChild("gridContainer");
    grid.Stretch();
    // Applied after Stretch, this makes the container 20 smaller than the panel each way: 684 x
    // 440 inside 704 x 460, a margin of 10 on each side.
    grid.SetSizeDelta({-20, -20});
    editor.gridContainer = &grid;
    // This is the editor's root node, not the playing board; the GameArea component is kept in
    // gameAreaComponent by TestScreen.
    editor.gameArea = &root;
    // Only the function is stored here; no tile exists until the grid is drawn.
    editor.editTilePrefabs.editGridTilePrefab = &EditTile;
}

void EditorLayout::Brushes() {
    // --- brushes ------------------------------------------------------------------------------------------------
    engine::Node& brushRow = root.CreateChild("Brushes");
    UiBuild::Place(brushRow, {704, 52}, {0, -85});
    editor.brushRectT = &brushRow;
    // All 16 brushes are made at once, whatever the number of pieces. Their centres run from -330
    // in steps of 44 to 330, so with a width of 40 the row spans -350 to 350 and fits the 704 wide
    // node.
    for (int i = 0; i < BRUSH_IMAGES; ++i) {
        engine::Node& b = brushRow.CreateChild("Brush" + std::to_string(i));
        UiBuild::Place(b, {40, 35}, {-330.0f + 44.0f * static_cast<float>(i), 0});
        engine::Node& outline = b.CreateChild("Outline");
        UiBuild::Place(outline, {54, 47}, {0, 0});
        auto& ring = outline.AddComponent<engine::Image>();
        ring.SetSprite("hex_base");
        ring.SetColor(UiBuild::ACCENT);
        // The ring reaches 27 from its brush's centre while the next brush begins at 24, so they
        // overlap by 3. Taking raycasts, the ring could catch a press meant for the neighbour.
        ring.SetRaycastTarget(false);
        outline.SetAsFirstSibling();
        auto& image = b.AddComponent<engine::Image>();
        image.SetSprite("hex_base");
        // Pieces are numbered from 1 on screen but from 0 in the brush index 3 + k: brush 3 is
        // piece 0 and reads "1", brush 15 is piece 12 and reads "13".
        const std::string label = i == LevelCreator::BlankCellShapeIndex ? "-" : i == LevelCreator::BlockCellShapeIndex ? "B"
                                  : i == LevelCreator::EmptyCellShapeIndex ? "E"
                                                             : std::to_string(i - 2);
        engine::Text& text = UiBuild::Label(b, label, 20, {40, 35}, {0, 0}, UiBuild::TEXT_DARK, true);
        text.GetNode().SetName("Label");
        // Captured by value, so each brush keeps its own number after the loop has moved on.
        const int index = i;
        UiBuild::MakeButton(b, [self = self, index] {
            if (LevelCreator* e = self.Get()) e->SetBrushShapeIndex(index);
        });
    }
}

void EditorLayout::Boxes() {
    // --- property boxes ---------------------------------------------------------------------------------------------
    const engine::Vec2 box{226, 58};
    auto& width = IntegerPropertyBox::Build(root, "SizeX", "Width ", 3, 1, 32, box, {-237, -148});
    auto& height = IntegerPropertyBox::Build(root, "SizeY", "Height ", 3, 1, 32, box, {0, -148});
    // BRUSH_IMAGES - 3 is 13, the number of piece brushes in the row, so a piece count within it
    // has a brush for each piece.
    auto& pieces = IntegerPropertyBox::Build(root, "Pieces", "Pieces ", 3, 0, BRUSH_IMAGES - 3, box, {237, -148});
    auto& minSize = IntegerPropertyBox::Build(root, "MinSize", "Min size ", 2, 1, 99, box, {-237, -214});
    auto& maxSize = IntegerPropertyBox::Build(root, "MaxSize", "Max size ", 6, 1, 99, box, {0, -214});
    auto& junk = IntegerPropertyBox::Build(root, "Junk", "Junk ", 1, 0, 10, box, {237, -214});
    editor.sizeX = &width;
    editor.sizeY = &height;
    editor.numberOfShapes = &pieces;
    editor.minShapeSize = &minSize;
    editor.maxShapeSize = &maxSize;
    editor.junkCount = &junk;
    // Connects the two buttons of a box. They are held weakly by the box, so each is checked
    // before its listener is added.
    auto wire = [&](IntegerPropertyBox& b, std::function<void()> add, std::function<void()> sub) {
        if (engine::Button* a = b.buttonAdd.Get()) a->onClick.AddListener(std::move(add));
        if (engine::Button* s = b.buttonSub.Get()) s->onClick.AddListener(std::move(sub));
    };
    // Width, height and piece count go through the editor, since changing them concerns the level
    // shown and not just the number in the box.
    wire(width, Call(&LevelCreator::OnAddXCells), Call(&LevelCreator::OnSubXCells));
    wire(height, Call(&LevelCreator::OnAddYCells), Call(&LevelCreator::OnSubYCells));
    wire(pieces, Call(&LevelCreator::OnAddNumberOfShape), Call(&LevelCreator::OnSubNumberOfShape));
    // These three are plain settings, so their buttons change the box itself and never call the
    // editor. Each pair of listeners holds its own weak handle, as the loop variable does not
    // outlive the loop.
    for (IntegerPropertyBox* own : {&minSize, &maxSize, &junk}) {
        engine::Weak<IntegerPropertyBox> w(own);
        wire(*own, [w] { if (auto* b = w.Get()) b->AddValue(1); }, [w] { if (auto* b = w.Get()) b->AddValue(-1); });
    }
    // Only the size buttons are locked in obstacle mode; those of the piece count are not in the
    // list.
    for (IntegerPropertyBox* b : {&width, &height}) {
        editor.DeactivateOnEditObstacle.emplace_back(b->buttonAdd.Get());
        editor.DeactivateOnEditObstacle.emplace_back(b->buttonSub.Get());
    }
}

void EditorLayout::Actions() {
    // --- actions ---------------------------------------------------------------------------------------------------------
    const engine::Vec2 action{166, 62};
    auto& generate = Button(root, "Generate", "Generate", action, {-267, -290}, UiBuild::PRIMARY, &LevelCreator::GenerateLevel);
    auto& generateJunk =
        Button(root, "GenerateJunk", "Obstacles", action, {-89, -290}, UiBuild::PRIMARY, &LevelCreator::GenerateJunkLevel);
    // Stop is in none of the lists below, so neither a missing level nor a change of mode takes
    // away the way to end a run.
    Button(root, "Stop", "Stop", action, {89, -290}, UiBuild::SECONDARY, &LevelCreator::StopGenerationFromControls);
    auto& test = Button(root, "Test", "Test", action, {267, -290}, UiBuild::SUCCESS, &LevelCreator::Test);
    // Save answers a bool and so does not fit Call, which takes void methods; SaveFromButton is
    // the wrapper that drops the answer.
    auto& save = Button(root, "Save", "Save", action, {-267, -364}, UiBuild::SUCCESS, &LevelCreator::SaveFromButton);
    auto& reset = Button(root, "Reset", "Reset", action, {-89, -364}, UiBuild::SECONDARY, &LevelCreator::Reset);
    auto& remove = Button(root, "Delete", "Delete", action, {89, -364}, UiBuild::DANGER, &LevelCreator::Delete);
    Button(root, "Export", "Export", action, {267, -364}, UiBuild::SECONDARY, &LevelCreator::Export);
    const engine::Vec2 upload{226, 62};
    auto& send = Button(root, "Upload", "Upload Pack", upload, {-237, -438}, UiBuild::PRIMARY, &LevelCreator::OnSendToServer);
    auto& liveLevel =
        Button(root, "LiveLevel", "Publish Level", upload, {0, -438}, UiBuild::PRIMARY, &LevelCreator::SendLevelToLive);
    auto& livePack = Button(root, "LivePack", "Publish Pack", upload, {237, -438}, UiBuild::PRIMARY, &LevelCreator::SendPackToLive);
    // Generate is in this list and in DeactivateOnEditObstacle, so it needs both a level and the
    // normal mode. A new button that works on the selected level belongs here too.
    for (engine::Button* b : {&generate, &test, &save, &reset, &remove, &send, &liveLevel, &livePack})
        editor.DeactivateBeforeSelectLevel.emplace_back(b);
    // The opposite case to Generate: it is listed for obstacle mode alone, and that list already
    // asks for a level, so it is not repeated in the one above.
    editor.ActivateOnEditObstacle.emplace_back(&generateJunk);
    editor.DeactivateOnEditObstacle.emplace_back(&generate);
}

void EditorLayout::Console() {
    // --- console and keys -----------------------------------------------------------------------------------------------
    engine::Node& strip = root.CreateChild("Console");
    UiBuild::Place(strip, {720, 96}, {0, -527});
    strip.AddComponent<engine::Image>().SetSprite("white");
    strip.GetComponent<engine::Image>()->SetColor(CONSOLE_BACK);
    engine::Text& console = UiBuild::Label(strip, "", 26, {680, 84}, {0, 0}, UiBuild::TEXT_LIGHT, false);
    // Messages have no fixed length and share this single strip, so long ones break into lines
    // within its 84 units of height.
    console.SetWrap(true);
    console.SetShadow(std::nullopt);
    editor.consoleText = &console;
    UiBuild::Label(root,
                   "Drag to paint.   -  no cell   B  block   E  empty   1, 2 ...  pieces\n"
                   "Ctrl+Z undo   Ctrl+Y redo   Esc stops a run   Shift+Space next level",
                   19, {710, 70}, {0, -612}, HELP_TEXT)
        .SetWrap(true);
}

// The test screen is a child of the editor's root, so switching off the root would hide it as
// well. That is why the editor's parts are switched off one by one, in hiddenForTest, while it
// shows.
void EditorLayout::TestScreen() {
    // --- test screen -------------------------------------------------------------------------------------------------------
    engine::Node& testRoot = UiBuild::FullScreen(root, "TestScreen", UiBuild::BACKGROUND);
    GameArea& area = GameArea::Create(testRoot);
    editor.gameAreaComponent = &area;
    editor.testScreen = &testRoot;
    UiBuild::Label(testRoot, "Test Play", 36, {300, 56}, {-190, 590}, UiBuild::TEXT_LIGHT, true)
        .SetAlignment(engine::TextAlign::Left);
    // The Test prefix keeps these node names apart from the editor's own, which already include a
    // "Reset" button under the same root.
    Button(testRoot, "TestReset", "Reset", {130, 64}, {25, 590}, UiBuild::SECONDARY, &LevelCreator::OnResetClicked);
    Button(testRoot, "TestHint", "Hint", {130, 64}, {162, 590}, UiBuild::ACCENT_TEXT, &LevelCreator::OnHintClicked);
    Button(testRoot, "TestClose", "Close", {130, 64}, {295, 590}, UiBuild::DANGER, &LevelCreator::OnCloseTest);
    UiBuild::Label(testRoot, "Solve the level to end the test, or Close to go back to the editor.", 22,
                   {680, 60}, {0, -600}, HELP_TEXT)
        .SetWrap(true);
    // Hidden last, once the board and the buttons are in place; ShowTestScreen brings it up.
    testRoot.SetActive(false);
}

}  // namespace

// Creates the nodes and fills the editor's layout references, but loads and draws no level; that
// waits for Init. The returned reference belongs to the root node's component, so the caller must
// not delete it.
LevelCreator& LevelCreator::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "LevelCreator", UiBuild::BACKGROUND);
    auto& editor = root.AddComponent<LevelCreator>();
    // Done before the controls exist, so the pack list already has its links to the console and
    // the view when a drop-down first reports a pick.
    editor.WirePackList();
    // Lives only for this call; whatever must last is stored in the editor or copied into the
    // listeners.
    EditorLayout layout{root, editor, engine::Weak<LevelCreator>(&editor)};
    layout.Selection();
    layout.ModeAndHistory();
    layout.Grid();
    layout.Brushes();
    layout.Boxes();
    layout.Actions();
    layout.Console();
    // --- pack upload: its progress bar over the console and its result over the grid -------------------
    editor.packUpload = &EditorPackUpload::Build(root, editor);

    layout.TestScreen();

    // --- popup ------------------------------------------------------------------------------------------------------------------
    PopupAddPack& popup = PopupAddPack::Build(root);
    // The popup works on the pack list's own data through a plain pointer, not on a copy, so
    // packData has to stay in place as long as the popup is used.
    popup.packs = &editor.packs.packData;
    editor.popupAddPack = &popup;
    return editor;
}
