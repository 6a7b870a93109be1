#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "level/BoardRecord.h"
#include "level/CellPos.h"

class LevelData;

// The record of one level: where each piece sits (by piece number: the level's pieces, then the
// obstacle layout's), each piece's turn, the pieces shown as hints and the moves undo can take
// back. Only the lists are stored; the counters live for the run. A clone is a working copy that
// saves its origin.
class LevelSaveData {
public:
    std::vector<std::optional<CellPos>> placedCellPositions;
    std::vector<int> rotateCounts;
    std::vector<int> hintsPlaced;
    // Oldest first; stored as "undo_moves" only when there are any (older files have none).
    std::vector<BoardMove> undoMoves;
    bool isClone = false;
    std::shared_ptr<LevelSaveData> Origin;
    int moveCount = 0;
    int minMoveCount = 0;
    float timeToSolve = 0.0f;

    LevelSaveData() = default;
    // A fresh record: every piece unplaced and unturned (rotate levels: the start turns).
    LevelSaveData(LevelData& levelData, LevelData* obstacleData, bool isRotateLevel);
    // From a stored record object.
    explicit LevelSaveData(const nlohmann::ordered_json& saveData);

    // A working copy of the lists whose Save writes this record.
    [[nodiscard]] std::shared_ptr<LevelSaveData> Clone(const std::shared_ptr<LevelSaveData>& self) const;
    [[nodiscard]] nlohmann::ordered_json Save() const;
    // Reads a stored record; answers false when a member is missing or of the wrong type (what
    // could be read is kept). Hints are kept once each and only for pieces of the record; a turn
    // outside 0..5 reads as 0. The undo moves are optional: a list that names another piece or
    // a turn outside 0..5 is dropped whole, and only its last MAX_UNDO_STEPS moves are kept.
    bool LoadSave(const nlohmann::ordered_json& saveData);
    // Start turns of a rotate level: (level index x piece number) mod 6; obstacle pieces 0.
    void SetDefaultRotate(LevelData& levelData, LevelData* obstacleData);
    // Unplaced pieces.
    [[nodiscard]] int GetRemainedBlockCount() const;
    // What the record holds for the board.
    [[nodiscard]] BoardRecord Board() const { return {placedCellPositions, rotateCounts, hintsPlaced, undoMoves}; }

    // "x0,y0,x1,y1,..." with "-1,-1" for an unplaced piece.
    [[nodiscard]] static std::string PositionsText(const std::vector<std::optional<CellPos>>& positions);
    // The reverse; an empty text or one with an odd number of parts (or a part that is not an
    // integer) gives no placements.
    [[nodiscard]] static std::vector<std::optional<CellPos>> ParsePositions(const std::string& text);

private:
    // Reads a stored list of undo moves for a record of the given piece count; false when any
    // entry is damaged.
    static bool ReadMoves(const nlohmann::ordered_json& list, std::size_t pieces,
                          std::vector<BoardMove>& out);
};
