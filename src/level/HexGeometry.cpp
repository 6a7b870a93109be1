/*
 * Converts between cells and positions in a container, sizes the tiles, and moves or turns pieces
 * on the hex grid. Offset cells shift by half a tile with the parity of their column, so moving or
 * turning a piece has to allow for that parity. Turning and pixel lookup do it by going through
 * axial coordinates, and MapShapeOntoGrid by correcting the row. The functions keep no state
 * between calls. Grid positions start out uncentred, and CentreGrid hands back the offset it
 * removes.
 */
#include "level/HexGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

namespace HexGeometry {

namespace {
constexpr bool Fits32(std::int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}
}  // namespace

std::optional<CellPos> FromAxial(const Axial& a) {
    // This coarse range keeps the sum below from overflowing 64 bits. Half of a 32-bit q is at
    // most about 2^30 in size, so an r outside the range could not give a 32-bit row anyway.
    if (!Fits32(a.q) || a.r < INT32_MIN - (std::int64_t{1} << 31) || a.r > INT32_MAX + (std::int64_t{1} << 31))
        return std::nullopt;
    // Undoes ToAxial: q = 3, r = 2 gives row 2 + 1 = 3, while q = -3, r = 2 gives row 2 - 2 = 0.
    const std::int64_t y = a.r + FloorHalf(a.q);
    if (!Fits32(y)) return std::nullopt;
    return CellPos(static_cast<std::int32_t>(a.q), static_cast<std::int32_t>(y));
}

void Bounds::Encapsulate(Vec2 centre, Vec2 size) {
    const float l = centre.x - size.x * 0.5f, r = centre.x + size.x * 0.5f;
    const float b = centre.y - size.y * 0.5f, t = centre.y + size.y * 0.5f;
    // The first rectangle replaces the zero bounds instead of joining them. Otherwise a tile
    // centred at x = 10 and 4 wide would span 0 to 12 instead of 8 to 12.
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

Vec2 HexagonTileSize(Vec2 container, int rows, int cols, float maxCellSize, Vec2 maxTile) {
    // The extra half row is the drop of the odd columns.
    const float rowSpan = static_cast<float>(rows) + 0.5f;
    const float hFit = std::min(maxCellSize, container.y / rowSpan);
    float w = std::min(maxCellSize, container.x / (static_cast<float>(cols) + 0.25f) / COLUMN_PITCH);
    float h = HexagonSize(w).y;
    // Width decides first, and height takes over when the rows would not fit. For 4 x 4 cells in
    // 400 x 270 with a maximum of 100, w is 100 and h 86.6; 4.5 rows need about 390, so h becomes
    // 60 and w 69.3.
    if (container.y < h * rowSpan) {
        h = hFit;
        w = hFit * TWO_OVER_SQRT3;
    }
    // Each side is clamped on its own, so a tile cut by the limits can lose the regular hexagon's
    // ratio. No limit may be negative, as std::clamp needs its low bound not above its high one.
    return {std::clamp(w, 0.0f, maxTile.x), std::clamp(h, 0.0f, maxTile.y)};
}

Vec2 HexagonTileSize(Vec2 container, const LevelData& level, float maxCellSize) {
    return HexagonTileSize(container, level.YCells(), level.XCells(), maxCellSize);
}

Vec2 HexagonTilePosition(int x, int y, Vec2 tileSize, bool isVert) {
    const float w = tileSize.x, h = tileSize.y;
    if (isVert) {
        Vec2 p{static_cast<float>(x) * w, -static_cast<float>(y) * h * 0.75f};
        if (IsOdd(y)) p.x += w * 0.5f;
        return p;
    }
    // With 80 x 70 tiles, cell (1,2) lies at x = 60 and y = -140 - 35 = -175.
    Vec2 p{static_cast<float>(x) * w * COLUMN_PITCH, -static_cast<float>(y) * h};
    if (IsOdd(x)) p.y -= h * 0.5f;
    return p;
}

std::optional<CellPos> PixelToCell(const Layout& layout, Vec2 point) {
    const float w = layout.tileSize.x, h = layout.tileSize.y;
    // Written as negated comparisons so that a NaN size is refused too.
    if (!(w > 0.0f) || !(h > 0.0f) || layout.isVert) return std::nullopt;
    // Fractional column and row (the row counted with the half-row drop of odd columns), then
    // fractional axial coordinates, rounded as cube coordinates.
    const double u = static_cast<double>(point.x) / (static_cast<double>(w) * COLUMN_PITCH);
    const double v = -static_cast<double>(point.y) / static_cast<double>(h);
    const double q = u;
    // Point (60,-175) on 80 x 70 tiles gives u = 1 and v = 2.5, so r = 2, and FromAxial answers
    // cell (1,2) again.
    const double r = v - u / 2.0;
    const double s = -q - r;
    // Checked before the casts below, because converting a double that is out of range to an
    // integer is undefined.
    if (!std::isfinite(q) || !std::isfinite(r) || std::abs(q) > 1e9 || std::abs(r) > 1e9) return std::nullopt;
    double rq = std::round(q), rr = std::round(r), rs = std::round(s);
    const double dq = std::abs(rq - q), dr = std::abs(rr - r), ds = std::abs(rs - s);
    // Cube coordinates must sum to zero, so the one with the largest rounding error is derived
    // from the other two. For q = 0.4, r = 0.4, s = -0.8 the rounded values 0, 0, -1 do not, and r
    // becomes 1. If s is worst, q and r stand.
    if (dq > dr && dq > ds)
        rq = -rr - rs;
    else if (dr > ds)
        rr = -rq - rs;
    return FromAxial({static_cast<std::int64_t>(rq), static_cast<std::int64_t>(rr)});
}

std::optional<CellPos> NearestCell(const Layout& layout, Vec2 point, int width, int height,
                                   const std::function<bool(const CellPos&)>& exists) {
    auto inGrid = [&](std::int64_t x, std::int64_t y) { return x >= 0 && y >= 0 && x < width && y < height; };
    auto distance2 = [&](const CellPos& c) {
        const Vec2 p = CellPosition(layout, c);
        const double dx = static_cast<double>(p.x) - point.x, dy = static_cast<double>(p.y) - point.y;
        return dx * dx + dy * dy;
    };
    std::optional<CellPos> best;
    double bestDistance = 0.0;
    auto consider = [&](const CellPos& c) {
        if (!exists(c)) return;
        const double d = distance2(c);
        // An exact tie goes to the cell earlier in reading order, whichever was offered first.
        const bool earlier = best && (c.y < best->y || (c.y == best->y && c.x < best->x));
        if (!best || d < bestDistance || (d == bestDistance && earlier)) {
            best = c;
            bestDistance = d;
        }
    };
    // Cells within a few columns and rows of the rounded cell; an existing cell found there is
    // nearer than any cell outside that window.
    constexpr int REACH = 3;
    // PixelToCell answers none for the row-offset variant, so that layout goes straight to the
    // full scan.
    if (const auto centre = PixelToCell(layout, point)) {
        for (std::int64_t y = std::int64_t{centre->y} - REACH; y <= std::int64_t{centre->y} + REACH; ++y)
            for (std::int64_t x = std::int64_t{centre->x} - REACH; x <= std::int64_t{centre->x} + REACH; ++x)
                if (inGrid(x, y)) consider({static_cast<int>(x), static_cast<int>(y)});
        if (best) {
            // Exact only when the winner is at least one cell inside the window.
            const Vec2 size = layout.tileSize;
            // With 80 x 70 tiles this is 60 * 2 = 120. A winner farther away than that could be
            // beaten by a cell outside the window, so the whole grid is scanned instead.
            const double margin = static_cast<double>(std::min(size.x * COLUMN_PITCH, size.y)) * (REACH - 1);
            if (bestDistance <= margin * margin) return best;
        }
    }
    best.reset();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) consider({x, y});
    return best;
}

// The middle of the covering rectangle, not the mean: tiles 80 wide at x = 0, 0 and 60 span -40 to
// 100, so the centre is 30, not 20. Without positions it is the origin.
Vec2 GridCentre(const std::vector<Vec2>& positions, Vec2 cellSize) {
    Bounds b;
    for (const Vec2& p : positions) b.Encapsulate(p, cellSize);
    return b.Centre();
}

Vec2 CentreGrid(std::vector<Vec2>& positions, Vec2 cellSize) {
    const Vec2 c = GridCentre(positions, cellSize);
    for (Vec2& p : positions) p = {p.x - c.x, p.y - c.y};
    // Callers need this to go back: PixelToCell and NearestCell expect uncentred points, so it has
    // to be added to a point of the centred grid first.
    return c;
}

Vec2 PositionHexagonTile(float xCellPos, float yCellPos, Vec2 tileSize, bool isVert) {
    const float w = tileSize.x, h = tileSize.y;
    if (isVert) return {w / 2 + w * xCellPos, -h / 2 - 0.75f * h * yCellPos};
    // Half a tile is added so that the corner of tile (0,0), not its centre, sits at the origin.
    return {w / 2 + 0.75f * w * xCellPos, -h / 2 - h * yCellPos};
}

Vec2 ShapeTilePosition(const CellPos& cell, const LevelData::CellBounds& bounds, Vec2 tileSize, bool isVert) {
    float xCellPos = static_cast<float>(cell.x - bounds.xMin);
    float yCellPos = static_cast<float>(cell.y - bounds.yMin);
    // The board's own parity decides the half-cell offset, not the position within the piece.
    if (isVert) {
        // The offset is a fraction of a cell, which is why the cell coordinates are floats. In the
        // column layout, cell (3,4) with bounds starting at (3,4) becomes (0, 0.5).
        if (IsOdd(cell.y)) xCellPos += 0.5f;
    } else if (IsOdd(cell.x)) {
        yCellPos += 0.5f;
    }
    return PositionHexagonTile(xCellPos, yCellPos, tileSize, isVert);
}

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
    // Centring cancels the bounds' minimum, which shifts all tiles alike. The positions stay in
    // the order of cells.
    for (Vec2& p : layout.tilePositions) p = {p.x - centre.x, p.y - centre.y};
    layout.containerSize = b.empty ? Vec2{} : Vec2{b.Width(), b.Height()};
    return layout;
}

