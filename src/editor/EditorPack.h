#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "level/LevelData.h"
#include "tables/GameSpec.h"

// One pack as the level editor sees it: the committed level texts and obstacle texts (index
// aligned, an empty obstacle text meaning none was made yet) and, built from them by Parse, one
// level model per level and one per obstacle layout. Edits live in the models' Temp until
// ApplyChange commits them into the texts.
class EditorPack {
public:
    std::string packId;
    std::vector<std::string> datas;
    std::vector<std::string> obstacleDatas;

    explicit EditorPack(std::string packId);
    // From the game-table rows of one pack, in their order.
    EditorPack(std::string packId, const std::vector<GameTableData>& rows);

    // Rebuilds the level and obstacle models from the texts. A missing obstacle text becomes the
    // level's board with every piece removed. Models taken before are no longer members after.
    void Parse();

    // The levels, or their obstacle layouts in obstacle mode.
    [[nodiscard]] std::vector<std::unique_ptr<LevelData>>& Levels(bool obstacleMode);
    // The obstacle layouts, whatever the mode.
    [[nodiscard]] std::vector<std::unique_ptr<LevelData>>& Junk();
    [[nodiscard]] std::size_t Count() const { return datas.size(); }

    [[nodiscard]] LevelData* GetLevelData(int levelIndex);
    [[nodiscard]] LevelData* GetObstacleData(int levelIndex);
    // Fresh copies that carry the unsaved edits (Temp when set, else Data), for test play.
    [[nodiscard]] std::unique_ptr<LevelData> GetLevelDataNew(int levelIndex) const;
    [[nodiscard]] std::unique_ptr<LevelData> GetObstacleDataNew(int levelIndex) const;
    // Position of a model of this pack in the list it belongs to, or none.
    [[nodiscard]] std::optional<int> IndexOf(const LevelData* level) const;

    // Removes the level and its obstacle layout (texts and models).
    void RemoveAt(int index);
    // Whether the level's edited board no longer matches its obstacle layout's board.
    [[nodiscard]] bool IsDataDiffrentAt(int index);
    // The obstacle layout follows the level's edited board, without pieces.
    void OverrideObstacleDataAt(int index);

    enum class CommitResult { Committed, NothingToCommit, Invalid, Unfilled };
    // Commits the pending edits of the level with level's index (the pack's own models are
    // used). Unfilled: a coverable cell has no piece; nothing is committed.
    CommitResult ApplyChange(const LevelData& level);

    // The obstacle layout at index holds at least one piece.
    [[nodiscard]] bool HasObstaclePieces(int index);
    // The row text of a level: its text, plus the obstacle text when that holds pieces.
    [[nodiscard]] std::string MapData(int index);

private:
    void EnsureParsed();
    std::vector<std::unique_ptr<LevelData>> levels;
    std::vector<std::unique_ptr<LevelData>> obstacles;
    bool parsed = false;
};
