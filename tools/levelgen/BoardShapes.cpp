/*
 * Turns a text such as "hexagon 7x7" into a grid of cell types. MakeBoard parses the text and lets
 * Build carve the named family, then accepts the result only if it has coverable cells and they
 * hang together, trying again with fresh random draws otherwise. The random families draw from the
 * caller's generator, so the order and number of draws decide which board a given generator state
 * yields. Grids are indexed [y][x], and neighbours follow a hexagon layout in which the parity of
 * the column matters.
 */
#include "BoardShapes.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "generator/AutoGenerationWorker.h"

namespace {

constexpr int BLANK = 0;
constexpr int BLOCK = 1;
constexpr int CELL = 2;

// Odd columns sit half a cell lower; axial coordinates make hexagon distances simple.
int AxialR(int x, int y) {
    // Subtracting the parity bit first makes the division exact. For x = 3, y = 2 this gives 2 -
    // (3 - 1) / 2 = 1.
    return y - (x - (x & 1)) / 2;
}

// Counts steps between neighbouring cells. From (3,3) to (0,0), dq is 3 and dr is 2, so the
// distance is (3 + 2 + 5) / 2 = 5.
int HexDistance(int x1, int y1, int x2, int y2) {
    int dq = x1 - x2;
    int dr = AxialR(x1, y1) - AxialR(x2, y2);
    return (std::abs(dq) + std::abs(dr) + std::abs(dq + dr)) / 2;
}

// Writes the cell and its left-right counterpart. In the middle column of an odd width both are
// the same cell, which is simply written twice.
void Mirror(BoardTypes& board, int x, int y, int type) {
    int cols = static_cast<int>(board[0].size());
    board[static_cast<size_t>(y)][static_cast<size_t>(x)] = type;
    board[static_cast<size_t>(y)][static_cast<size_t>(cols - 1 - x)] = type;
}

BoardTypes Hexagon(int cols, int rows) {
    BoardTypes board(static_cast<size_t>(rows), std::vector<int>(static_cast<size_t>(cols), BLANK));
    int cx = cols / 2;
    int cy = rows / 2;
    // Half the shorter side, so the hexagon fits the grid. A 7x7 board has its centre at (3,3) and
    // radius 3, which leaves the corner (0,0), at distance 5, blank.
    int radius = std::min(cols / 2, rows / 2);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            if (HexDistance(x, y, cx, cy) <= radius)
                board[static_cast<size_t>(y)][static_cast<size_t>(x)] = CELL;
    return board;
}

// Mirrored single cells of `type` inside the board, away from the edge.
void Sprinkle(BoardTypes& board, int count, int type, GeneratorRandom& random) {
    int rows = static_cast<int>(board.size());
    int cols = static_cast<int>(board[0].size());
    if (rows < 3 || cols < 3) return;
    // `count` is a wish, not a promise: after 50 tries the board keeps what it has. One placement
    // is a mirrored pair, so a count of 2 can change four cells.
    for (int placed = 0, tries = 0; placed < count && tries < 50; ++tries) {
        int x = random.Next(1, (cols + 1) / 2);
        int y = random.Next(1, rows - 1);
        if (board[static_cast<size_t>(y)][static_cast<size_t>(x)] != CELL) continue;
        // Keep holes apart so the board stays in one piece.
        bool crowded = false;
        for (auto [nx, ny] : AutoGenerationWorker::HexagonNeighbourCandidates(x, y))
            if (nx >= 0 && ny >= 0 && nx < cols && ny < rows &&
                board[static_cast<size_t>(ny)][static_cast<size_t>(nx)] != CELL)
                crowded = true;
        if (crowded) continue;
        Mirror(board, x, y, type);
        ++placed;
    }
}

// Starts from a full rectangle that most families cut into. An unknown family gives an empty grid,
// which MakeBoard passes on as its sign for a spec it cannot read.
BoardTypes Build(const std::string& family, int cols, int rows, GeneratorRandom& random) {
    BoardTypes board(static_cast<size_t>(rows), std::vector<int>(static_cast<size_t>(cols), CELL));
    auto set = [&](int x, int y, int type) { board[static_cast<size_t>(y)][static_cast<size_t>(x)] = type; };
    if (family == "rect") return board;
    if (family == "corners") {
        // At most two cells, and no more than a third of either side: 7x7 allows 2, 5x5 allows 1.
        // A side under three cells gives 0 and the rectangle stays whole.
        int cut = std::min({2, cols / 3, rows / 3});
        if (cut < 1) return board;
        int top = random.Next(1, cut + 1);
        int bottom = random.Next(1, cut + 1);
        for (int i = 0; i < top; ++i) {
            Mirror(board, i, 0, BLANK);
            // At depth 2 the cut is a small triangle: (0,0), (0,1) and (1,0), with their mirror
            // images.
            if (i == 0 && top == 2) Mirror(board, 0, 1, BLANK);
        }
        for (int i = 0; i < bottom; ++i) {
            Mirror(board, i, rows - 1, BLANK);
            if (i == 0 && bottom == 2) Mirror(board, 0, rows - 2, BLANK);
        }
        return board;
    }
    if (family == "hexagon") return Hexagon(cols, rows);
    if (family == "ring") {
        board = Hexagon(cols, rows);
        int cx = cols / 2;
        int cy = rows / 2;
        int hole = std::min(cols, rows) >= 7 ? random.Next(0, 2) : 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x)
                if (HexDistance(x, y, cx, cy) <= hole) set(x, y, random.Next(0, 3) == 0 ? BLOCK : BLANK);
        return board;
    }
    if (family == "holes") {
        Sprinkle(board, random.Next(1, 3), BLANK, random);
        return board;
    }
    if (family == "blocks") {
        Sprinkle(board, random.Next(1, 3), BLOCK, random);
        return board;
    }
    if (family == "cross") {
        int cw = std::max(1, cols / 4);
        int ch = std::max(1, rows / 4);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x) {
                bool edgeX = x < cw || x >= cols - cw;
                bool edgeY = y < ch || y >= rows - ch;
                // On a 2x2 board every cell counts as a corner and the result is all blank;
                // MakeBoard then falls back to the rectangle.
                if (edgeX && edgeY) set(x, y, BLANK);
            }
        return board;
    }
    if (family == "diamond") {
        int mid = cols / 2;
        for (int x = 0; x < cols; ++x) {
            int away = std::abs(x - mid);
            // Columns lose one cell for each step from the middle but keep at least two. On 7x7
            // the outermost column is 3 away, so it is 4 high and fills rows 1 to 4.
            int height = std::max(2, rows - away);
            int top = (rows - height) / 2;
            for (int y = 0; y < rows; ++y)
                if (y < top || y >= top + height) set(x, y, BLANK);
        }
        return board;
    }
    if (family == "frame") {
        // The rim is two cells wide, so a side under 5 has no middle to take out.
        if (cols < 5 || rows < 5) return board;
        for (int y = 2; y < rows - 2; ++y)
            for (int x = 2; x < cols - 2; ++x) set(x, y, random.Next(0, 4) == 0 ? BLOCK : BLANK);
        return board;
    }
    return {};
}

}  // namespace

