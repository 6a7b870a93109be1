#pragma once

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

// The holding area's layout rule as plain arithmetic, so generated levels can be checked
// before they ship: every piece (and obstacle piece) is hung by its rotate anchor on the first
// free marker cell, scanning from the bottom row up to row 1 and from column 0 to 17, and
// keeps a ring of unusable cells around it.
namespace GeneratorHoldingArea {

using Cell = std::pair<int, int>;  // (x, y)
using Cells = std::vector<Cell>;

constexpr int MARKER_BOARD_WIDTH = 20;
constexpr int MARKER_BOARD_HEIGHT = 13;
constexpr int MARKER_BOARD_HEIGHT_ROTATE = 12;
constexpr int LAST_ANCHOR_COLUMN = 17;

// The cell a piece is hung by: the middle cell (by x, stable) gives the column, then the
// middle cell of that column (by y, stable); the second of two middles for even counts.
inline size_t FindRotateAnchor(const Cells& cells) {
    std::vector<size_t> order(cells.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return cells[a].first < cells[b].first; });
    int column = cells[order[order.size() / 2]].first;
    std::vector<size_t> inColumn;
    for (size_t i : order)
        if (cells[i].first == column) inColumn.push_back(i);
    std::stable_sort(inColumn.begin(), inColumn.end(),
                     [&](size_t a, size_t b) { return cells[a].second < cells[b].second; });
    return inColumn[inColumn.size() / 2];
}

inline int FloorHalf(int v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

// One sixth-turn clockwise about cell (0, 0) of the column-offset layout.
inline Cell RotateCell(Cell c) {
    int h = FloorHalf(c.first);
    int t = c.second - h;
    int x = -t;
    int y = t + c.first + FloorHalf(x);
    return {x, y};
}

// Turns a piece `count` sixth-turns about the even column at or next to its anchor's column.
inline Cells Rotate(const Cells& cells, int count) {
    if (count == 0 || cells.empty()) return cells;
    int a = cells[FindRotateAnchor(cells)].first;
    int e = a - (a & 1) * (a >= 0 ? 1 : -1);
    Cells turned;
    for (Cell c : cells) {
        Cell r{c.first - e, c.second};
        for (int i = 0; i < count; ++i) r = RotateCell(r);
        turned.push_back({r.first + e, r.second});
    }
    return turned;
}

// The marker cells a piece covers with its cell `anchor` on marker cell `target`.
inline std::optional<Cells> MapPiece(const Cells& cells, Cell anchor, Cell target, int width, int height) {
    bool flip = (std::abs(anchor.first) % 2) != (std::abs(target.first) % 2);
    Cells mapped;
    for (Cell c : cells) {
        int dx = c.first - anchor.first;
        int dy = c.second - anchor.second;
        int column = target.first + dx;
        int row = target.second + dy;
        if (flip && std::abs(dx) % 2 == 1) row += (anchor.first & 1) ? -1 : 1;
        if (column < 0 || row < 0 || column >= width || row >= height) return std::nullopt;
        mapped.push_back({column, row});
    }
    return mapped;
}

// Lays the pieces out in order; for each, the marker cell under its anchor, or none when it
// found no room.
inline std::vector<std::optional<Cell>> Layout(const std::vector<Cells>& pieces, int height,
                                               int width = MARKER_BOARD_WIDTH) {
    static constexpr int EVEN[6][2] = {{0, -1}, {1, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}};
    static constexpr int ODD[6][2] = {{0, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    std::vector<char> placeable(static_cast<size_t>(width * height), 1);
    std::vector<char> covered(static_cast<size_t>(width * height), 0);
    auto at = [&](Cell c) { return static_cast<size_t>(c.second * width + c.first); };
    std::vector<std::optional<Cell>> result;
    for (const Cells& piece : pieces) {
        std::optional<Cell> home;
        if (!piece.empty()) {
            Cell anchor = piece[FindRotateAnchor(piece)];
            for (int y = height - 1; y >= 1 && !home; --y) {
                for (int x = 0; x <= LAST_ANCHOR_COLUMN && x < width && !home; ++x) {
                    auto mapped = MapPiece(piece, anchor, {x, y}, width, height);
                    if (!mapped) continue;
                    bool fits = std::all_of(mapped->begin(), mapped->end(),
                                            [&](Cell c) { return placeable[at(c)] && !covered[at(c)]; });
                    if (!fits) continue;
                    home = Cell{x, y};
                    for (Cell c : *mapped) {
                        covered[at(c)] = 1;
                        const auto& table = (c.first & 1) ? ODD : EVEN;
                        for (const auto& d : table) {
                            Cell n{c.first + d[0], c.second + d[1]};
                            if (n.first < 0 || n.second < 0 || n.first >= width || n.second >= height)
                                continue;
                            if (!covered[at(n)]) placeable[at(n)] = 0;
                        }
                    }
                }
            }
        }
        result.push_back(home);
    }
    return result;
}

// The pieces of a level as the board hands them to the holding area: level pieces from
// levelIndex % n on, then the obstacle pieces, then the first level pieces; in rotate packs each
// level piece k starts turned by levelIndex * k sixth-turns. Pieces are given by number.
inline std::vector<Cells> PiecesInHoldingOrder(const std::vector<Cells>& levelPieces,
                                               const std::vector<Cells>& obstaclePieces, int levelIndex,
                                               bool rotatePack) {
    std::vector<Cells> ordered;
    const int n = static_cast<int>(levelPieces.size());
    const int m = static_cast<int>(obstaclePieces.size());
    if (n == 0) return obstaclePieces;
    int start = levelIndex % n;
    auto piece = [&](int k) -> Cells {
        if (k >= n) return obstaclePieces[static_cast<size_t>(k - n)];
        const Cells& cells = levelPieces[static_cast<size_t>(k)];
        if (!rotatePack) return cells;
        int turns = static_cast<int>((static_cast<long long>(levelIndex) * k) % 6);
        return Rotate(cells, turns == 0 ? 6 : turns);
    };
    for (int k = start; k < n + m; ++k) ordered.push_back(piece(k));
    for (int k = 0; k < start; ++k) ordered.push_back(piece(k));
    return ordered;
}

// Whether every piece of a level finds its own place in the holding area.
inline bool AllPiecesFit(const std::vector<Cells>& levelPieces, const std::vector<Cells>& obstaclePieces,
                         int levelIndex, bool rotatePack) {
    auto layout = Layout(PiecesInHoldingOrder(levelPieces, obstaclePieces, levelIndex, rotatePack),
                         rotatePack ? MARKER_BOARD_HEIGHT_ROTATE : MARKER_BOARD_HEIGHT);
    return std::all_of(layout.begin(), layout.end(), [](const auto& home) { return home.has_value(); });
}

// Pieces of a grid of level-text codes by number, each in reading order.
inline std::vector<Cells> PiecesOfGrid(const std::vector<std::vector<int>>& grid) {
    std::vector<Cells> pieces;
    for (size_t y = 0; y < grid.size(); ++y)
        for (size_t x = 0; x < grid[y].size(); ++x) {
            int code = grid[y][x];
            if (code < 2) continue;
            if (pieces.size() < static_cast<size_t>(code - 1)) pieces.resize(static_cast<size_t>(code - 1));
            pieces[static_cast<size_t>(code - 2)].push_back({static_cast<int>(x), static_cast<int>(y)});
        }
    return pieces;
}

}  // namespace GeneratorHoldingArea
