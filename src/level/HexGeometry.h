#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "level/CellPos.h"
#include "level/LevelData.h"

// Board geometry as pure arithmetic: cell sizes, cell and tile positions, how a piece maps onto a
// grid and which cells neighbour each other. Positions are in a container's local space with x to
// the right and y upward; rows are drawn downward, so a larger row gives a smaller y.
// Flat-topped hexagons in the column-offset layout (odd columns half a row lower); the row-offset
// variant is selected with isVert.
namespace HexGeometry {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
    [[nodiscard]] bool operator==(const Vec2&) const = default;
};

// A flat-topped hexagon is sqrt(3)/2 as high as it is wide; columns step by three quarters of a width.
inline constexpr float SQRT3_OVER_2 = 0.8660254f;
inline constexpr float TWO_OVER_SQRT3 = 1.1547005f;
inline constexpr float COLUMN_PITCH = 0.75f;

// Whether a column (or, in the row-offset variant, a row) is odd; right for negative values too.
[[nodiscard]] constexpr bool IsOdd(std::int64_t v) {
    return (v & 1) != 0;
}
// Floor of v / 2, also for negative values.
[[nodiscard]] constexpr std::int64_t FloorHalf(std::int64_t v) {
    return v >> 1;
}

// Axial coordinates of a cell: q = column, r = row - floor(column / 2). A translation of the hex
// grid is a plain vector addition here, which the offset coordinates lack. 64-bit, so that any
// stored 32-bit coordinate converts without overflow.
struct Axial {
    std::int64_t q = 0;
    std::int64_t r = 0;
    [[nodiscard]] bool operator==(const Axial&) const = default;
};
[[nodiscard]] constexpr Axial ToAxial(const CellPos& c) {
    return {c.x, static_cast<std::int64_t>(c.y) - FloorHalf(c.x)};
}
// The offset cell of an axial pair; none when it does not fit 32-bit coordinates.
[[nodiscard]] std::optional<CellPos> FromAxial(const Axial& a);

// How a grid is drawn: the cell size and the offset variant (false: odd columns half a row lower).
struct Layout {
    Vec2 tileSize{};
    bool isVert = false;
};

// The piece tile template (a flat-topped hexagon).
inline constexpr Vec2 TEMPLATE_TILE_SIZE{256.0f, 222.0f};
// Pieces in the holding area are drawn at this scale, so their tiles fit the holding-area cells.
inline constexpr float MARKER_SHAPE_SCALE = 0.18f;
// One holding-area cell: the template scaled by 0.4 x 0.45.
inline constexpr Vec2 MARKER_TILE_SIZE{256.0f * 0.4f * 0.45f, 222.0f * 0.4f * 0.45f};
// Upper limits of a board cell (independent of each other).
inline constexpr float MAX_TILE_WIDTH = 96.77419f;
inline constexpr float MAX_TILE_HEIGHT = 86.02151f;

// Neighbour offsets, clockwise from the one above: up, up-right, down-right, down, down-left, up-left.
inline constexpr std::array<CellPos, 6> neighborhoodEven{
    {{0, -1}, {1, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}}};
