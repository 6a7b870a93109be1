#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/ShapeObject.h"
#include "engine/Behaviour.h"
#include "engine/Color.h"
#include "engine/Curve.h"
#include "engine/Node.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Signal.h"
#include "engine/Sprite.h"
#include "engine/Vec2.h"
#include "level/BoardConfig.h"
#include "level/BoardRecord.h"
#include "level/BoardState.h"
#include "level/CellPos.h"
#include "level/HoldingLayout.h"
#include "level/LevelData.h"
#include "level/MoveHistory.h"
#include "shell/EventArg.h"
#include "shell/ObjectPool.h"
#include "shell/UiBuild.h"

class Tile;

// The drawn board of the game screen: the board cells, the holding area with its hidden marker
// grid, the pieces and their silhouettes, dragging, the flight home, hints and the scatter when
// the level is solved, the undo of moves, keyboard play and the colour-blind marks. The rules live
// in a BoardState (which drop is legal, what lies where) and a HoldingLayout (where each piece
// rests); this component asks them and draws what they say. It owns the drawn objects of the
// active level only, and reports every placement (an undo's as well) through shapePlaced.
//
// Layout (all children of the component's node, which receives the pointer over its area):
// gridContainer holds the board layers; shapeMarkerBackTileContainer and shapeMarkerTileContainer
// are the holding area's layers (silhouettes behind, marker cells and resting pieces in front).
class GameArea : public engine::Behaviour {
public:
    // A piece was dropped on the board at the cell of its Anchor, or left it (none); also sent
    // with none for a saved placement that no longer fits. The listener may complete the level
    // (and scatter the board) before it returns.
    engine::Signal<const LevelData::Shape&, const std::optional<CellPos>&> shapePlaced;
    // The moves made on this level changed (a move made or taken back); sent before the
    // placement it belongs to is reported, so that the record holds both when a level completes.
    engine::Signal<const std::vector<BoardMove>&> movesChanged;

    // One set of object templates; each builds one object under the given parent.
    struct TilePrefabs {
        ObjectPool::Template tilePrefab;  // a node with a Tile
        ObjectPool::Template emptyGridTilePrefab;
        ObjectPool::Template blockGridTilePrefab;
        ObjectPool::Template borderGridTilePrefab;
        ObjectPool::Template outlineTilePrefab;  // a node with a Tile
        ObjectPool::Template markerPrefab;
    };

    // One cell of the board or of the holding area.
    struct GridTile {
        CellPos cellPos;
        bool placeable = false;
        engine::Weak<engine::Node> tile;
        engine::Weak<engine::Node> tileBorder;
        ShapeObject* placedShape = nullptr;
        CellPos placedShapeTilePos;
        [[nodiscard]] bool CanPlaceShapeTile() const { return placeable && placedShape == nullptr; }
    };

    // --- scene values -----------------------------------------------------------------------------
    float maxCellSize = 110.0f;
    std::vector<const engine::Sprite*> tileImages;
    TilePrefabs hexagonHorizontalTilePrefabs;
    engine::Weak<engine::Node> gridContainer;
    engine::Weak<engine::Node> shapeMarkerTileContainer;
    engine::Weak<engine::Node> shapeMarkerBackTileContainer;
    float shapePlacementAlpha = 0.5f;
    float hintMinAlpha = 0.5f;
    float hintMaxAlpha = 0.5f;
    engine::Curve hintAnimCurve = engine::Curve::Linear();
    float hintAnimDuration = 1.0f;
    engine::Color dimColor{1.0f, 1.0f, 1.0f, 0.5f};

    // --- level state ------------------------------------------------------------------------------
    LevelData* activeLevelData = nullptr;
    std::vector<std::vector<std::optional<GridTile>>> gridTiles;
    std::vector<std::vector<GridTile>> markerGridTiles;
    std::vector<std::unique_ptr<ShapeObject>> shapeObjects;
    std::vector<std::unique_ptr<ShapeObject>> shapeObjectBackgrounds;
    std::vector<std::unique_ptr<ShapeObject>> hintShapeObjects;

    // --- drag state -------------------------------------------------------------------------------
    bool isPointerActive = false;
    int activePointerId = 0;
    ShapeObject* activeShapeObject = nullptr;
    std::unique_ptr<ShapeObject> activeShapeObjectPlacement;
    engine::RoutineHandle dragCoroutine;
    engine::Vec2 targetPosition{};
    // Where the dragged piece's container sits from the pointer, in the board component's space:
    // a piece taken from the holding area floats above the finger, one lifted off the board keeps
    // the place it was grabbed at.
    engine::Vec2 dragOffset{};
    bool animating = false;

