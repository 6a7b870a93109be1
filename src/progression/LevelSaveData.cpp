/*
 * Builds, copies, stores and reads back the record of one level. The position list comes first:
 * its length is the piece count that sizes the turns and bounds the hints and undo moves. A
 * working copy made by Clone has lists of its own, while Save follows the Origin links and writes
 * the lists of the record at the end. Reading is forgiving: LoadSave keeps what it can use and
 * reports damage through its answer.
 */
#include "progression/LevelSaveData.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "level/LevelData.h"

LevelSaveData::LevelSaveData(LevelData& levelData, LevelData* obstacleData, bool isRotateLevel) {
    // Pieces and obstacles share one numbering, so 8 shapes with an obstacle layout of 3 give 11
    // entries. Only the level's own 8 count towards minMoveCount.
    std::size_t pieces = levelData.Shapes().size();
    std::size_t total = pieces + (obstacleData ? obstacleData->Shapes().size() : 0);
    placedCellPositions.assign(total, std::nullopt);
    rotateCounts.assign(total, 0);
    minMoveCount = static_cast<int>(pieces);
    if (isRotateLevel) SetDefaultRotate(levelData, obstacleData);
}

// The answer of LoadSave is dropped here; a caller that must know about damage has to call
// LoadSave itself.
LevelSaveData::LevelSaveData(const nlohmann::ordered_json& saveData) {
    LoadSave(saveData);
}

// The counters are not copied and start at 0 in the copy. Holding self as Origin keeps the origin
// record alive as long as the copy.
std::shared_ptr<LevelSaveData> LevelSaveData::Clone(const std::shared_ptr<LevelSaveData>& self) const {
    auto copy = std::make_shared<LevelSaveData>();
    copy->placedCellPositions = placedCellPositions;
    copy->rotateCounts = rotateCounts;
    copy->hintsPlaced = hintsPlaced;
    copy->undoMoves = undoMoves;
    copy->isClone = true;
    copy->Origin = self;
    return copy;
}

nlohmann::ordered_json LevelSaveData::Save() const {
    // A copy of a copy is followed back to the first record, so changes made to a clone's lists do
    // not reach the stored text. A clone without an origin saves its own lists.
    const LevelSaveData* record = this;
    while (record->isClone && record->Origin) record = record->Origin.get();
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["placed_cell_positions"] = PositionsText(record->placedCellPositions);
    out["hints_placed"] = record->hintsPlaced;
    out["rotate_counts"] = record->rotateCounts;
    if (!record->undoMoves.empty()) {
        // Each move as [piece, from x, from y, to x, to y, turns from, turns to]; -1,-1 is home.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const BoardMove& m : record->undoMoves)
            list.push_back({m.piece, m.from ? m.from->x : -1, m.from ? m.from->y : -1, m.to ? m.to->x : -1,
                            m.to ? m.to->y : -1, m.turnsFrom, m.turnsTo});
        out["undo_moves"] = std::move(list);
    }
    return out;
}

bool LevelSaveData::LoadSave(const nlohmann::ordered_json& saveData) {
    // All four lists are emptied first, so input that is not an object leaves an empty record
    // rather than a mix with older data.
    placedCellPositions.clear();
    hintsPlaced.clear();
    rotateCounts.clear();
    undoMoves.clear();
    if (!saveData.is_object()) return false;
    bool intact = true;
    if (auto it = saveData.find("placed_cell_positions"); it != saveData.end() && it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        placedCellPositions = ParsePositions(text);
        // An empty text is a record without pieces, not damage; a text that yields no placements
        // although it has content is.
        if (placedCellPositions.empty() && !text.empty()) intact = false;
    } else {
        intact = false;
    }
    const std::size_t pieces = placedCellPositions.size();
    // A hint names a piece of this record, once; anything else is dropped (a long list of
    // repeats would otherwise build the same hint over and over at every start).
    if (auto it = saveData.find("hints_placed"); it != saveData.end() && it->is_array()) {
        std::vector<bool> seen(pieces, false);
        for (const auto& v : *it) {
            // A hint of the wrong type marks the record as damaged, but the rest of the list is
            // still read. Numbers out of range and repeats are dropped without that mark.
            if (!v.is_number_integer() && !v.is_number_unsigned()) {
                intact = false;
                continue;
            }
            auto index = v.get<std::int64_t>();
            if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX))
                continue;
            if (index < 0 || static_cast<std::uint64_t>(index) >= pieces) continue;
            if (seen[static_cast<std::size_t>(index)]) continue;
            seen[static_cast<std::size_t>(index)] = true;
            hintsPlaced.push_back(static_cast<int>(index));
        }
    } else {
        intact = false;
    }
    // Sized by the pieces, not by the stored list: with 3 pieces, a stored [2, 9] gives 2, 0, 0,
    // and surplus entries are ignored.
    rotateCounts.assign(pieces, 0);
    if (auto it = saveData.find("rotate_counts"); it != saveData.end() && it->is_array()) {
        std::size_t i = 0;
        for (const auto& v : *it) {
            if (i >= rotateCounts.size()) break;
            // A turn is one of six steps; any other value counts as unturned.
            if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() >= 0 &&
                v.get<std::int64_t>() < 6)
                rotateCounts[i] = v.get<int>();
            else if (v.is_number_unsigned() && v.get<std::uint64_t>() < 6)
                rotateCounts[i] = static_cast<int>(v.get<std::uint64_t>());
            // Advances for a rejected value too, so the later turns stay with their own pieces.
            ++i;
        }
    } else {
        intact = false;
    }
    if (auto it = saveData.find("undo_moves"); it != saveData.end()) {
        // ReadMoves may have added moves before it met a bad one, hence the clear. A record
        // without this member still counts as intact.
        if (!it->is_array() || !ReadMoves(*it, pieces, undoMoves)) {
            undoMoves.clear();
            intact = false;
        }
    }
    return intact;
}

