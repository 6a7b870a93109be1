/*
 * Turns a comma-separated level text into a grid of cell types and a list of pieces, and edits
 * that text by column, row or cell. The board and piece accessors first call ParseLevelFile, which
 * reads temp, or data when temp is empty, and does nothing while isLevelFileParsed is set. The
 * column, row and cell edits let WorkingValues split the text into numbers, change those numbers,
 * and hand them to CommitWorking, which writes temp and parses again. Grid and pieces are
 * therefore derived data: a turn made on a Shape is not written to the text and is lost at the
 * next parse.
 */
#include "level/LevelData.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <numeric>
#include <unordered_map>

#include "level/HexGeometry.h"

namespace {

// Larger boards than this are refused so that a corrupt header cannot make us allocate
// millions of rows.
constexpr int MAX_BOARD_SIDE = 10000;

// Inverse of SplitValues. The reserve is only a guess of two characters and a comma per value;
// longer values just make the string grow.
std::string Join(const std::vector<int>& values) {
    std::string out;
    out.reserve(values.size() * 3);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(values[i]);
    }
    return out;
}

// Splits "a,b,c" into integers. Every value must be a plain signed decimal integer.
bool SplitValues(std::string_view text, std::vector<int>& out, std::string& error) {
    out.clear();
    if (text.empty()) {
        error = "level text is empty";
        return false;
    }
    std::size_t start = 0;
    int position = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        // A trailing comma leaves an empty last token, which is refused below, so "1,2," is an
        // error and not two values.
        std::string_view token =
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        int value = 0;
        auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
        // from_chars stops at the first character it cannot use, so the end check is what rejects
        // "12a". Leading spaces and a plus sign are refused as well.
        if (token.empty() || ec != std::errc() || end != token.data() + token.size()) {
            // Only the first 20 characters are quoted, which keeps the message short for a damaged
            // text without commas.
            std::string shown(token.substr(0, 20));
            error = "level text: value " + std::to_string(position) + " (\"" + shown + "\") is not " +
                    (ec == std::errc::result_out_of_range ? "a 32-bit integer" : "an integer");
            return false;
        }
        out.push_back(value);
        ++position;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return true;
}

// Checks the header against the number of values.
bool CheckHeader(const std::vector<int>& values, std::string& error) {
    if (values.size() < 2) {
        error = "level text: " + std::to_string(values.size()) +
                " value(s), the row and column counts are missing";
        return false;
    }
    const int rows = values[0];
    const int cols = values[1];
    if (rows < 0 || cols < 0) {
        error = "level text: negative board size " + std::to_string(rows) + " x " + std::to_string(cols);
        return false;
    }
    if (rows > MAX_BOARD_SIDE || cols > MAX_BOARD_SIDE) {
        error = "level text: board of " + std::to_string(rows) + " x " + std::to_string(cols) +
                " is larger than " + std::to_string(MAX_BOARD_SIDE) + " cells a side";
        return false;
    }
    // A board of 2 rows and 3 columns needs 8 values. Surplus values after the board are accepted,
    // and the cell code check below does not look at them.
    const std::int64_t needed = 2 + static_cast<std::int64_t>(rows) * cols;
    if (static_cast<std::int64_t>(values.size()) < needed) {
        error = "level text: " + std::to_string(values.size()) + " values, a board of " +
                std::to_string(rows) + " rows and " + std::to_string(cols) + " columns needs " +
                std::to_string(needed);
        return false;
    }
    // -1 is a free cell, 0 no cell, 1 a block and 2 on pieces: anything below -1 would be a piece
    // with a negative number that no save slot can hold.
    for (std::int64_t i = 2; i < needed; ++i)
        if (values[static_cast<std::size_t>(i)] < -1) {
            error = "level text: value " + std::to_string(i) + " (" +
                    std::to_string(values[static_cast<std::size_t>(i)]) + ") is not a cell code";
            return false;
        }
    return true;
}

// Position of a cell in the flat value list, after the two header values: x = 1, y = 2 with 3
// columns gives 2 + 6 + 1 = 9. No range check, and the edits rely on that: x = cols or y = rows
// yields the insertion point just past a row or past the board.
std::size_t CellIndex(int x, int y, int cols) {
    return 2 + static_cast<std::size_t>(y) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(x);
}

}  // namespace

// --- Shape ---------------------------------------------------------------------------------------

std::optional<CellPos> LevelData::Shape::RotateAnchor() const {
    // The negative test must come before the cast, which would otherwise turn -1 into a huge
    // index.
    if (rotateAnchorIndex < 0 || static_cast<std::size_t>(rotateAnchorIndex) >= cellPositions.size())
        return std::nullopt;
    return cellPositions[static_cast<std::size_t>(rotateAnchorIndex)];
}