    // Fills the templates with the game's own look, built from the sprite factory's pictures.
    static TilePrefabs DefaultTilePrefabs();
    // The default tile sprites "hex_tile_0" .. "hex_tile_9" (null where not registered).
    static std::vector<const engine::Sprite*> DefaultTileImages();

    // Where the board and the holding area sit inside the component's node: the playing field is
    // the node's rectangle less these insets (canvas units). At each level setup the board and the
    // resting pieces are scaled together to fit the field, the board above the holding area.
    struct Layout {
        float top = UiBuild::Bands::FIELD_TOP;
        float bottom = UiBuild::Bands::FIELD_BOTTOM;
        float sides = UiBuild::Bands::MARGIN;
        // Free space kept between the board and the resting pieces.
        float gap = 24.0f;
    };
    // A board filling parent, with its layers, the default look and the default scene values.
    static GameArea& Create(engine::Node& parent, const Layout& layout);
    static GameArea& Create(engine::Node& parent) { return Create(parent, Layout{}); }

    // --- construction -----------------------------------------------------------------------------
    void Initialize();
    [[nodiscard]] bool IsInitialized() const { return initialized; }
    // Builds the board for a level from its record. Answers false, leaving the board as it was,
    // when a level text cannot be parsed.
    bool SetupLevel(LevelData& levelData, const BoardRecord& record, LevelData* obstacleData,
                    const BoardConfig& config);
    [[nodiscard]] const BoardConfig& Config() const { return config; }
    [[nodiscard]] bool InputLocked() const { return config.inputLock; }
    // The rules of the board being shown.
    [[nodiscard]] const BoardState& Board() const { return board; }
    [[nodiscard]] const HoldingLayout& Holding() const { return holding; }
    void Clear();
    void CreateGrid(LevelData& levelData);
    void CreateShapes(LevelData& levelData, LevelData* obstacleData);
    // A piece object of shape with its tiles; its container is made under parent (the holding
    // area's layer when none is given).
    std::unique_ptr<ShapeObject> CreateShape(LevelData& levelData, LevelData::Shape& shape,
                                             bool isActiveShape, bool isObstacle, int shapeLength = 0,
                                             engine::Node* parent = nullptr, bool withOutlines = true);
    void SetShapeTileColor(ShapeObject& shapeObject);
    // Shows or hides the colour-blind mark of the piece's colour on each of its tiles.
    void ApplyMarks(ShapeObject& shapeObject);
    // Follows the player's switch: when it was turned, every drawn piece, silhouette, hint and
    // preview shows or hides its mark (checked each frame).
    void RefreshMarks();
    [[nodiscard]] engine::Vec2 GetHexagonTileSize(const LevelData& levelData) const;
    [[nodiscard]] engine::Vec2 GetTileSize(const LevelData& levelData) const {
        return GetHexagonTileSize(levelData);
    }

    // --- holding area -----------------------------------------------------------------------------
    void CreateMarkerGrid(LevelData& levelData);
    void UpdateMarkerGrid();
    void TrimMarkerGrid();
    // Sizes the board's box and scales and places the holding area so that both fit the playing
    // field; called once the pieces rest in the holding area and before the board is built.
    void FitToField(const LevelData& levelData);
    // The scale of the resting pieces against their natural size (1 unless the field is tight).
    [[nodiscard]] float HoldingScale() const { return holdingScale; }
    // The board's node has another size than the one its level was laid out for (the advert
    // banner came or went): the level is to be set up again.
    [[nodiscard]] bool FieldChanged() const { return activeLevelData && GetNode().Size() != fittedSize; }
    [[nodiscard]] bool CanPlaceShapeOnGridAt(const ShapeObject& shapeObject, const CellPos& cellPos) const;
    void MoveShapeToMarkerGrid(ShapeObject& shapeObject, const CellPos& gridCellPos);
    void MoveToShapeMarker(ShapeObject& shapeObject, bool animate, bool isBackGround);
    void CheckCollidedTileExist();

    // --- mapping ----------------------------------------------------------------------------------
    [[nodiscard]] std::optional<std::vector<GridTile*>> GetShapeGridTiles(const ShapeObject& shapeObject,
                                                                          const CellPos& anchorPos,
                                                                          const CellPos& gridCellPos);
    [[nodiscard]] std::optional<std::vector<GridTile*>> GetShapeMarkerGridTiles(
        const ShapeObject& shapeObject, const CellPos& anchorPos, const CellPos& gridCellPos);
    [[nodiscard]] GridTile* GridTileAt(const CellPos& cell);
    [[nodiscard]] GridTile* MarkerGridTileAt(const CellPos& cell);

