/*
 * Keeps a pack's committed texts and the level models built from them in step. The non-const
 * accessors parse on demand, edits gather in the models' Temp, and ApplyChange checks them before
 * writing them back to the texts. MapData then joins the committed texts into one row, the reverse
 * of the split made when a pack is built from rows. Levels and obstacle layouts share one index
 * throughout.
 */
#include "editor/EditorPack.h"

#include <algorithm>

#include "server/PackData.h"

EditorPack::EditorPack(std::string packId_) : packId(std::move(packId_)) {}

EditorPack::EditorPack(std::string packId_, const std::vector<GameTableData>& rows) : packId(std::move(packId_)) {
    for (const auto& row : rows) {
        auto [level, obstacle] = LevelDataList::SplitMapData(row.map_data);
        datas.push_back(std::move(level));
        obstacleDatas.push_back(std::move(obstacle));
    }
    Parse();
}

void EditorPack::Parse() {
    // Both lists must have the same length before the loop indexes them together; added entries
    // are empty and get filled below.
    obstacleDatas.resize(datas.size());
    // The old models are destroyed here, and edits held only in their Temp go with them.
    levels.clear();
    obstacles.clear();
    for (std::size_t i = 0; i < datas.size(); ++i) {
        const int index = static_cast<int>(i);
        levels.push_back(std::make_unique<LevelData>(datas[i], packId, index));
        if (obstacleDatas[i].empty()) obstacleDatas[i] = levels.back()->GetDataByGridCellType(false);
        obstacles.push_back(std::make_unique<LevelData>(obstacleDatas[i], packId, index));
    }
    parsed = true;
}

void EditorPack::EnsureParsed() {
    // Only counts are compared, so replacing a text in datas without changing their number needs
    // an explicit Parse.
    if (!parsed || levels.size() != datas.size() || obstacles.size() != datas.size()) Parse();
}

std::vector<std::unique_ptr<LevelData>>& EditorPack::Levels(bool obstacleMode) {
    EnsureParsed();
    return obstacleMode ? obstacles : levels;
}

std::vector<std::unique_ptr<LevelData>>& EditorPack::Junk() {
    EnsureParsed();
    return obstacles;
}

LevelData* EditorPack::GetLevelData(int levelIndex) {
    for (auto& l : Levels(false))
        if (l->LevelIndex() == levelIndex) return l.get();
    return nullptr;
}

LevelData* EditorPack::GetObstacleData(int levelIndex) {
    for (auto& l : Junk())
        if (l->LevelIndex() == levelIndex) return l.get();
    return nullptr;
}

namespace {
// Builds an independent model, so playing it leaves the editor's own model untouched.
std::unique_ptr<LevelData> CopyWithEdits(const LevelData* from, const std::string& packId, int index) {
    if (!from) return nullptr;
    const std::string& text = from->Temp().empty() ? from->Data() : from->Temp();
    return std::make_unique<LevelData>(text, packId, index);
}
}  // namespace

// Being const, this cannot parse on demand: before the first Parse there are no models and the
// answer is null.
std::unique_ptr<LevelData> EditorPack::GetLevelDataNew(int levelIndex) const {
    for (const auto& l : levels)
        if (l->LevelIndex() == levelIndex) return CopyWithEdits(l.get(), packId, levelIndex);
    return nullptr;
}

std::unique_ptr<LevelData> EditorPack::GetObstacleDataNew(int levelIndex) const {
    for (const auto& l : obstacles)
        if (l->LevelIndex() == levelIndex) return CopyWithEdits(l.get(), packId, levelIndex);
    return nullptr;
}

// Compares addresses, not contents, so a copy from GetLevelDataNew is not found.
std::optional<int> EditorPack::IndexOf(const LevelData* level) const {
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (levels[i].get() == level || obstacles[i].get() == level) return static_cast<int>(i);
    return std::nullopt;
}

void EditorPack::RemoveAt(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= datas.size()) return;
    const auto at = static_cast<std::ptrdiff_t>(index);
    datas.erase(datas.begin() + at);
    obstacleDatas.erase(obstacleDatas.begin() + at);
    // Rebuilding renumbers the models: after removing index 1 of four levels, the former 2 and 3
    // become 1 and 2.
    Parse();
}

