#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/BoardLook.h"
#include "board/BoardReports.h"
#include "board/CellTile.h"
#include "board/ShapeObject.h"
#include "board/ShownLevel.h"
#include "engine/Behaviour.h"
#include "engine/Node.h"
#include "engine/Signal.h"
#include "engine/Vec2.h"
#include "level/BoardConfig.h"
#include "level/BoardRecord.h"
#include "level/BoardState.h"
#include "level/CellPos.h"
#include "level/HoldingLayout.h"
#include "level/LevelData.h"
#include "shell/EventArg.h"

class BoardCells;
class BoardPieces;
class HintLayer;
class HoldingArea;
class KeyboardPlay;
class MoveUndo;
class ObjectPool;
class PieceDrag;
class PieceFlights;
class PieceInHand;

// The drawn board of the game screen. The rules live in a BoardState (which drop is legal, what
// lies where) and a HoldingLayout (where each piece rests); the board asks them and draws what
// they say through its parts: the cells of the board (BoardCells), the pieces (BoardPieces), the
// holding area (HoldingArea), the piece in hand with its preview (PieceInHand), the drag
// (PieceDrag), keyboard play (KeyboardPlay), the hints (HintLayer) and undo (MoveUndo). The board
// itself routes the input to them and scatters the pieces when the level is solved. It
// owns the drawn objects of the active level only, and reports every placement (an undo's as
// well) through shapePlaced.
//
// Layout (all children of the component's node, which receives the pointer over its area):
// "grid_container" holds the board layers; "shape_marker_back_container" and
// "shape_marker_container" are the holding area's layers (silhouettes behind, marker cells and
// resting pieces in front).
class GameArea : public engine::Behaviour {
public:
    using GridTile = CellTile;
    using Layout = BoardField;

    // A piece was dropped on the board at the cell of its Anchor, or left it (none); also sent
    // with none for a saved placement that no longer fits. The listener may complete the level
    // (and scatter the board) before it returns.
    engine::Signal<const LevelData::Shape&, const std::optional<CellPos>&> shapePlaced;
    // The moves made on this level changed (a move made or taken back); sent before the
    // placement it belongs to is reported, so that the record holds both when a level completes.
    engine::Signal<const std::vector<BoardMove>&> movesChanged;

    GameArea();
    ~GameArea() override;

    // A board filling parent, with its layers and the game's own look.
    static GameArea& Create(engine::Node& parent, const Layout& layout);
    static GameArea& Create(engine::Node& parent) { return Create(parent, Layout{}); }

    // --- the level ------------------------------------------------------------------------------
    void Initialize();
    [[nodiscard]] bool IsInitialized() const { return initialized; }
    // Builds the board for a level from its record. Answers false, leaving the board as it was,
    // when a level text cannot be parsed.
    bool SetupLevel(LevelData& levelData, const BoardRecord& record, LevelData* obstacleData,
                    const BoardConfig& config);
    void Clear();
    // The level shown (none before the first setup and once it is solved).
    [[nodiscard]] LevelData* ActiveLevel() const { return shown.level; }
    [[nodiscard]] const BoardConfig& Config() const { return shown.config; }
    [[nodiscard]] bool InputLocked() const { return shown.config.inputLock; }
    // The rules of the board being shown.
    [[nodiscard]] const BoardState& Board() const { return shown.board; }
    [[nodiscard]] const HoldingLayout& Holding() const;
    [[nodiscard]] const BoardLook& Look() const { return look; }
    // The board's node has another size than the one its level was laid out for (the advert
    // banner came or went): the level is to be set up again.
    [[nodiscard]] bool FieldChanged() const;