    // --- placing ----------------------------------------------------------------------------------
    void MoveShapeToGrid(ShapeObject& shapeObject, const CellPos& gridCellPos);
    void RemoveShapeFromGrid(ShapeObject& shapeObject, const CellPos& gridCellPos);
    [[nodiscard]] bool CanPlaceActiveShapeOnGridAt(const ShapeObject& shapeObject, const CellPos& cellPos);
    // The cell the dragged piece would land on where it is heading (the pointer's place, not where
    // it is drawn on its way there), when it fits there; the preview and the drop both ask this.
    [[nodiscard]] std::optional<CellPos> TryGetValidGridCellPos(const ShapeObject& shapeObject);
    // The board cell whose tile is nearest to a point of gridContainer's space (first wins a tie).
    [[nodiscard]] GridTile* NearestGridTile(engine::Vec2 gridLocal);
    [[nodiscard]] ShapeObject* FindShapeObject(int shapeIndex) const;

    // --- pointer ----------------------------------------------------------------------------------
    bool OnPointerDown(const engine::PointerEvent& eventData) override;
    bool OnDrag(const engine::PointerEvent& eventData) override;
    void OnPointerUp(const engine::PointerEvent& eventData) override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // --- hints and completion ---------------------------------------------------------------------
    void DisplayHint(int shapeIndex);

    // --- undo -------------------------------------------------------------------------------------
    // The moves of this level (oldest first), as undo takes them back.
    [[nodiscard]] const std::vector<BoardMove>& Moves() const { return history.Moves(); }
    // Whether a move can be taken back now: one was made, the pointer holds nothing, nothing is in
    // flight, and the board is open for play. A piece chosen with the keyboard goes home first.
    [[nodiscard]] bool CanUndo() const;
    // Takes back the last move with its animation (a drop flies home or to where the piece lay,
    // a piece sent home flies back to its cell, a turn turns back) and reports the placement.
    // Hints are not moves: a hinted piece stays. A history that no longer fits the board (a
    // damaged record) is dropped. Answers whether a move was taken back.
    bool Undo();

    // --- keyboard ---------------------------------------------------------------------------------
    // Tab / Shift+Tab choose a resting piece, the arrows carry it over the board (with the preview
    // of where it would drop), Enter or Space drops it, R turns it (rotate packs), Escape sends it
    // home; Ctrl+Z or Backspace takes the last move back. Read each frame while the board is shown
    // and no popup is open.
    void Update() override;
    // Chooses the next (step 1) or previous (-1) resting piece in holding order; a piece carried
    // over the board goes home first. False when no piece rests.
    bool ChoosePiece(int step);
    // Moves the chosen piece one cell over the board (lifting it from home on the first move).
    bool MoveChosen(int dx, int dy);
    // Drops the chosen piece where it is carried; false (and it stays carried) when it does not fit.
    bool DropChosen();
    // Turns the chosen piece a sixth (rotate packs); a carried piece is turned at home and carried
    // on from the same cell where it still lies on the board.
    bool TurnChosen();
    // Sends the chosen piece home (flying, unless told otherwise) and lets it go.
    bool SendChosenHome(bool animate = true);
    [[nodiscard]] ShapeObject* ChosenPiece() const { return keyboardPiece; }
    // The board cell of the chosen piece's Anchor while it is carried over the board.
    [[nodiscard]] const std::optional<CellPos>& ChosenCell() const { return keyboardCell; }
    void OnActiveLevelCompleted(const std::string& eventId, const EventData& data);
    void ScatterPlacedTile();

