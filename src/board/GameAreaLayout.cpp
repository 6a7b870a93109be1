// The playing field of the board: the board above, the resting pieces below, both scaled by one
// factor so that together they fit between the bars (and above the advert banner, which the
// screens' area already leaves out).
#include <algorithm>
#include <limits>

#include "board/GameArea.h"
#include "level/HexGeometry.h"

namespace {

struct Extent {
    float minX = std::numeric_limits<float>::max();
    float minY = std::numeric_limits<float>::max();
    float maxX = std::numeric_limits<float>::lowest();
    float maxY = std::numeric_limits<float>::lowest();
    [[nodiscard]] bool Empty() const { return minX > maxX; }
    [[nodiscard]] float Width() const { return Empty() ? 0.0f : maxX - minX; }
    [[nodiscard]] float Height() const { return Empty() ? 0.0f : maxY - minY; }
    [[nodiscard]] engine::Vec2 Centre() const {
        return Empty() ? engine::Vec2{} : engine::Vec2{(minX + maxX) / 2, (minY + maxY) / 2};
    }
    void Add(engine::Vec2 centre, engine::Vec2 half) {
        minX = std::min(minX, centre.x - half.x);
        maxX = std::max(maxX, centre.x + half.x);
        minY = std::min(minY, centre.y - half.y);
        maxY = std::max(maxY, centre.y + half.y);
    }
};

// The board's size for a tile size: columns overlap by a quarter, odd columns drop half a row.
engine::Vec2 BoardExtent(engine::Vec2 tile, const LevelData& level) {
    const float cols = static_cast<float>(level.XCells());
    const float rows = static_cast<float>(level.YCells());
    if (cols <= 0 || rows <= 0) return {};
    return {tile.x * (0.75f * (cols - 1) + 1.0f), tile.y * (rows + (cols > 1 ? 0.5f : 0.0f))};
}

}  // namespace

void GameArea::FitToField(const LevelData& levelData) {
    engine::Node* grid = gridContainer.Get();
    engine::Node* front = shapeMarkerTileContainer.Get();
    engine::Node* back = shapeMarkerBackTileContainer.Get();
    if (!grid || !front || !back) return;
    const engine::RectF r = GetNode().Rect();
    fittedSize = GetNode().Size();
    const float fieldTop = r.y + r.height - layout.top;
    const float fieldBottom = r.y + layout.bottom;
    const float fieldHeight = std::max(0.0f, fieldTop - fieldBottom);
    const float fieldWidth = std::max(0.0f, r.width - 2 * layout.sides);
    const float centreX = r.x + r.width / 2;

    // The resting pieces at their natural size, in the holding layer's own units.
    Extent pieces;
    const engine::Vec2 half{HexGeometry::MARKER_TILE_SIZE.x / 2, HexGeometry::MARKER_TILE_SIZE.y / 2};
    for (const auto& row : markerGridTiles)
        for (const GridTile& cell : row)
            if (holding.CoveredBy(cell.cellPos))
                if (engine::Node* t = cell.tile.Get()) pieces.Add(t->LocalPosition(), half);

    // The board at the size it would have in the field with the pieces at their natural size.
    const float gap = pieces.Empty() ? 0.0f : layout.gap;
    auto boardFor = [&](float boxHeight) {
        const auto tile = HexGeometry::HexagonTileSize({fieldWidth, std::max(1.0f, boxHeight)}, levelData, maxCellSize);
        return BoardExtent({tile.x, tile.y}, levelData);
    };
    const engine::Vec2 natural = boardFor(fieldHeight * 0.5f);
    // One factor for both when they do not fit as they are.
    const float needed = natural.y + gap + pieces.Height();
    float scale = 1.0f;
    if (needed > fieldHeight && needed > 0) scale = (fieldHeight - gap) / (natural.y + pieces.Height());
    if (pieces.Width() * scale > fieldWidth && pieces.Width() > 0) scale = fieldWidth / pieces.Width();
    scale = std::clamp(scale, 0.05f, 1.0f);
    holdingScale = scale;

    // The board takes what the pieces leave; its box is trimmed to the board so that a drop just
    // below it is not taken for a drop on it.
    const float piecesHeight = pieces.Height() * scale;
    const float boardBox = std::max(1.0f, fieldHeight - gap - piecesHeight);
    const engine::Vec2 boardSize = boardFor(boardBox);
    const float spare = std::max(0.0f, fieldHeight - boardSize.y - gap - piecesHeight);
    const float boardTop = fieldTop - spare / 3;
    grid->SetSize({fieldWidth, std::min(boardBox, boardSize.y + 1.0f)});
    grid->SetLocalPosition({centreX, boardTop - boardSize.y / 2});

    const float piecesTop = boardTop - boardSize.y - gap - spare / 3;
    const engine::Vec2 target{centreX, piecesTop - piecesHeight / 2};
    const engine::Vec2 c = pieces.Centre();
    for (engine::Node* layer : {front, back}) {
        layer->SetLocalScale(scale);
        layer->SetLocalPosition({target.x - c.x * scale, target.y - c.y * scale});
    }
}