BoardTypes MakeBoard(const std::string& spec, GeneratorRandom& random) {
    std::istringstream in(spec);
    std::string family;
    std::string size;
    in >> family >> size;
    int cols = 0;
    int rows = 0;
    char by = 0;
    std::istringstream dims(size);
    if (!(dims >> cols >> by >> rows) || by != 'x' || cols < 1 || rows < 1 || cols > 32 || rows > 32)
        return {};
    for (int attempt = 0; attempt < 20; ++attempt) {
        BoardTypes board = Build(family, cols, rows, random);
        if (board.empty()) return {};
        // Both tests are needed, because IsConnected is also true for a board with no coverable
        // cell.
        if (CoverableCells(board) > 0 && IsConnected(board)) return board;
    }
    return Build("rect", cols, rows, random);
}

int CoverableCells(const BoardTypes& board) {
    int count = 0;
    for (const auto& row : board)
        count += static_cast<int>(
            std::count_if(row.begin(), row.end(), [](int t) { return t != BLANK && t != BLOCK; }));
    return count;
}

bool IsConnected(const BoardTypes& board) {
    int rows = static_cast<int>(board.size());
    int cols = rows ? static_cast<int>(board[0].size()) : 0;
    auto coverable = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < cols && y < rows &&
               board[static_cast<size_t>(y)][static_cast<size_t>(x)] >= 2;
    };
    std::vector<std::pair<int, int>> queue;
    std::vector<char> seen(static_cast<size_t>(rows * cols), 0);
    for (int y = 0; y < rows && queue.empty(); ++y)
        for (int x = 0; x < cols && queue.empty(); ++x)
            if (coverable(x, y)) {
                queue.push_back({x, y});
                seen[static_cast<size_t>(y * cols + x)] = 1;
            }
    // Flood fill from the first coverable cell. The queue is walked by index because push_back may
    // move its storage, and nothing is removed, so its final size is the number of cells reached.
    for (size_t i = 0; i < queue.size(); ++i)
        for (auto [nx, ny] :
             AutoGenerationWorker::HexagonNeighbourCandidates(queue[i].first, queue[i].second))
            if (coverable(nx, ny) && !seen[static_cast<size_t>(ny * cols + nx)]) {
                // Marked when queued, not when visited; otherwise a cell with two reached
                // neighbours would be queued twice and spoil the count.
                seen[static_cast<size_t>(ny * cols + nx)] = 1;
                queue.push_back({nx, ny});
            }
    return static_cast<int>(queue.size()) == CoverableCells(board);
}
