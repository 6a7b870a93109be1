// The board's default look: tile templates drawn with the sprite factory's pictures, and the
// layout of a full-screen board.
#include "board/GameArea.h"
#include "board/Tile.h"
#include "engine/App.h"
#include "engine/Image.h"
#include "engine/Sprites.h"

namespace {

// A regular hexagon lying on a flat side is 0.866 times as high as it is wide: 256 × 0.866 is
// about 221.7, hence 222. The piece pictures are made at this same size, so they fill the node
// without being stretched.
constexpr engine::Vec2 TILE_SIZE{256.0f, 222.0f};

// Null when no app is current, since the sprites belong to the app. The templates pass that null
// on to the image or tile as it is.
const engine::Sprite* SpriteNamed(const char* name) {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? app->GetSprites().Get(name) : nullptr;
}

// The picture does not take the pointer, so a press on a tile is left to the full-area image that
// Create puts on the board's own node.
engine::Image& PlainImage(engine::Node& node, const char* sprite,
                          engine::Color color = engine::Color::White()) {
    auto& image = node.AddComponent<engine::Image>(SpriteNamed(sprite));
    image.SetColor(color);
    image.SetRaycastTarget(false);
    return image;
}

engine::Node& TileNode(engine::Node& parent, const char* name) {
    engine::Node& n = parent.CreateChild(name);
    n.SetSize(TILE_SIZE);
    return n;
}

}  // namespace

GameArea::TilePrefabs GameArea::DefaultTilePrefabs() {
    TilePrefabs p;
    p.tilePrefab = [](engine::Node& parent) -> engine::Node& {
        engine::Node& n = TileNode(parent, "tile");
        auto& image = PlainImage(n, "hex_tile_0");
        auto& tile = n.AddComponent<Tile>();
        tile.tileBkg = &image;
        // The tile shows hex_tile_0 to begin with, while its base picture is a different sprite;
        // in the outline template below the two are the same.
        tile.baseImg = SpriteNamed("hex_base");
        return n;
    };
    p.outlineTilePrefab = [](engine::Node& parent) -> engine::Node& {
        engine::Node& n = TileNode(parent, "outline");
        auto& image = PlainImage(n, "hex_outline", engine::Color(1.0f, 1.0f, 1.0f, 0.9f));
        auto& tile = n.AddComponent<Tile>();
        tile.tileBkg = &image;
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
        // The plate is about 41 wider and 36 higher than a cell (256 × 0.16 and 222 × 0.16), so it
        // shows as a rim. Only the child is enlarged: the outer node keeps TILE_SIZE, like the
        // other templates.
        plate.SetSize({TILE_SIZE.x * 1.16f, TILE_SIZE.y * 1.16f});
        PlainImage(plate, "hex_board_border", engine::Color(1.0f, 1.0f, 1.0f, 0.12f));
        return n;
    };
    p.markerPrefab = [](engine::Node& parent) -> engine::Node& {
        engine::Node& n = TileNode(parent, "marker");
        // The alpha is 0, so a new marker is invisible until its colour is changed.
        PlainImage(n, "hex_marker", engine::Color(1.0f, 1.0f, 1.0f, 0.0f));
        return n;
    };
    return p;
}

std::vector<const engine::Sprite*> GameArea::DefaultTileImages() {
    std::vector<const engine::Sprite*> images;
    // Position i holds hex_tile_i, the order in which GameArt::Request names the piece colours, so
    // the two must change together. The temporary string lives until the whole statement ends,
    // which keeps c_str() valid during the lookup.
    for (int i = 0; i < 10; ++i) images.push_back(SpriteNamed(("hex_tile_" + std::to_string(i)).c_str()));
    return images;
}

GameArea& GameArea::Create(engine::Node& parent, const Layout& layout) {
    engine::Node& node = parent.CreateChild("game_area");
    node.Stretch();
    // The board takes the pointer over its whole area.
    auto& catcher = node.AddComponent<engine::Image>();
    // Invisible but still there to be hit: unlike PlainImage, this leaves the raycast setting
    // alone.
    catcher.SetColor(engine::Color::Clear());

    // Placed and sized for each level by FitToField.
    engine::Node& grid = node.CreateChild("grid_container");
    // Children are drawn in the order they are created, so the back markers lie over the grid and
    // the front markers over both.
    engine::Node& back = node.CreateChild("shape_marker_back_container");
    engine::Node& front = node.CreateChild("shape_marker_container");
    for (engine::Node* layer : {&back, &front}) layer->SetSize({720.0f, 480.0f});

    auto& area = node.AddComponent<GameArea>();
    // The fields are filled in only after AddComponent has returned, but before
    // GameScreen::Initialize initialises the area, which therefore finds its containers and
    // templates in place.
    area.layout = layout;
    area.gridContainer = &grid;
    area.shapeMarkerBackTileContainer = &back;
    area.shapeMarkerTileContainer = &front;
    area.hexagonHorizontalTilePrefabs = DefaultTilePrefabs();
    area.tileImages = DefaultTileImages();
    area.maxCellSize = 110.0f;
    area.shapePlacementAlpha = 0.35f;
    area.hintMinAlpha = 0.25f;
    area.hintMaxAlpha = 0.6f;
    area.hintAnimCurve = engine::Curve::EaseInOut();
    area.hintAnimDuration = 1.0f;
    return area;
}
