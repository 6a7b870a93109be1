#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/EditHistory.h"
#include "editor/EditorGeneration.h"
#include "editor/EditorKeys.h"
#include "editor/EditorPackList.h"
#include "editor/UploadGids.h"
#include "engine/Color.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Vec2.h"
#include "level/BoardSolver.h"
#include "level/CellPos.h"
#include "level/LevelData.h"
#include "shell/ObjectPool.h"
#include "shell/SingletonComponent.h"
#include "tables/GameSpec.h"

class AutoGenerationWorker;
class EditorPackUpload;
class EditTileEvent;
class GameArea;
class IntegerPropertyBox;
class PopupAddPack;
struct ResPacketLoadGameTable;
struct ResPacketSaveGameTable;
namespace engine {
class Button;
class Dropdown;
class Image;
class Node;
class Text;
}  // namespace engine

// The level editor's screen: one level of one pack drawn as a hexagon grid that the designer
// paints with brushes, resizes, fills with the generator, plays on the real board, saves to the
// pack file and uploads to the game server. Each level has a second layer, its obstacle layout,
// edited in obstacle mode. All feedback goes to the one console line. The packs and the choice
// of pack and level are the pack list's (`packs`), the generator's runs `generation`'s.
//
//   LevelCreator& editor = LevelCreator::Build(sceneRoot);  // the screen, hidden test screen and popup
//   editor.Init();                                         // once the spec tables are parsed
class LevelCreator : public SingletonComponent<LevelCreator> {
public:
    static constexpr int BlankCellShapeIndex = 0;
    static constexpr int BlockCellShapeIndex = 1;
    static constexpr int EmptyCellShapeIndex = 2;
    // Paint strokes and resizes kept for undo.
    static constexpr std::size_t HISTORY_LIMIT = EditHistory::LIMIT;
    // The solution counter stops here.
    static constexpr int SOLUTION_CAP = 100;
    // Placements the count may try after an edit, so that it stays quick on the largest boards.
    static constexpr int SOLUTION_STEP_LIMIT = 100'000;
    // The board solver's settings for the count after an edit (no turns: the editor draws the
    // level as placed).
    [[nodiscard]] static BoardSolver::Options SolutionOptions();
    // The console line of the count for a level; unsolvable is set when the level has no way at all.
    [[nodiscard]] static std::string SolutionLine(const LevelData& level, bool* unsolvable = nullptr);

    struct GridTile {
        CellPos cellPos;
        engine::Weak<engine::Node> tile;
        engine::Weak<engine::Image> image;
        engine::Weak<EditTileEvent> editEvent;
        engine::Weak<engine::Button> button;
        int shapeIndex = 0;  // brush index: 0 blank, 1 block, -1 empty cell, 3 + k piece k
    };
    struct Brush {
        int shapeIndex = 0;
        engine::Weak<engine::Image> image;
        engine::Weak<engine::Button> button;
    };
    struct TilePrefabs {
        ObjectPool::Template editGridTilePrefab;
        std::unique_ptr<ObjectPool> EditGridTilePool;
    };

    // --- state ---------------------------------------------------------------------------------------
    std::vector<int> gidFromServer;
    std::vector<std::vector<GridTile>> gridTiles;
    std::vector<engine::Color> shapeColors;
    std::vector<Brush> brushes;
    std::optional<Brush> SelectedBrush;
    bool inited = false;
    bool EditObstacle = false;
    // The packs, the pack and level shown (EditTargetPack, EditTargetLevel) and their drop-downs.
    EditorPackList packs;
    // The generator's runs.
    EditorGeneration generation;

    // --- layout references ---------------------------------------------------------------------------
    engine::Weak<IntegerPropertyBox> sizeX, sizeY, numberOfShapes, minShapeSize, maxShapeSize, junkCount;
    engine::Weak<engine::Node> gridContainer, gameArea, editTileContainer, brushRectT, testScreen;
    engine::Weak<PopupAddPack> popupAddPack;
    TilePrefabs editTilePrefabs;
    engine::Weak<GameArea> gameAreaComponent;
    engine::Weak<engine::Text> obstacleButtonText, consoleText;
    std::vector<engine::Weak<engine::Button>> DeactivateOnEditObstacle, DeactivateBeforeSelectLevel;
    // Buttons that work in obstacle mode only (with a level selected).
    std::vector<engine::Weak<engine::Button>> ActivateOnEditObstacle;

    // --- seams for the frame loop, the server and the data folder --------------------------------------
    EditorKeys::Reader readKeys = EditorKeys::InputReader();
    // The gids levels are uploaded under (the server's, the game table's, or new ones).
    UploadGids uploadGids;
    // The paced pack upload with its progress bar and result panel.
    engine::Weak<EditorPackUpload> packUpload;
    // The latest console lines, as shown (tests read them); the oldest half goes past the limit.
    static constexpr std::size_t CONSOLE_LOG_LIMIT = 400;
    std::vector<std::string> consoleLog;

    // The whole editor under parent: the screen, the hidden test screen with its board, and the
    // add-pack popup. The component registers as the instance.
    static LevelCreator& Build(engine::Node& parent);