std::optional<std::vector<CellPos>> MapShapeOntoGrid(const std::vector<CellPos>& cells,
                                                     const CellPos& anchorPos, const CellPos& target,
                                                     int width, int height, bool isVert) {
    std::vector<CellPos> out;
    out.reserve(cells.size());
    // A stored target can be any 32-bit value: reject it before any sum can overflow.
    if (target.x < 0 || target.y < 0 || target.x >= width || target.y >= height) return std::nullopt;
    // Moving a piece between columns of different parity changes which neighbours share a row.
    // With anchor (0,0) on target (1,2), piece cell (1,0) has dx = 1 and lands on (2,3) rather
    // than (2,2), so it stays down-right of the anchor.
    const bool flip = isVert ? IsOdd(anchorPos.y) != IsOdd(target.y) : IsOdd(anchorPos.x) != IsOdd(target.x);
    for (const CellPos& c : cells) {
        const std::int64_t dx = std::int64_t{c.x} - anchorPos.x;
        const std::int64_t dy = std::int64_t{c.y} - anchorPos.y;
        std::int64_t column = target.x + dx;
        std::int64_t row = target.y + dy;
        if (flip) {
            if (isVert) {
                if (IsOdd(dy)) column += IsOdd(anchorPos.y) ? -1 : 1;
            } else if (IsOdd(dx)) {
                row += IsOdd(anchorPos.x) ? -1 : 1;
            }
        }
        if (column < 0 || row < 0 || column >= width || row >= height) return std::nullopt;
        out.emplace_back(static_cast<std::int32_t>(column), static_cast<std::int32_t>(row));
    }
    return out;
}