void LevelData::Shape::FindRotateAnchor() {
    rotateAnchorIndex = HexGeometry::RotateAnchorIndex(cellPositions);
}

void LevelData::Shape::SetCells(std::vector<CellPos> cells) {
    cellPositions = std::move(cells);
    // With no cells the old bounds stay, since the INT_MAX and INT_MIN start values would overflow
    // in the subtraction.
    if (!cellPositions.empty()) {
        int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
        for (const CellPos& p : cellPositions) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        // Both edges are inclusive, hence the + 1: cells in columns 2 to 4 give width 3.
        bounds = {minX, minY, maxX - minX + 1, maxY - minY + 1};
    }
    FindRotateAnchor();
}

void LevelData::Shape::RotateCells(int count) {
    // A count of 0 returns before the bounds are touched, so they do not become relative to the
    // pivot.
    if (count == 0 || cellPositions.empty()) return;
    // A clone arrives here with index -1, so its anchor is looked up on the first turn.
    if (rotateAnchorIndex < 0) FindRotateAnchor();
    // The pivot has to be read before SetCells, which replaces the cells and picks a new anchor.
    const int e = HexGeometry::PivotColumn(cellPositions[static_cast<std::size_t>(rotateAnchorIndex)].x);
    SetCells(HexGeometry::RotateCells(cellPositions, count));
    // The bounds are kept relative to the pivot column, as the turn computes them.
    bounds.xMin -= e;
}

LevelData::Shape LevelData::Shape::Clone() const {
    Shape copy;
    copy.index = index;
    copy.bounds = bounds;
    // Taken from the origin cells, so turns made on this piece do not carry over. The copy's own
    // originCellPositions stay empty, which means that a clone of a clone has no cells.
    copy.cellPositions = originCellPositions;
    copy.rotateCount = 0;
    copy.rotateAnchorIndex = -1;
    return copy;
}

// --- LevelData -----------------------------------------------------------------------------------

LevelData::LevelData(std::string data_, std::string packId_, int levelIndex_)
    : id(packId_ + "_" + std::to_string(levelIndex_)),
      packId(std::move(packId_)),
      levelIndex(levelIndex_),
      data(std::move(data_)) {}

// While temp is not empty the next parse still reads temp, so the new text shows in the grid and
// pieces only after temp is emptied, for example by Reset.
void LevelData::Data(std::string text) {
    data = std::move(text);
    isLevelFileParsed = false;
}

void LevelData::Temp(std::string text) {
    temp = std::move(text);
    isLevelFileParsed = false;
}

// Runs the same two checks as ParseLevelFile, so both accept the same texts. Gaps in the piece
// numbers are not reported here; IsValid finds those.
std::optional<std::string> LevelData::CheckText(std::string_view text) {
    std::vector<int> values;
    std::string error;
    if (!SplitValues(text, values, error) || !CheckHeader(values, error)) return error;
    return std::nullopt;
}

bool LevelData::ParseLevelFile() const {
    if (isLevelFileParsed) return true;
    // The old results are dropped before the text is checked, so a failed parse leaves empty views
    // and not those of the previous text. The flag stays false then, and each later accessor call
    // tries again.
    yCells = 0;
    xCells = 0;
    gridCellTypes.clear();
    shapes.clear();
    parseError.clear();

    std::vector<int> values;
    if (!SplitValues(SourceText(), values, parseError) || !CheckHeader(values, parseError)) return false;

    // Example: "2,3,2,2,-1,0,3,1" has 2 rows of 3. Row 0 holds piece 0 at x = 0 and 1 and a free
    // cell; row 1 holds a missing cell, piece 1 at x = 1 and a block.
    const int rows = values[0];
    const int cols = values[1];
    struct Found {
        int code;
        int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
        std::vector<CellPos> cells;
    };
    std::vector<Found> found;  // first-seen order
    // Maps a cell code to its slot in found. Slots are indices and not pointers, because found may
    // move its elements as it grows.
    std::unordered_map<int, std::size_t> foundAt;
    std::vector<std::vector<CellType>> grid(static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y) {
        auto& row = grid[static_cast<std::size_t>(y)];
        row.reserve(static_cast<std::size_t>(cols));
        for (int x = 0; x < cols; ++x) {
            const int c = values[CellIndex(x, y, cols)];
            if (c == 1) {
                row.push_back(CellType::Block);
                continue;
            }
            if (c == 0) {
                row.push_back(CellType::Blank);
                continue;
            }
            // Piece cells and free cells look alike in the grid; which piece belongs on a cell is
            // recorded only in the shapes.
            row.push_back(CellType::Normal);
            if (c == -1) continue;
            // found.size() is the slot the new entry will get from the push_back on the next line,
            // so the two must stay together.
            auto [slot, isNew] = foundAt.try_emplace(c, found.size());
            if (isNew) found.push_back(Found{c, INT_MAX, INT_MAX, INT_MIN, INT_MIN, {}});
            Found* it = &found[slot->second];
            it->minX = std::min(it->minX, x);
            it->minY = std::min(it->minY, y);
            it->maxX = std::max(it->maxX, x);
            it->maxY = std::max(it->maxY, y);
            it->cells.emplace_back(x, y);
        }
    }

    std::vector<Shape> parsed;
    parsed.reserve(found.size());
    for (Found& f : found) {
        Shape shape;
        // Computed in 64 bits: a stray huge code must not overflow.
        shape.index = static_cast<int>(static_cast<std::int64_t>(f.code) - 2);
        shape.bounds = {f.minX, f.minY, f.maxX - f.minX + 1, f.maxY - f.minY + 1};
        // This copy must be made before the next line moves the cells away.
        shape.originCellPositions = f.cells;
        shape.cellPositions = std::move(f.cells);
        // Needs cellPositions to be filled in, as the anchor is chosen from them.
        shape.FindRotateAnchor();
        parsed.push_back(std::move(shape));
    }

    yCells = rows;
    xCells = cols;
    gridCellTypes = std::move(grid);
    shapes = std::move(parsed);
    isLevelFileParsed = true;
    return true;
}