inline constexpr std::array<CellPos, 6> neighborhoodOdd{{{0, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}};

// An axis-aligned rectangle that starts empty and grows to cover what it takes in.
struct Bounds {
    float xMin = 0.0f, yMin = 0.0f, xMax = 0.0f, yMax = 0.0f;
    bool empty = true;
    void Encapsulate(Vec2 centre, Vec2 size);
    [[nodiscard]] float Width() const { return xMax - xMin; }
    [[nodiscard]] float Height() const { return yMax - yMin; }
    // (xMin + width / 2, yMax - height / 2); the origin when empty.
    [[nodiscard]] Vec2 Centre() const;
};

// A flat-topped hexagon of the given width: as wide as that, sqrt(3)/2 of it high.
[[nodiscard]] constexpr Vec2 HexagonSize(float width) {
    return {width, width * SQRT3_OVER_2};
}

// Size of one board cell so that a board of rows x cols fits into container, no side beyond
// maxTile (the game board's limits unless given).
[[nodiscard]] Vec2 HexagonTileSize(Vec2 container, int rows, int cols, float maxCellSize,
                                   Vec2 maxTile = {MAX_TILE_WIDTH, MAX_TILE_HEIGHT});
[[nodiscard]] Vec2 HexagonTileSize(Vec2 container, const LevelData& level, float maxCellSize);

// Position of grid cell (x, y) before centring.
[[nodiscard]] Vec2 HexagonTilePosition(int x, int y, Vec2 tileSize, bool isVert = false);
[[nodiscard]] inline Vec2 CellPosition(const Layout& layout, const CellPos& c) {
    return HexagonTilePosition(c.x, c.y, layout.tileSize, layout.isVert);
}
// The cell whose drawn hexagon (at CellPosition, uncentred) contains point, by rounding in axial
// coordinates (column-offset layout); none for a degenerate layout or a point far off any grid.
[[nodiscard]] std::optional<CellPos> PixelToCell(const Layout& layout, Vec2 point);
// The existing cell of a width x height grid whose position is nearest to point (the first in
// reading order wins a tie); none when no cell exists. Looks around the rounded cell first and
// scans the grid only when nothing exists nearby.
[[nodiscard]] std::optional<CellPos> NearestCell(const Layout& layout, Vec2 point, int width, int height,
                                                 const std::function<bool(const CellPos&)>& exists);

// The centre of the cells' covering rectangle; subtract it from every position to centre a grid.
[[nodiscard]] Vec2 GridCentre(const std::vector<Vec2>& positions, Vec2 cellSize);
// Subtracts GridCentre from every position and returns the centre that was removed.
Vec2 CentreGrid(std::vector<Vec2>& positions, Vec2 cellSize);

// One tile inside a piece, from the cell and the piece's bounds, at tile size tileSize.
[[nodiscard]] Vec2 PositionHexagonTile(float xCellPos, float yCellPos, Vec2 tileSize, bool isVert = false);
[[nodiscard]] Vec2 ShapeTilePosition(const CellPos& cell, const LevelData::CellBounds& bounds, Vec2 tileSize,
                                     bool isVert = false);

// The tiles of a piece laid out and centred on the piece container's origin.
struct ShapeLayout {
    std::vector<Vec2> tilePositions;
    Vec2 containerSize;
};
[[nodiscard]] ShapeLayout ArrangeShapeTiles(const std::vector<CellPos>& cells,
                                            const LevelData::CellBounds& bounds,
                                            Vec2 tileSize = TEMPLATE_TILE_SIZE, bool isVert = false);

// The grid cells covered when the piece cell anchorPos is put on grid cell target, in the order of
// cells; none when any of them falls outside a grid of width x height.
[[nodiscard]] std::optional<std::vector<CellPos>> MapShapeOntoGrid(const std::vector<CellPos>& cells,
                                                                   const CellPos& anchorPos,
                                                                   const CellPos& target, int width,
                                                                   int height, bool isVert = false);

// The cell that anchors a piece in the holding area and that it turns about: the middle cell
// (by x, stable) gives the column, then the middle cell of that column (by y, stable); -1 when
// there are no cells.
[[nodiscard]] int RotateAnchorIndex(const std::vector<CellPos>& cells);
// The column a piece turns about: the anchor's column when it is even, else the next even column
// toward zero.
[[nodiscard]] constexpr int PivotColumn(int anchorX) {
    return anchorX - (anchorX & 1) * (anchorX >= 0 ? 1 : -1);
}
// The cells turned count sixth-turns clockwise about the even column at or next to the anchor's
// column toward zero (shifting by an even number of columns keeps every parity).
[[nodiscard]] std::vector<CellPos> RotateCells(const std::vector<CellPos>& cells, int count);

// The neighbours of a cell, clockwise from the one above, without those outside the grid.
[[nodiscard]] std::vector<CellPos> Neighbours(const CellPos& cell, int width, int height);
// All six, unbounded.
[[nodiscard]] std::array<CellPos, 6> AllNeighbours(const CellPos& cell);

// Square and triangle cells (not used by the hexagon board).
[[nodiscard]] Vec2 SquareTilePosition(int x, int y, Vec2 tileSize);
[[nodiscard]] Vec2 TriangleTilePosition(int x, int y, Vec2 tileSize);
[[nodiscard]] Vec2 SquareShapeTilePosition(int x, int y, Vec2 tileSize, Vec2 shapeSize);
[[nodiscard]] Vec2 TriangleShapeTilePosition(int x, int y, Vec2 tileSize, Vec2 shapeSize);

}  // namespace HexGeometry