    // Layer nodes made by Initialize.
    [[nodiscard]] engine::Node* BorderTileContainer() const { return borderTileContainer.Get(); }
    [[nodiscard]] engine::Node* EmptyTileContainer() const { return emptyTileContainer.Get(); }
    [[nodiscard]] engine::Node* PlacedHintsContainer() const { return placedHintsContainer.Get(); }
    [[nodiscard]] engine::Node* PlacedShapesContainer() const { return placedShapesContainer.Get(); }
    [[nodiscard]] ObjectPool* TilePool() const { return tilePool.get(); }
    [[nodiscard]] ObjectPool* EmptyGridTilePool() const { return emptyGridTilePool.get(); }
    [[nodiscard]] ObjectPool* BlockGridTilePool() const { return blockGridTilePool.get(); }
    [[nodiscard]] ObjectPool* BorderGridTilePool() const { return borderGridTilePool.get(); }
    [[nodiscard]] ObjectPool* OutlineTilePool() const { return outlineTilePool.get(); }
    [[nodiscard]] ObjectPool* MarkerGridTilePool() const { return markerGridTilePool.get(); }

private:
    engine::Routine TryStartDrag(engine::PointerEvent eventData, float wait);
    bool TryStartDraggingShapeOnGrid(engine::Vec2 screen);
    bool TryStartDraggingShapeInContainer(engine::Vec2 screen);
    [[nodiscard]] ShapeObject* NearestRestingHome(engine::Vec2 screen) const;
    // keepPlace: the piece stays where it is drawn and keeps that offset from the pointer.
    void SetShapeObjectAsActive(ShapeObject& shapeObject, engine::Vec2 screen, bool keepPlace = false);
    void PlaceActiveShapeAt(engine::Vec2 screen, bool immediate);
    void ShapePlacedOnGrid(ShapeObject& shapeObject, const CellPos& gridCellPos);
    void ShapePlacedOnMarkerGrid(ShapeObject& shapeObject, const CellPos& gridCellPos);
    void ReleasePlacement();
    void TapRotate(engine::Vec2 screen);
    void RecordMove(const BoardMove& move);
    void RegisterHandlers();
    // Redraws a resting piece with the turn its rules hold, re-hung at its home cell.
    void ShowTurn(ShapeObject& shapeObject);
    // MoveShapeToGrid, then glides the piece there from where it is drawn now.
    void FlyToGrid(ShapeObject& shapeObject, const CellPos& gridCellPos);
    void Unchoose();
    // The board is shown and open to input (no hidden screen or group above it).
    [[nodiscard]] bool ReceivesKeys() const;
    // Draws the carried piece above its cell and the preview on the cell when it fits there.
    void FloatChosen();
    // The centre of a board cell (one without a tile as well) in the given node's space.
    [[nodiscard]] std::optional<engine::Vec2> CellCentreIn(const CellPos& cell, const engine::Node& space);
    void BuildShape(ShapeObject& shapeObject, engine::Node& parent, bool withOutlines = true);
    void ReturnShapeObjectTiles(ShapeObject& shapeObject);
    void DestroyShapeObject(ShapeObject& shapeObject, bool destroyMarker);
    void BeginFlight(ShapeObject& shapeObject);
    void EndFlight(ShapeObject& shapeObject);
    void SyncMarkerCells(const std::vector<CellPos>& cells);
    [[nodiscard]] engine::Vec2 FirstTileIn(const ShapeObject& shapeObject, const engine::Node& space) const;
    // The first tile's centre as it will be once the dragged piece has reached targetPosition.
    [[nodiscard]] engine::Vec2 FirstTileAtTarget(const ShapeObject& shapeObject, const engine::Node& space) const;

    bool initialized = false;
    bool handlerRegistered = false;
    engine::Weak<engine::Node> poolContainer;
    engine::Weak<engine::Node> borderTileContainer;
    engine::Weak<engine::Node> emptyTileContainer;
    engine::Weak<engine::Node> placedHintsContainer;
    engine::Weak<engine::Node> placedShapesContainer;
    std::unique_ptr<ObjectPool> tilePool;
    std::unique_ptr<ObjectPool> emptyGridTilePool;
    std::unique_ptr<ObjectPool> blockGridTilePool;
    std::unique_ptr<ObjectPool> borderGridTilePool;
    std::unique_ptr<ObjectPool> outlineTilePool;
    std::unique_ptr<ObjectPool> markerGridTilePool;
    // The press that is waiting to become a drag (rotate packs).
    bool pressPending = false;
    int pendingPointerId = 0;
    LevelData* activeObstacleData = nullptr;
    BoardConfig config;
    BoardState board;
    HoldingLayout holding;
    Layout layout;
    float holdingScale = 1.0f;
    engine::Vec2 fittedSize{};
    // The drawn pieces' own data (a piece and its silhouette share one), and the pieces by number.
    std::deque<LevelData::Shape> pieceShapes;
    std::vector<ShapeObject*> pieceByIndex;
    // Pieces on their way home.
    int flightsInAir = 0;
    // The moves of the level, and where the held piece was picked up (none: from home).
    MoveHistory history;
    std::optional<CellPos> activeFrom;
    // The piece chosen with the keyboard, and its cell while carried over the board.
    ShapeObject* keyboardPiece = nullptr;
    std::optional<CellPos> keyboardCell;
    // The colour-blind marks are drawn.
    bool marksShown = false;
    // The marker cell tiles in use, kept from one grid to the next.
    std::vector<engine::Weak<engine::Node>> markerTiles;
};
