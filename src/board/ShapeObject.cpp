/*
 * Lays out and colours one drawn piece from its Shape. A change of cells or turns goes into the
 * Shape first, then the anchor tile is looked up again, and UpdatePosition puts tile i and outline
 * i on cell i and centres the whole. A Shape shared with a silhouette changes for both, but only
 * the tiles of the object that was called are laid out again.
 */
#include "board/ShapeObject.h"

#include "board/Tile.h"
#include "engine/Color.h"
#include "level/HexGeometry.h"

namespace {
// Silhouettes in the holding area: opaque dark navy.
constexpr engine::Color SILHOUETTE_COLOR{0.0f, 0.07843138f, 0.2196078f, 1.0f};

HexGeometry::Vec2 ToHex(engine::Vec2 v) {
    return {v.x, v.y};
}
}  // namespace

void ShapeObject::OwnShape(LevelData::Shape copy) {
    ownedShape = std::move(copy);
    // Points into this very object, so a member-wise copy would be left pointing at another
    // object's shape.
    shape = &*ownedShape;
}

void ShapeObject::Init() {
    for (Tile* t : tiles)
        if (engine::Node* d = t->tileDetail.Get()) d->SetActive(true);
    SetOutline(false);
}

void ShapeObject::SetToBackground() {
    for (Tile* t : tiles) {
        if (t->tileBkg) {
            t->tileBkg->SetColor(SILHOUETTE_COLOR);
            t->tileBkg->SetSprite(t->baseImg);
        }
        if (engine::Node* d = t->tileDetail.Get()) d->SetActive(false);
    }
}

void ShapeObject::SetOutline(bool visible) {
    for (Tile* o : outlines) o->GetNode().SetActive(visible);
}

void ShapeObject::PositionHexagonTile(engine::Node& tileRect, const CellPos& cell,
                                      bool isVertHexagons) const {
    // Needs a shape, whose bounds are read unchecked; UpdatePosition tests for it before coming
    // here.
    const auto p = HexGeometry::ShapeTilePosition(cell, shape->bounds, ToHex(tileSize), isVertHexagons);
    tileRect.SetLocalPosition({p.x, p.y});
}

void ShapeObject::ArrangeAnchoredPosition() {
    engine::Node* container = Container();
    if (!container) return;
    HexGeometry::Bounds bounds;
    for (Tile* t : tiles) {
        const engine::Vec2 p = t->GetNode().LocalPosition();
        bounds.Encapsulate({p.x, p.y}, ToHex(tileSize));
    }
    const HexGeometry::Vec2 c = bounds.Centre();
    container->SetSize(bounds.empty ? engine::Vec2{} : engine::Vec2{bounds.Width(), bounds.Height()});
    const engine::Vec2 centre{c.x, c.y};
    // Tiles and outlines move by the same amount, taken from the tiles alone, so they stay
    // aligned. Tiles at x 0 and 192 have their centre at 96 and end at -96 and 96.
    for (Tile* t : tiles) t->GetNode().SetLocalPosition(t->GetNode().LocalPosition() - centre);
    for (Tile* o : outlines) o->GetNode().SetLocalPosition(o->GetNode().LocalPosition() - centre);
}

void ShapeObject::UpdatePosition() {
    if (!shape) return;
    const auto& cells = shape->cellPositions;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i < tiles.size()) PositionHexagonTile(tiles[i]->GetNode(), cells[i]);
        if (i < outlines.size()) PositionHexagonTile(outlines[i]->GetNode(), cells[i]);
    }
    ArrangeAnchoredPosition();
}

void ShapeObject::RefreshRotateAnchorTile() {
    const int i = shape ? shape->RotateAnchorIndex() : -1;
    RotateAnchorTile =
        (i >= 0 && static_cast<std::size_t>(i) < tiles.size()) ? tiles[static_cast<std::size_t>(i)] : nullptr;
}

void ShapeObject::Rotate(int count) {
    if (count == 0 || !shape) return;
    shape->RotateCells(count);
    RefreshRotateAnchorTile();
    UpdatePosition();
}

void ShapeObject::ShowCells(const std::vector<CellPos>& cells, int turns) {
    if (!shape) return;
    // The cells must come already turned: the turn count is only recorded beside them.
    shape->SetCells(cells);
    shape->SetRotateCount(turns);
    RefreshRotateAnchorTile();
    UpdatePosition();
}

void ShapeObject::RotateTo(int value) {
    if (!shape) return;
    const int r = shape->RotateCount();
    // The remainder is made non-negative: from 4 to 1 is -3, which becomes 3 turns clockwise.
    // Equal values give a full 6 turns, because Rotate returns at 0 without laying out the tiles.
    Rotate(value == r ? 6 : ((value - r) % 6 + 6) % 6);
    shape->SetRotateCount(value);
}