    // --- what is drawn --------------------------------------------------------------------------
    [[nodiscard]] engine::Vec2 GetHexagonTileSize(const LevelData& levelData) const;
    [[nodiscard]] GridTile* GridTileAt(const CellPos& cell);
    [[nodiscard]] GridTile* MarkerGridTileAt(const CellPos& cell);
    [[nodiscard]] const std::vector<std::vector<GridTile>>& MarkerGrid() const;
    [[nodiscard]] ShapeObject* FindShapeObject(int shapeIndex) const;
    // The pieces in holding order, their silhouettes, and the hints shown.
    [[nodiscard]] const std::vector<std::unique_ptr<ShapeObject>>& Pieces() const;
    [[nodiscard]] const std::vector<std::unique_ptr<ShapeObject>>& Silhouettes() const;
    [[nodiscard]] const std::vector<std::unique_ptr<ShapeObject>>& Hints() const;
    // Dims the tiles of resting pieces that overlap another resting piece.
    void CheckCollidedTileExist();
    // Layer nodes made by Initialize, and the pools of the drawn tiles.
    [[nodiscard]] engine::Node* SilhouetteLayer() const;
    [[nodiscard]] engine::Node* PlacedHintsContainer() const;
    [[nodiscard]] engine::Node* PlacedShapesContainer() const;
    [[nodiscard]] ObjectPool* TilePool() const;
    [[nodiscard]] ObjectPool* EmptyGridTilePool() const;
    [[nodiscard]] ObjectPool* BlockGridTilePool() const;

    // --- the piece in hand ----------------------------------------------------------------------
    // The piece held with the pointer or carried with the keyboard, its drop preview, and the
    // point (in the board node's space) it heads for.
    [[nodiscard]] ShapeObject* HeldPiece() const;
    [[nodiscard]] ShapeObject* DropPreview() const;
    [[nodiscard]] engine::Vec2 HeldTarget() const;
    // A pointer holds a piece.
    [[nodiscard]] bool PointerHeld() const;
    // A piece is flying (home, back to the board, a turn taken back): the board takes no input.
    [[nodiscard]] bool Animating() const;
    [[nodiscard]] bool CanPlaceActiveShapeOnGridAt(const ShapeObject& shapeObject,
                                                   const CellPos& cellPos) const;

    // --- input ----------------------------------------------------------------------------------
    bool OnPointerDown(const engine::PointerEvent& eventData) override;
    bool OnDrag(const engine::PointerEvent& eventData) override;
    void OnPointerUp(const engine::PointerEvent& eventData) override;
    void FixedUpdate() override;
    // Keyboard play (see KeyboardPlay), Ctrl+Z or Backspace for undo, and the colour-blind
    // switch; read each frame while the board is shown and no popup is open.
    void Update() override;
    void OnDestroy() override;
    [[nodiscard]] ShapeObject* ChosenPiece() const;
    // The board cell of the chosen piece's Anchor while it is carried over the board.
    [[nodiscard]] const std::optional<CellPos>& ChosenCell() const;

    // --- hints and undo -------------------------------------------------------------------------
    void DisplayHint(int shapeIndex);
    // The moves of this level (oldest first), as undo takes them back.
    [[nodiscard]] const std::vector<BoardMove>& Moves() const;
    // Takes back the last move with its animation (a drop flies home or to where the piece lay,
    // a piece sent home flies back to its cell, a turn turns back) and reports the placement.
    // Hints are not moves: a hinted piece stays. A history that no longer fits the board (a
    // damaged record) is dropped. Answers whether a move was taken back.
    bool Undo();
    // Whether a move can be taken back now: one was made, the pointer holds nothing, nothing is in
    // flight, and the board is open for play. A piece chosen with the keyboard goes home first.
    [[nodiscard]] bool CanUndo() const;

private:
    void RecordMove(const BoardMove& move);
    void RegisterHandlers();
    void OnActiveLevelCompleted(const std::string& eventId, const EventData& data);
    void RefreshMarks();

    bool initialized = false;
    bool handlerRegistered = false;
    Layout layout;
    BoardLook look;
    ShownLevel shown;
    BoardReports reports;
    std::unique_ptr<PieceFlights> flights;
    std::unique_ptr<BoardCells> cells;
    std::unique_ptr<BoardPieces> pieces;
    std::unique_ptr<PieceInHand> hand;
    std::unique_ptr<HoldingArea> holding;
    std::unique_ptr<HintLayer> hints;
    std::unique_ptr<PieceDrag> drag;
    std::unique_ptr<KeyboardPlay> keyboard;
    std::unique_ptr<MoveUndo> undo;
};