    // --- start -----------------------------------------------------------------------------------------
    void Init();
    void Initialize();

    // --- selection ---------------------------------------------------------------------------------
    void OnAddPackButtonClicked();
    void OnAddLevelButtonClicked() { packs.OnAddLevelButtonClicked(); }
    // Whether the window may close: with unsaved edits the first close only warns.
    [[nodiscard]] bool ConfirmClose() { return packs.ConfirmClose(); }

    // --- view ------------------------------------------------------------------------------------------
    void UpdateView();
    void UpdateButtons();
    void GenerateShapeColors();
    [[nodiscard]] engine::Color GetShapeColor(int shapeIndex) const;
    void SetupBrushes();
    void SetBrushShapeIndex(const Brush& brush);
    void SetBrushShapeIndex(int shapeIndex);
    void CreateGrid(LevelData& level);
    // Tile width and height for a board in a container of that size.
    [[nodiscard]] static engine::Vec2 GetTileSize(engine::Vec2 container, int columns, int rows);

    // --- editing ---------------------------------------------------------------------------------------
    void OnClickEditTile(const GridTile& tile);
    // Paints the tile under a screen point (a drag over the grid).
    void PaintAt(engine::Vec2 screen);
    void OnAddXCells();
    void OnSubXCells();
    void OnAddYCells();
    void OnSubYCells();
    void CheckObstacleDataSize();
    void OnAddNumberOfShape();
    void OnSubNumberOfShape();
    void ClearShapes();
    void SetObstacleSwith();
    void Undo();
    void Redo();
    // Undo steps of the level shown (each level keeps its own).
    [[nodiscard]] std::size_t UndoDepth() const;

    // --- generation ------------------------------------------------------------------------------------
    void GenerateLevel();
    void GenerateJunkLevel();
    // Stop and Escape: the run is forgotten and the console says so.
    void StopGenerationFromControls();
    void AutoGenerationWorkerFinished(const AutoGenerationWorker& worker);
    void JunkGenerationWorkerFinished(const AutoGenerationWorker& worker);
    // Left Shift + Space: the next level is generated, saved and uploaded.
    void GenerateNextAndUpload();

    // --- test play -----------------------------------------------------------------------------------
    void Test();
    void OnResetClicked();
    void OnHintClicked();
    void OnCloseTest();
    [[nodiscard]] bool IsTesting() const;
    // Shows the test screen alone, or the editor again as it was.
    void ShowTestScreen(bool show);

    // --- save, reset, delete, export -----------------------------------------------------------------
    // Answers whether the pack file was written.
    bool Save();
    void SaveFromButton() { (void)Save(); }
    void Reset();
    void Delete();
    void Export();

    // --- uploads ---------------------------------------------------------------------------------------
    void SendGameTableLoad();
    void OnResLoadFromServer(const ResPacketLoadGameTable* res);
    void OnSendToServer();
    void SendCurrentStageUpdateToServer();
    void SendLevelToLive();
    void SendPackToLive();
    [[nodiscard]] bool LiveUploadRunning() const { return liveRoutine.IsRunning(); }
    // An accepted upload: the server holds the row now, so its next upload is an update.
    void MarkUploaded(const GameTableData& row);
    // Says so once uploads were dropped without an answer.
    void CheckAbandonedUploads();

    void SetConsole(const std::string& msg, engine::Color color = engine::Color::Clear());
    [[nodiscard]] const std::string& ConsoleLine() const;

    void Update() override;
    void OnDestroy() override;

private:
    using Snapshot = EditHistory::Snapshot;
    void PushUndo();
    void Restore(const Snapshot& s, std::deque<Snapshot>& opposite);
    [[nodiscard]] std::optional<Snapshot> Capture() const;
    void ReportSolutions();
    // The pack list tells the console and this view what it shows.
    void WirePackList();
    // Draws the level the pack list now shows, or clears the grid when it shows none.
    void ShowLevel();
    void ShowNothing();
    // What the console adds when the generator had to widen the piece sizes asked in the boxes.
    [[nodiscard]] std::string RelaxedSizesNote(const AutoGenerationWorker& worker) const;
    void SendRow(const GameTableData& row);
    // Whether the transport's address can be sent to; says why not on the console.
    [[nodiscard]] bool ServerAddressUsable(const std::string& what);
    void StartWorker(bool junk);
    engine::Routine LiveUpload(bool wholePack);

    // The level shown's steps.
    [[nodiscard]] EditHistory::Steps& CurrentSteps();
    EditHistory history;
    void RestoreDeletedLevel();
    // The level a first Delete press asked about.
    const LevelData* deleteWarned = nullptr;
    // The edited copies the test screen plays (they carry the unsaved edits).
    std::unique_ptr<LevelData> testLevel;
    std::unique_ptr<LevelData> testObstacle;
    // The editor's parts switched off while the test screen shows.
    std::vector<engine::Weak<engine::Node>> hiddenForTest;
    engine::RoutineHandle liveRoutine;
    // Uploads sent and not answered yet.
    int uploadsAwaiting = 0;
    // A press is painting: later tiles of the same stroke add no undo step.
    bool strokeOpen = false;
    std::string consoleLine;
};