int LevelData::YCells() const {
    ParseLevelFile();
    return yCells;
}

int LevelData::XCells() const {
    ParseLevelFile();
    return xCells;
}

const std::vector<std::vector<LevelData::CellType>>& LevelData::GridCellTypes() const {
    ParseLevelFile();
    return gridCellTypes;
}

// Hands out the live list, so callers can turn pieces in place. References to single pieces die at
// the next parse, which clears and rebuilds the list; fetch them again after an edit.
std::vector<LevelData::Shape>& LevelData::Shapes() {
    ParseLevelFile();
    return shapes;
}

const std::vector<LevelData::Shape>& LevelData::Shapes() const {
    ParseLevelFile();
    return shapes;
}

LevelData::CellType LevelData::CellTypeAt(int x, int y) const {
    ParseLevelFile();
    // After a failed parse both sizes are 0, so this test also keeps the empty grid from being
    // indexed.
    if (y < 0 || y >= yCells || x < 0 || x >= xCells) return CellType::Blank;
    return gridCellTypes[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
}

bool LevelData::IsValid() const {
    if (!ParseLevelFile()) return false;
    if (shapes.empty()) return true;
    int highest = INT_MIN;
    for (const Shape& s : shapes) highest = std::max(highest, s.index);
    // Each shape has a distinct index of at least 0, so the count equals highest + 1 only when no
    // number is skipped. Codes 2, 3 and 5 give indices 0, 1 and 3: 3 shapes against 4, not valid.
    return static_cast<std::int64_t>(shapes.size()) == static_cast<std::int64_t>(highest) + 1;
}

std::string LevelData::GetDataByGridCellType(bool useTemp) const {
    const std::string& text = (useTemp && !temp.empty()) ? temp : data;
    // Token by token, so that even a damaged text comes back with its pieces removed.
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    int position = 0;
    // The <= lets a text ending in a comma yield its last, empty token, so that the comma is kept
    // in the result.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        std::string_view token(text.data() + start,
                               (comma == std::string::npos ? text.size() : comma) - start);
        if (position) out += ',';
        int value = 0;
        auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
        // Positions 0 and 1 are the header, where a 2 or more is a size and not a piece.
        // "2,2,2,0,3,1" becomes "2,2,-1,0,-1,1"; tokens that are not numbers are copied unchanged.
        bool isPiece = position >= 2 && ec == std::errc() && end == token.data() + token.size() && value >= 2;
        out += isPiece ? std::string_view("-1") : token;
        ++position;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

std::optional<std::vector<int>> LevelData::WorkingValues(std::string& error) {
    // The first use copies data into temp, so edits leave the committed text alone. The parsed
    // state remains correct, as the text is the same, and IsDirty stays false until the two
    // differ.
    if (temp.empty()) temp = data;
    std::vector<int> values;
    if (!SplitValues(temp, values, error) || !CheckHeader(values, error)) return std::nullopt;
    return values;
}

bool LevelData::CommitWorking(const std::vector<int>& values) {
    // The flag must be cleared after temp changes, or ParseLevelFile would return at once with the
    // old grid and pieces.
    temp = Join(values);
    isLevelFileParsed = false;
    return ParseLevelFile();
}

// Not const, because WorkingValues may fill temp. A malformed text counts as not empty, with the
// reason left in parseError.
bool LevelData::IsEmpty() {
    std::string error;
    auto values = WorkingValues(error);
    if (!values) {
        parseError = error;
        return false;
    }
    for (std::size_t i = 2; i < values->size(); ++i)
        if ((*values)[i] >= 2) return false;
    return true;
}

bool LevelData::AddXCells() {
    auto values = WorkingValues(parseError);
    if (!values) return false;
    auto& v = *values;
    const int rows = v[0], cols = v[1];
    // One more column would exceed the limit in CheckHeader, so this stops before temp is changed.
    if (cols >= MAX_BOARD_SIDE) return false;
    // Goes from the last row up, so that each insertion leaves the positions of the rows still to
    // come unchanged. With 2 rows of 3 it inserts at 8, then at 5.
    for (int y = rows - 1; y >= 0; --y)
        v.insert(v.begin() + static_cast<std::ptrdiff_t>(CellIndex(cols, y, cols)), -1);
    v[1] = cols + 1;
    return CommitWorking(v);
}

bool LevelData::SubXCells() {
    auto values = WorkingValues(parseError);
    if (!values) return false;
    auto& v = *values;
    const int rows = v[0], cols = v[1];
    // The last column is never removed. This still counts as success if the text parses.
    if (cols <= 1) return ParseLevelFile();
    // Bottom row first again: 2 rows of 3 lose value 7, then value 4. A piece that loses its last
    // cell this way disappears and the others keep their numbers, so IsValid can turn false.
    for (int y = rows - 1; y >= 0; --y)
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(CellIndex(cols - 1, y, cols)));
    v[1] = cols - 1;
    return CommitWorking(v);
}

