#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "board/ShapeObject.h"
#include "level/LevelData.h"
#include "shell/ObjectPool.h"

struct BoardLook;
struct ShownLevel;

// The drawn pieces of a level, obstacles included: one object per piece with its silhouette at
// home, built from pooled tiles and outlines in the level's colours, with the colour-blind marks
// when the player has them on. Also builds the other drawn copies of a piece (the drop preview,
// the hints) from the same pools.
class BoardPieces {
public:
    BoardPieces(const ShownLevel& level, const BoardLook& look);

    // Makes the tile and outline pools in the board's pool folder.
    void MakePools(engine::Node& pools);
    // Builds every piece the rules hold, in holding order, with its silhouette and its home spot
    // under the holding layer.
    void Create(engine::Node& holdingLayer);
    // A drawn copy of shape with its tiles in a container made under parent.
    [[nodiscard]] std::unique_ptr<ShapeObject> CreateShape(LevelData::Shape& shape, bool isActiveShape,
                                                           bool isObstacle, engine::Node& parent,
                                                           bool withOutlines = true);
    void Build(ShapeObject& shapeObject, engine::Node& parent, bool withOutlines = true);
    // Hands a copy's tiles back to their pools and destroys its container (and its home spot).
    void Release(ShapeObject& shapeObject, bool destroyMarker = false);
    // Lets go of every piece and silhouette; the tiles go back to their pools first, so that
    // destroying a container never takes a pooled tile with it.
    void Clear();

    // Shows or hides the colour-blind mark of the piece's colour on each of its tiles.
    void ApplyMarks(ShapeObject& shapeObject) const;
    // Follows the player's switch; answers whether it was turned (the other copies follow then).
    bool RefreshMarks();
    // Throws every piece tile off the board (the level is solved).
    void Scatter();

    [[nodiscard]] ShapeObject* Find(int shapeIndex) const;
    [[nodiscard]] const std::vector<std::unique_ptr<ShapeObject>>& All() const { return shapeObjects; }
    [[nodiscard]] const std::vector<std::unique_ptr<ShapeObject>>& Silhouettes() const {
        return shapeObjectBackgrounds;
    }
    [[nodiscard]] ObjectPool* TilePool() const { return tilePool.get(); }

private:
    void ReturnTiles(ShapeObject& shapeObject);
    void SetTileColor(ShapeObject& shapeObject) const;

    const ShownLevel& level;
    const BoardLook& look;
    std::unique_ptr<ObjectPool> tilePool;
    std::unique_ptr<ObjectPool> outlineTilePool;
    std::vector<std::unique_ptr<ShapeObject>> shapeObjects;
    std::vector<std::unique_ptr<ShapeObject>> shapeObjectBackgrounds;
    // The drawn pieces' own data (a piece and its silhouette share one), and the pieces by number.
    std::deque<LevelData::Shape> pieceShapes;
    std::vector<ShapeObject*> pieceByIndex;
    bool marksShown = false;
};