bool EditorPack::IsDataDiffrentAt(int index) {
    LevelData* level = GetLevelData(index);
    LevelData* obstacle = GetObstacleData(index);
    if (!level || !obstacle) return false;
    // Filling an empty Temp gives both sides a working text to compare, and it stays set after the
    // call.
    if (level->Temp().empty()) level->Temp(level->Data());
    if (obstacle->Temp().empty()) obstacle->Temp(obstacle->Data());
    // Compared as numbers: a board of 10 or more rows has more than one character in its count.
    LevelData a(level->Temp(), packId, index);
    LevelData b(obstacle->Temp(), packId, index);
    return a.YCells() != b.YCells() || a.XCells() != b.XCells();
}

void EditorPack::OverrideObstacleDataAt(int index) {
    LevelData* level = GetLevelData(index);
    if (!level || static_cast<std::size_t>(index) >= obstacles.size()) return;
    // Only the model is replaced; the committed obstacle text stays as it was until ApplyChange.
    obstacles[static_cast<std::size_t>(index)] =
        std::make_unique<LevelData>(level->GetDataByGridCellType(true), packId, index);
}

// Only the index of the argument is used. Every check comes before the first write, so any result
// but Committed leaves the texts and models as they were.
EditorPack::CommitResult EditorPack::ApplyChange(const LevelData& edited) {
    const int i = edited.LevelIndex();
    LevelData* level = GetLevelData(i);
    LevelData* obstacle = GetObstacleData(i);
    if (!level || !obstacle) return CommitResult::NothingToCommit;
    if (level->Temp().empty() && obstacle->Temp().empty()) return CommitResult::NothingToCommit;
    if (!level->IsValid() || !obstacle->IsValid()) return CommitResult::Invalid;
    // An edit on one side is enough to commit; the side without one contributes its committed
    // text.
    const std::string levelText = level->Temp().empty() ? level->Data() : level->Temp();
    const std::string obstacleText = obstacle->Temp().empty() ? obstacle->Data() : obstacle->Temp();
    // A coverable cell without a piece: the level cannot be played.
    LevelData check(levelText, packId, i);
    for (int y = 0; y < check.YCells(); ++y)
        for (int x = 0; x < check.XCells(); ++x) {
            // Other cell types need no piece, so they cannot make a level Unfilled.
            if (check.CellTypeAt(x, y) != LevelData::CellType::Normal) continue;
            bool covered = false;
            // One piece holding the position is enough; overlapping pieces are not looked for
            // here.
            for (const auto& s : check.Shapes())
                covered = covered || std::find(s.originCellPositions.begin(), s.originCellPositions.end(),
                                               CellPos(x, y)) != s.originCellPositions.end();
            if (!covered) return CommitResult::Unfilled;
        }
    // After a commit, Temp on both models equals the text just stored.
    level->Temp(levelText);
    obstacle->Temp(obstacleText);
    obstacleDatas[static_cast<std::size_t>(i)] = obstacleText;
    datas[static_cast<std::size_t>(i)] = levelText;
    return CommitResult::Committed;
}

// Asks the current obstacle model, whereas MapData reads the committed text.
bool EditorPack::HasObstaclePieces(int index) {
    LevelData* obstacle = GetObstacleData(index);
    return obstacle && !obstacle->Shapes().empty();
}

std::string EditorPack::MapData(int index) {
    // A negative index becomes a huge unsigned value, so the range check below catches it as well.
    const auto i = static_cast<std::size_t>(index);
    if (i >= datas.size()) return {};
    // Before the first Parse the obstacle list may be shorter than the level list.
    if (i >= obstacleDatas.size()) return datas[i];
    // The committed obstacle text decides, as the file holds committed texts only.
    LevelData committed(obstacleDatas[i], packId, index);
    if (!committed.Shapes().empty()) return datas[i] + "," + obstacleDatas[i];
    return datas[i];
}
