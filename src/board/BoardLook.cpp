/*
 * Supplies the game's own look for a board: templates that each build one hexagonal tile node, the
 * ten coloured tile pictures, and the sizes, fades and hint timing that go with them. Default
 * gathers all of it into one BoardLook. The templates capture nothing and look their sprites up
 * only when they run, whereas the tile images are looked up as soon as DefaultTileImages is
 * called.
 */
#include "board/BoardLook.h"

#include "board/Tile.h"
#include "engine/App.h"
#include "engine/Image.h"
#include "engine/Sprites.h"

namespace {

constexpr engine::Vec2 TILE_SIZE{256.0f, 222.0f};

// Gives null when there is no current app, so a look can be put together then as well, only
// without pictures.
const engine::Sprite* SpriteNamed(const char* name) {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? app->GetSprites().Get(name) : nullptr;
}

engine::Image& PlainImage(engine::Node& node, const char* sprite,
                          engine::Color color = engine::Color::White()) {
    auto& image = node.AddComponent<engine::Image>(SpriteNamed(sprite));
    image.SetColor(color);
    // A tile's picture is no raycast target, so it takes no pointer hits itself.
    image.SetRaycastTarget(false);
    return image;
}

engine::Node& TileNode(engine::Node& parent, const char* name) {
    engine::Node& n = parent.CreateChild(name);
    n.SetSize(TILE_SIZE);
    return n;
}

}  // namespace

BoardLook::TilePrefabs BoardLook::DefaultTilePrefabs() {
    TilePrefabs p;
    p.tilePrefab = [](engine::Node& parent) -> engine::Node& {
        engine::Node& n = TileNode(parent, "tile");
        auto& image = PlainImage(n, "hex_tile_0");
        auto& tile = n.AddComponent<Tile>();
        tile.tileBkg = &image;
        tile.baseImg = SpriteNamed("hex_base");
        return n;
    };
    p.outlineTilePrefab = [](engine::Node& parent) -> engine::Node& {
        engine::Node& n = TileNode(parent, "outline");
        auto& image = PlainImage(n, "hex_outline", engine::Color(1.0f, 1.0f, 1.0f, 0.9f));
        auto& tile = n.AddComponent<Tile>();
        tile.tileBkg = &image;
        // The outline's base picture is its own sprite, read back from the image, while a piece
        // tile names a separate one.
        tile.baseImg = image.GetSprite();
        return n;
    };
    p.emptyGridTilePrefab = [](engine::Node& parent) -> engine::Node& {
        engine::Node& n = TileNode(parent, "empty_tile");
        PlainImage(n, "hex_board_empty");
        return n;
    };
    p.blockGridTilePrefab = [](engine::Node& parent) -> engine::Node& {
        engine::Node& n = TileNode(parent, "block_tile");
        PlainImage(n, "hex_board_block");
        return n;
    };
    p.borderGridTilePrefab = [](engine::Node& parent) -> engine::Node& {
        // The plate under the board: a slightly larger light hexagon behind every cell.
        engine::Node& n = TileNode(parent, "border_tile");
        engine::Node& plate = n.CreateChild("plate");
        // Only the child is enlarged, to about 297 x 258; the root keeps 256 x 222 like the other
        // tiles.
        plate.SetSize({TILE_SIZE.x * 1.16f, TILE_SIZE.y * 1.16f});
        PlainImage(plate, "hex_board_border", engine::Color(1.0f, 1.0f, 1.0f, 0.12f));
        return n;
    };
    p.markerPrefab = [](engine::Node& parent) -> engine::Node& {
        engine::Node& n = TileNode(parent, "marker");
        // Alpha 0 keeps a new marker invisible until its colour is changed.
        PlainImage(n, "hex_marker", engine::Color(1.0f, 1.0f, 1.0f, 0.0f));
        return n;
    };
    return p;
}

std::vector<const engine::Sprite*> BoardLook::DefaultTileImages() {
    std::vector<const engine::Sprite*> images;
    // A missing sprite still takes its place as null, so entry i stays the picture numbered i.
    for (int i = 0; i < 10; ++i) images.push_back(SpriteNamed(("hex_tile_" + std::to_string(i)).c_str()));
    return images;
}

// The overlap tint is not set here and keeps the struct's own initial value.
BoardLook BoardLook::Default() {
    BoardLook look;
    look.prefabs = DefaultTilePrefabs();
    look.tileImages = DefaultTileImages();
    look.maxCellSize = 110.0f;
    look.previewAlpha = 0.35f;
    look.hintMinAlpha = 0.25f;
    look.hintMaxAlpha = 0.6f;
    look.hintAnimCurve = engine::Curve::EaseInOut();
    look.hintAnimDuration = 1.0f;
    return look;
}
