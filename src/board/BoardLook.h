#pragma once

#include <vector>

#include "engine/Color.h"
#include "engine/Curve.h"
#include "engine/Sprite.h"
#include "shell/ObjectPool.h"
#include "shell/UiBuild.h"

// How a board is drawn: the templates of its tiles, the pictures of the piece colours, and how
// faint the drop preview, the hints and an overlap are.
struct BoardLook {
    // One set of object templates; each builds one object under the given parent.
    struct TilePrefabs {
        ObjectPool::Template tilePrefab;  // a node with a Tile
        ObjectPool::Template emptyGridTilePrefab;
        ObjectPool::Template blockGridTilePrefab;
        ObjectPool::Template borderGridTilePrefab;
        ObjectPool::Template outlineTilePrefab;  // a node with a Tile
        ObjectPool::Template markerPrefab;
    };

    float maxCellSize = 110.0f;
    std::vector<const engine::Sprite*> tileImages;
    TilePrefabs prefabs;
    float previewAlpha = 0.5f;
    float hintMinAlpha = 0.5f;
    float hintMaxAlpha = 0.5f;
    engine::Curve hintAnimCurve = engine::Curve::Linear();
    float hintAnimDuration = 1.0f;
    engine::Color overlapTint{1.0f, 1.0f, 1.0f, 0.5f};

    // The game's own look, built from the sprite factory's pictures.
    static BoardLook Default();
    // Fills the templates with the game's own tiles.
    static TilePrefabs DefaultTilePrefabs();
    // The default tile sprites "hex_tile_0" .. "hex_tile_9" (null where not registered).
    static std::vector<const engine::Sprite*> DefaultTileImages();
};

// Where the board and the holding area sit inside the board's node: the playing field is the
// node's rectangle less these insets (canvas units). At each level setup the board and the resting
// pieces are scaled together to fit the field, the board above the holding area.
struct BoardField {
    float top = UiBuild::Bands::FIELD_TOP;
    float bottom = UiBuild::Bands::FIELD_BOTTOM;
    float sides = UiBuild::Bands::MARGIN;
    // Free space kept between the board and the resting pieces.
    float gap = 24.0f;
};