bool LevelData::AddYCells() {
    auto values = WorkingValues(parseError);
    if (!values) return false;
    auto& v = *values;
    const int rows = v[0], cols = v[1];
    if (rows >= MAX_BOARD_SIDE) return false;
    // Inserts right behind the last board cell and not at the end of the list, so surplus values
    // cannot slip into the new row.
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(CellIndex(0, rows, cols)),
             static_cast<std::size_t>(cols), -1);
    v[0] = rows + 1;
    return CommitWorking(v);
}

bool LevelData::SubYCells() {
    auto values = WorkingValues(parseError);
    if (!values) return false;
    auto& v = *values;
    const int rows = v[0], cols = v[1];
    if (rows <= 1) return ParseLevelFile();
    // With 3 rows of 4 the last row is values 10 to 13. Only these go; surplus values behind them
    // stay.
    auto from = v.begin() + static_cast<std::ptrdiff_t>(CellIndex(0, rows - 1, cols));
    v.erase(from, from + cols);
    v[0] = rows - 1;
    return CommitWorking(v);
}

bool LevelData::ChangeDataAt(int x, int y, int index) {
    auto values = WorkingValues(parseError);
    if (!values) return false;
    auto& v = *values;
    // The limits come from the working text's own header, v[1] columns and v[0] rows, and the test
    // must precede CellIndex, which checks nothing.
    if (x < 0 || y < 0 || x >= v[1] || y >= v[0]) {
        parseError = "cell " + CellPos(x, y).ToString() + " lies outside the board";
        return false;
    }
    // The index counts differently from the cell codes: 0 is no cell, 1 a block, 2 a free cell,
    // and from 3 on a piece. So 3 becomes code 2, which is piece 0, and 4 becomes code 3, piece 1.
    int code = index == 0 ? 0 : index == 1 ? 1 : index == 2 ? -1 : index - 1;
    v[CellIndex(x, y, v[1])] = code;
    return CommitWorking(v);
}

bool LevelData::ClearShape() {
    auto values = WorkingValues(parseError);
    if (!values) return false;
    auto& v = *values;
    // Blocks and missing cells become free as well, not just pieces; only the two header values
    // are spared. GetDataByGridCellType is the one that removes pieces and keeps the board's form.
    std::fill(v.begin() + 2, v.end(), -1);
    return CommitWorking(v);
}

void LevelData::Reset() {
    // With temp empty, the parse below reads the committed text again. Its result is not returned,
    // so a caller has to look at ParseError.
    temp.clear();
    isLevelFileParsed = false;
    ParseLevelFile();
}

// Takes the cell codes without a header. The size comes from the current board, which is why the
// current text must parse before temp is replaced.
bool LevelData::SetData(std::string_view cells) {
    if (!ParseLevelFile()) return false;
    temp = std::to_string(yCells) + "," + std::to_string(xCells) + "," + std::string(cells);
    isLevelFileParsed = false;
    return ParseLevelFile();
}