bool LevelSaveData::ReadMoves(const nlohmann::ordered_json& list, std::size_t pieces,
                              std::vector<BoardMove>& out) {
    // Only the newest moves are read: a huge list costs no more than a full one.
    const std::size_t skip =
        list.size() > BoardRecord::MAX_UNDO_STEPS ? list.size() - BoardRecord::MAX_UNDO_STEPS : 0;
    // Counts all entries, skipped ones included. A list three longer than the limit loses its
    // first three, the oldest, and those are not checked.
    std::size_t i = 0;
    for (const auto& entry : list) {
        if (i++ < skip) continue;
        if (!entry.is_array() || entry.size() != 7) return false;
        int v[7];
        for (std::size_t k = 0; k < 7; ++k) {
            const auto& e = entry[k];
            if (!e.is_number_integer()) return false;
            const auto value = e.get<std::int64_t>();
            // Board cells stay small; anything larger is damage.
            if (value < -1 || value > 100000) return false;
            v[k] = static_cast<int>(value);
        }
        // The piece number is later an index into the record's lists, so it must lie below the
        // piece count.
        if (v[0] < 0 || static_cast<std::size_t>(v[0]) >= pieces) return false;
        if (v[5] < 0 || v[5] > 5 || v[6] < 0 || v[6] > 5) return false;
        // One negative coordinate is enough to mean home: (-1, 4) gives no cell, just as (-1, -1)
        // does.
        auto cell = [](int x, int y) -> std::optional<CellPos> {
            if (x < 0 || y < 0) return std::nullopt;
            return CellPos(x, y);
        };
        out.push_back({v[0], cell(v[1], v[2]), cell(v[3], v[4]), v[5], v[6]});
    }
    return true;
}

// Level index 7 and piece 5 give 35 mod 6 = 5 turns; level index 0 leaves every piece unturned.
void LevelSaveData::SetDefaultRotate(LevelData& levelData, LevelData* /*obstacleData*/) {
    for (int& r : rotateCounts) r = 0;
    for (const auto& shape : levelData.Shapes()) {
        // A shape number outside the list is passed over, as writing its turn would go past the
        // end.
        if (shape.index < 0 || static_cast<std::size_t>(shape.index) >= rotateCounts.size()) continue;
        rotateCounts[static_cast<std::size_t>(shape.index)] = (levelData.LevelIndex() * shape.index) % 6;
    }
}

// The list covers the obstacle layout's pieces as well, so those count while they have no
// position.
int LevelSaveData::GetRemainedBlockCount() const {
    int count = 0;
    for (const auto& p : placedCellPositions)
        if (!p) ++count;
    return count;
}

std::string LevelSaveData::PositionsText(const std::vector<std::optional<CellPos>>& positions) {
    std::string text;
    for (const auto& p : positions) {
        if (!text.empty()) text += ',';
        text += p ? std::to_string(p->x) + "," + std::to_string(p->y) : std::string("-1,-1");
    }
    return text;
}

std::vector<std::optional<CellPos>> LevelSaveData::ParsePositions(const std::string& text) {
    std::vector<int> values;
    std::size_t start = 0;
    // The comparison includes the end of the text so that a trailing comma is seen as one more,
    // empty part, which makes "1,2," fail as a whole.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        int v = 0;
        const char* first = text.data() + start;
        const char* last = text.data() + end;
        auto [ptr, ec] = std::from_chars(first, last, v);
        // The whole part must be a number: "3x" or " 3" voids all placements, since a skipped part
        // would shift every later pair.
        if (ec != std::errc() || ptr != last) return {};
        values.push_back(v);
        start = end + 1;
    }
    if (values.empty() || values.size() % 2 != 0) return {};
    std::vector<std::optional<CellPos>> positions;
    for (std::size_t i = 0; i < values.size(); i += 2) {
        // "3,4,-1,-1" gives one piece at (3, 4) and one unplaced. A single -1 in a pair also means
        // unplaced.
        if (values[i] == -1 || values[i + 1] == -1)
            positions.emplace_back(std::nullopt);
        else
            positions.emplace_back(CellPos(values[i], values[i + 1]));
    }
    return positions;
}
