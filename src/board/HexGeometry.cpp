/*
 * Turns cells of hexagon, square and triangle boards into tile centres, and does the parity
 * arithmetic that hexagons need. Row numbers grow downwards while y grows upwards, so rows enter
 * with a minus sign. Positions can then be centred by taking off the middle of the box around
 * them. isVert chooses what is shifted by half a tile: odd rows when true, odd columns when false.
 */
#include "board/HexGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace HexGeometry {

namespace {
// abs comes first because -3 % 2 is -1 in C++, which would make negative odd numbers look even.
constexpr bool IsOdd(int v) {
    return (std::abs(v) % 2) == 1;
}
}  // namespace

// The first box replaces the stored edges instead of widening them, so the values in an empty
// Bounds do not count.
void Bounds::Encapsulate(Vec2 centre, Vec2 size) {
    const float l = centre.x - size.x * 0.5f, r = centre.x + size.x * 0.5f;
    const float b = centre.y - size.y * 0.5f, t = centre.y + size.y * 0.5f;
    if (empty) {
        xMin = l;
        xMax = r;
        yMin = b;
        yMax = t;
        empty = false;
        return;
    }
    xMin = std::min(xMin, l);
    xMax = std::max(xMax, r);
    yMin = std::min(yMin, b);
    yMax = std::max(yMax, t);
}

Vec2 Bounds::Centre() const {
    if (empty) return {};
    return {xMin + Width() * 0.5f, yMax - Height() * 0.5f};
}

// The width is tried first, with columns three quarters of a tile apart (hence 4/3) and half a row
// extra for the shifted columns. If that is too tall, the height leads. For 7 by 7 cells in 700 by
// 700 and a limit of 200, w is 128.7 and h 111.5; 7.5 rows would need 836, so h becomes 93.3 and w
// 107.8 before the final clamp.
Vec2 HexagonTileSize(Vec2 container, int rows, int cols, float maxCellSize) {
    const float rowSpan = static_cast<float>(rows) + 0.5f;
    const float hFit = std::min(maxCellSize, container.y / rowSpan);
    float w = std::min(maxCellSize, container.x / (static_cast<float>(cols) + 0.25f) * 1.3333334f);
    float h = w * 0.8660254f;
    if (container.y < h * rowSpan) {
        h = hFit;
        w = hFit * 1.1547005f;
    }
    return {std::clamp(w, 0.0f, MAX_TILE_WIDTH), std::clamp(h, 0.0f, MAX_TILE_HEIGHT)};
}

Vec2 HexagonTileSize(Vec2 container, const LevelData& level, float maxCellSize) {
    return HexagonTileSize(container, level.YCells(), level.XCells(), maxCellSize);
}

// Expects indices from zero up. With isVert false and a 100 by 80 tile, cell (3, 2) gives (225,
// -160), then y drops to -200 because column 3 is odd.
Vec2 HexagonTilePosition(int x, int y, Vec2 tileSize, bool isVert) {
    const float w = tileSize.x, h = tileSize.y;
    if (isVert) {
        Vec2 p{static_cast<float>(x) * w, -static_cast<float>(y) * h * 0.75f};
        if (y % 2 == 1) p.x += w * 0.5f;
        return p;
    }
    Vec2 p{static_cast<float>(x) * w * 0.75f, -static_cast<float>(y) * h};
    if (x % 2 == 1) p.y -= h * 0.5f;
    return p;
}

Vec2 GridCentre(const std::vector<Vec2>& positions, Vec2 cellSize) {
    Bounds b;
    for (const Vec2& p : positions) b.Encapsulate(p, cellSize);
    return b.Centre();
}

// Returns the shift it took off, so a caller can move other things by the same amount.
Vec2 CentreGrid(std::vector<Vec2>& positions, Vec2 cellSize) {
    const Vec2 c = GridCentre(positions, cellSize);
    for (Vec2& p : positions) p = {p.x - c.x, p.y - c.y};
    return c;
}

Vec2 PositionHexagonTile(float xCellPos, float yCellPos, Vec2 tileSize, bool isVert) {
    const float w = tileSize.x, h = tileSize.y;
    if (isVert) return {w / 2 + w * xCellPos, -h / 2 - 0.75f * h * yCellPos};
    return {w / 2 + 0.75f * w * xCellPos, -h / 2 - h * yCellPos};
}