int RotateAnchorIndex(const std::vector<CellPos>& cells) {
    if (cells.empty()) return -1;
    std::vector<int> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cells[a].x < cells[b].x; });
    // For (0,0), (1,0), (1,1), (2,0) the sorted columns are 0, 1, 1, 2, and entry 2 picks column
    // 1. Its rows are 0 and 1, and entry 1 picks (1,1), so the answer is 2, an index into cells.
    const int column = cells[order[order.size() / 2]].x;
    std::vector<int> inColumn;
    for (int i : order)
        if (cells[i].x == column) inColumn.push_back(i);
    std::stable_sort(inColumn.begin(), inColumn.end(), [&](int a, int b) { return cells[a].y < cells[b].y; });
    return inColumn[inColumn.size() / 2];
}

std::vector<CellPos> RotateCells(const std::vector<CellPos>& cells, int count) {
    if (count == 0 || cells.empty()) return cells;
    // One pivot, at row 0 of column e, serves all the steps, so six turns bring the cells back.
    // With anchor (3,0), e is 2: the cell shifts to (1,0), turns to (0,1) and ends at (2,1).
    // Results can be negative; MapShapeOntoGrid uses only offsets from its anchor.
    const int e = PivotColumn(cells[static_cast<std::size_t>(RotateAnchorIndex(cells))].x);
    std::vector<CellPos> out;
    out.reserve(cells.size());
    for (const CellPos& cell : cells) {
        CellPos p(cell.x - e, cell.y);
        for (int i = 0; i < count; ++i) p.Rotate();
        out.emplace_back(p.x + e, p.y);
    }
    return out;
}

