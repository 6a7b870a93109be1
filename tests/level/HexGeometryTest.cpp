#include <gtest/gtest.h>

#include <cmath>

#include "level/HexGeometry.h"

namespace {

using namespace HexGeometry;

void ExpectNear(Vec2 a, Vec2 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

TEST(HexGeometryTest, BoardCellSize) {
    // Too tall at the width's size: the height decides, then both are clamped.
    ExpectNear(HexagonTileSize({1000, 800}, 6, 8, 200), {MAX_TILE_WIDTH, MAX_TILE_HEIGHT});
    // Unclamped: the same fit with a small cell limit far away from the clamps.
    ExpectNear(HexagonTileSize({1000, 800}, 6, 8, 1000), {96.77419f, 86.02151f});
    // Width-limited in a tall, narrow container: w from the column count, h = w * sqrt(3)/2.
    const Vec2 narrow = HexagonTileSize({300, 2000}, 6, 8, 200);
    const float w = 300.0f / 8.25f * 1.3333334f;
    ExpectNear(narrow, {w, w * 0.8660254f});
    // Height-limited below the clamps.
    const Vec2 flat = HexagonTileSize({2000, 390}, 6, 8, 200);
    ExpectNear(flat, {60.0f * 1.1547005f, 60.0f});
    // The editor limit wins over the fit.
    const Vec2 capped = HexagonTileSize({2000, 2000}, 2, 2, 40);
    ExpectNear(capped, {40.0f, 40.0f * 0.8660254f});
    // Other side limits than the game board's clamp each side on its own.
    ExpectNear(HexagonTileSize({900, 600}, 3, 4, 200, {142, 122}), {142, 122});
    ExpectNear(HexagonTileSize({900, 600}, 3, 4, 200, {300, 300}), {600 / 3.5f * 1.1547005f, 600 / 3.5f});
    // A lone hexagon: its height is sqrt(3)/2 of its width, so its corners lie on a circle.
    ExpectNear(HexagonSize(100), {100, 86.60254f});
    const Vec2 hex = HexagonSize(2.0f);
    EXPECT_NEAR(std::hypot(hex.x / 4, hex.y / 2), hex.x / 2, 1e-5f);

    LevelData level(
        "6,8,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,"
        "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1",
        "1", 0);
    ExpectNear(HexagonTileSize({300, 2000}, level, 200), narrow);
}

TEST(HexGeometryTest, GridCellPositions) {
    const Vec2 cell{100, 86};
    ExpectNear(HexagonTilePosition(0, 0, cell), {0, 0});
    ExpectNear(HexagonTilePosition(1, 0, cell), {75, -43});
    ExpectNear(HexagonTilePosition(2, 0, cell), {150, 0});
    ExpectNear(HexagonTilePosition(3, 2, cell), {225, -215});
    // Row-offset variant.
    ExpectNear(HexagonTilePosition(1, 0, cell, true), {100, 0});
    ExpectNear(HexagonTilePosition(0, 1, cell, true), {50, -64.5f});
    ExpectNear(MARKER_TILE_SIZE, {46.08f, 39.96f});
    ExpectNear({TEMPLATE_TILE_SIZE.x * MARKER_SHAPE_SCALE, TEMPLATE_TILE_SIZE.y * MARKER_SHAPE_SCALE},
               MARKER_TILE_SIZE);
}

TEST(HexGeometryTest, CentringAGrid) {
    std::vector<Vec2> one{HexagonTilePosition(0, 0, {50, 40})};
    CentreGrid(one, {50, 40});
    ExpectNear(one[0], {0, 0});

    // Two columns: (0,0) and (1,0) half a row lower; the pair is centred on the origin.
    const Vec2 cell{100, 86};
    std::vector<Vec2> two{HexagonTilePosition(0, 0, cell), HexagonTilePosition(1, 0, cell)};
    const Vec2 c = CentreGrid(two, cell);
    ExpectNear(c, {37.5f, -21.5f});
    ExpectNear(two[0], {-37.5f, 21.5f});
    ExpectNear(two[1], {37.5f, -21.5f});
    ExpectNear(GridCentre({}, cell), {0, 0});
}

TEST(HexGeometryTest, TilesInsideAPiece) {
    const Vec2 t = TEMPLATE_TILE_SIZE;
    // Odd then even column: the second tile sits half a row higher, both centred.
    const std::vector<CellPos> cells{{1, 0}, {2, 0}};
    const ShapeLayout layout = ArrangeShapeTiles(cells, {1, 0, 2, 1}, t);
    ASSERT_EQ(layout.tilePositions.size(), 2u);
    EXPECT_NEAR(layout.tilePositions[1].y - layout.tilePositions[0].y, t.y * 0.5f, 1e-3f);
    EXPECT_NEAR(layout.tilePositions[1].x - layout.tilePositions[0].x, t.x * 0.75f, 1e-3f);
    EXPECT_NEAR(layout.tilePositions[0].x + layout.tilePositions[1].x, 0.0f, 1e-3f);
    EXPECT_NEAR(layout.tilePositions[0].y + layout.tilePositions[1].y, 0.0f, 1e-3f);
    ExpectNear(layout.containerSize, {t.x * 1.75f, t.y * 1.5f});

    // The same shape shifted by two columns (same parities) lays out identically, whatever bounds.
    const ShapeLayout shifted = ArrangeShapeTiles({{3, 4}, {4, 4}}, {-10, -10, 1, 1}, t);
    for (std::size_t i = 0; i < 2; ++i) ExpectNear(shifted.tilePositions[i], layout.tilePositions[i]);

    ExpectNear(ShapeTilePosition({1, 0}, {1, 0, 2, 1}, t), {128, -111 - 111});
    ExpectNear(PositionHexagonTile(1, 1, {100, 80}, true), {150, -100});
}

TEST(HexGeometryTest, MappingAPieceOntoAGrid) {
    const std::vector<CellPos> cells{{1, 2}, {2, 2}};
    EXPECT_EQ(MapShapeOntoGrid(cells, {1, 2}, {2, 2}, 8, 8), (std::vector<CellPos>{{2, 2}, {3, 1}}));
    EXPECT_EQ(MapShapeOntoGrid(cells, {1, 2}, {3, 2}, 8, 8), (std::vector<CellPos>{{3, 2}, {4, 2}}));
    // Reference cell other than the first; reported in the piece's cell order.
    EXPECT_EQ(MapShapeOntoGrid(cells, {2, 2}, {1, 3}, 8, 8), (std::vector<CellPos>{{0, 4}, {1, 3}}));
    // One cell outside: none, even though the other fits.
    EXPECT_EQ(MapShapeOntoGrid(cells, {2, 2}, {0, 3}, 8, 8), std::nullopt);
    EXPECT_EQ(MapShapeOntoGrid({{0, 0}, {0, 1}}, {0, 0}, {0, 7}, 8, 8), std::nullopt);
    EXPECT_EQ(MapShapeOntoGrid(cells, {1, 2}, {7, 2}, 8, 8), std::nullopt);
    // Row-offset variant: an odd number of rows moved shifts odd-row offsets by a column.
    EXPECT_EQ(MapShapeOntoGrid({{2, 1}, {2, 2}}, {2, 1}, {3, 2}, 8, 8, true),
              (std::vector<CellPos>{{3, 2}, {2, 3}}));
}

TEST(HexGeometryTest, MappingKeepsNeighboursNeighbours) {
    // A piece made of a cell and each of its neighbours, moved anywhere on the grid, still covers a
    // cell and its neighbour in the same direction.
    for (int ax = 0; ax < 2; ++ax)
        for (std::size_t dir = 0; dir < 6; ++dir) {
            const CellPos a{ax + 4, 4};
            const CellPos b = AllNeighbours(a)[dir];
            for (int tx = 1; tx < 7; ++tx)
                for (int ty = 1; ty < 7; ++ty) {
                    auto mapped = MapShapeOntoGrid({a, b}, a, {tx, ty}, 8, 8);
                    ASSERT_TRUE(mapped.has_value());
                    EXPECT_EQ((*mapped)[1], AllNeighbours((*mapped)[0])[dir]);
                }
        }
}

TEST(HexGeometryTest, Neighbours) {
    EXPECT_EQ(AllNeighbours({0, 0}),
              (std::array<CellPos, 6>{{{0, -1}, {1, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}}}));
    EXPECT_EQ(Neighbours({0, 0}, 5, 5), (std::vector<CellPos>{{1, 0}, {0, 1}}));
    EXPECT_EQ(Neighbours({1, 1}, 5, 5),
              (std::vector<CellPos>{{1, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}));
    EXPECT_EQ(Neighbours({4, 4}, 5, 5), (std::vector<CellPos>{{4, 3}, {3, 4}, {3, 3}}));
    // Neighbourhood is symmetric.
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y)
            for (const CellPos& n : AllNeighbours({x, y})) {
                auto back = AllNeighbours(n);
                EXPECT_NE(std::find(back.begin(), back.end(), CellPos(x, y)), back.end());
            }
}

TEST(HexGeometryTest, OtherCellShapes) {
    ExpectNear(SquareTilePosition(2, 3, {10, 20}), {20, -60});
    ExpectNear(TriangleTilePosition(2, 3, {10, 20}), {10, -60});
    ExpectNear(SquareShapeTilePosition(1, 1, {10, 20}, {30, 40}), {0, -10});
    ExpectNear(TriangleShapeTilePosition(1, 1, {10, 20}, {30, 40}), {-5, -10});
}

}  // namespace