Vec2 ShapeTilePosition(const CellPos& cell, const LevelData::CellBounds& bounds, Vec2 tileSize, bool isVert) {
    float xCellPos = static_cast<float>(cell.x - bounds.xMin);
    float yCellPos = static_cast<float>(cell.y - bounds.yMin);
    // The board's own parity decides the half-cell offset, not the position within the piece.
    if (isVert) {
        if (IsOdd(cell.y)) xCellPos += 0.5f;
    } else if (IsOdd(cell.x)) {
        yCellPos += 0.5f;
    }
    return PositionHexagonTile(xCellPos, yCellPos, tileSize, isVert);
}

// Tile positions keep the order of cells and are measured from the middle of the piece's box. No
// cells give a zero size.
ShapeLayout ArrangeShapeTiles(const std::vector<CellPos>& cells, const LevelData::CellBounds& bounds,
                              Vec2 tileSize, bool isVert) {
    ShapeLayout layout;
    layout.tilePositions.reserve(cells.size());
    Bounds b;
    for (const CellPos& c : cells) {
        Vec2 p = ShapeTilePosition(c, bounds, tileSize, isVert);
        layout.tilePositions.push_back(p);
        b.Encapsulate(p, tileSize);
    }
    const Vec2 centre = b.Centre();
    for (Vec2& p : layout.tilePositions) p = {p.x - centre.x, p.y - centre.y};
    layout.containerSize = b.empty ? Vec2{} : Vec2{b.Width(), b.Height()};
    return layout;
}

// The same offset is a different step when anchor and target differ in parity, so cells an odd
// number of columns (or rows) away are corrected by one. With isVert false, anchor (2, 2), cell
// (3, 2) and target (3, 4), the plain sum is (4, 4) and the even anchor adds a row: (4, 5). One
// cell outside the grid rejects the whole piece.
std::optional<std::vector<CellPos>> MapShapeOntoGrid(const std::vector<CellPos>& cells,
                                                     const CellPos& anchorPos, const CellPos& target,
                                                     int width, int height, bool isVert) {
    std::vector<CellPos> out;
    out.reserve(cells.size());
    const bool flip = isVert ? IsOdd(anchorPos.y) != IsOdd(target.y) : IsOdd(anchorPos.x) != IsOdd(target.x);
    for (const CellPos& c : cells) {
        const int dx = c.x - anchorPos.x;
        const int dy = c.y - anchorPos.y;
        int column = target.x + dx;
        int row = target.y + dy;
        if (flip) {
            if (isVert) {
                if (IsOdd(dy)) column += IsOdd(anchorPos.y) ? -1 : 1;
            } else if (IsOdd(dx)) {
                row += IsOdd(anchorPos.x) ? -1 : 1;
            }
        }
        if (column < 0 || row < 0 || column >= width || row >= height) return std::nullopt;
        out.emplace_back(column, row);
    }
    return out;
}

// Parity is taken from the column, so this fits the layout with shifted columns. The results may
// lie outside the grid; Neighbours drops those.
std::array<CellPos, 6> AllNeighbours(const CellPos& cell) {
    const auto& offsets = (cell.x & 1) ? neighborhoodOdd : neighborhoodEven;
    std::array<CellPos, 6> out;
    for (std::size_t i = 0; i < 6; ++i) out[i] = {cell.x + offsets[i].x, cell.y + offsets[i].y};
    return out;
}

std::vector<CellPos> Neighbours(const CellPos& cell, int width, int height) {
    std::vector<CellPos> out;
    out.reserve(6);
    for (const CellPos& n : AllNeighbours(cell))
        if (n.x >= 0 && n.y >= 0 && n.x < width && n.y < height) out.push_back(n);
    return out;
}

Vec2 SquareTilePosition(int x, int y, Vec2 s) {
    return {static_cast<float>(x) * s.x, -static_cast<float>(y) * s.y};
}

Vec2 TriangleTilePosition(int x, int y, Vec2 s) {
    return {static_cast<float>(x) * s.x / 2, -static_cast<float>(y) * s.y};
}

// Measured from the middle of the shape's box, with (0, 0) at its top left: a 10 by 10 tile in a
// 30 by 20 shape starts at (-10, 5).
Vec2 SquareShapeTilePosition(int x, int y, Vec2 s, Vec2 shape) {
    return {-shape.x / 2 + s.x / 2 + s.x * static_cast<float>(x),
            shape.y / 2 - s.y / 2 - s.y * static_cast<float>(y)};
}

Vec2 TriangleShapeTilePosition(int x, int y, Vec2 s, Vec2 shape) {
    return {s.x / 2 - shape.x / 2 + (s.x / 2) * static_cast<float>(x),
            shape.y / 2 - s.y / 2 - s.y * static_cast<float>(y)};
}

}  // namespace HexGeometry