std::array<CellPos, 6> AllNeighbours(const CellPos& cell) {
    // Both tables run in the same direction order, so entries i and (i + 3) % 6 point opposite
    // ways for either parity.
    const auto& offsets = IsOdd(cell.x) ? neighborhoodOdd : neighborhoodEven;
    std::array<CellPos, 6> out;
    for (std::size_t i = 0; i < 6; ++i) out[i] = {cell.x + offsets[i].x, cell.y + offsets[i].y};
    return out;
}

std::vector<CellPos> Neighbours(const CellPos& cell, int width, int height) {
    std::vector<CellPos> out;
    out.reserve(6);
    // Skipping cells loses the link between index and direction: (0,0) in a 3 x 3 grid keeps only
    // (1,0) and (0,1).
    for (const CellPos& n : AllNeighbours(cell))
        if (n.x >= 0 && n.y >= 0 && n.x < width && n.y < height) out.push_back(n);
    return out;
}

Vec2 SquareTilePosition(int x, int y, Vec2 s) {
    return {static_cast<float>(x) * s.x, -static_cast<float>(y) * s.y};
}

Vec2 TriangleTilePosition(int x, int y, Vec2 s) {
    // Columns step by half a width, so neighbouring triangles overlap in x.
    return {static_cast<float>(x) * s.x / 2, -static_cast<float>(y) * s.y};
}

Vec2 SquareShapeTilePosition(int x, int y, Vec2 s, Vec2 shape) {
    // Measured from the centre of the shape: 40 x 40 tiles in a 120 x 80 shape put tile (0,0) at
    // (-40,20), against the top left corner.
    return {-shape.x / 2 + s.x / 2 + s.x * static_cast<float>(x),
            shape.y / 2 - s.y / 2 - s.y * static_cast<float>(y)};
}

Vec2 TriangleShapeTilePosition(int x, int y, Vec2 s, Vec2 shape) {
    return {s.x / 2 - shape.x / 2 + (s.x / 2) * static_cast<float>(x),
            shape.y / 2 - s.y / 2 - s.y * static_cast<float>(y)};
}

}  // namespace HexGeometry
