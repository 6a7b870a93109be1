#pragma once

#include "GameSprites.h"
#include "HeadlessApp.h"
#include "TempFolder.h"

// A small running game for the board tests: a real app in a temporary data folder with the save
// service, the event bus, the player data, the level session and a full-screen board, stepped by
// the headless runner on virtual time. Pointer input goes in at screen points.

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/GameArea.h"
#include "board/GameScreen.h"
#include "board/Tile.h"
#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "engine/headless/HeadlessRunner.h"
#include "level/HexGeometry.h"
#include "progression/GameManager.h"
#include "progression/LevelSaveData.h"
#include "progression/PackInfo.h"
#include "shell/GameEventManager.h"
#include "shell/SaveManager.h"

class BoardWorld {
public:
    // realArt: the sprite factory's pictures instead of small stand-ins (for screenshots).
    explicit BoardWorld(const std::filesystem::path& dir, bool realArt = false) {
        app = HeadlessApp(dir, 11);
        // Ten distinguishable tile pictures, so that colours can be told apart.
        for (int i = 0; i < 10; ++i)
            app->GetSprites().Register("hex_tile_" + std::to_string(i), engine::Bitmap(4, 4));
        if (realArt)
            RegisterGameSprites(*app);
        runner = std::make_unique<engine::HeadlessRunner>(*app);
        root = &app->GetWorld().CreateRoot("FirstLoad");
        root->Stretch();
        root->CreateChild("SaveManager").AddComponent<SaveManager>();
        root->CreateChild("GameEventManager").AddComponent<GameEventManager>();
        root->CreateChild("PlayerDataManager").AddComponent<PlayerDataManager>();
        game = &root->CreateChild("GameManager").AddComponent<GameManager>();
        engine::Node& screen = root->CreateChild("game");
        screen.Stretch();
        area = &GameArea::Create(screen);
        area->Initialize();
        game->ConnectBoard(*area);
        runner->Step(2);
    }
    ~BoardWorld() {
        runner.reset();
        app.reset();
    }

    PackInfo& AddPack(const std::vector<std::string>& levels, const std::vector<std::string>& obstacles = {},
                      bool rotate = false) {
        auto pack = std::make_unique<PackInfo>();
        pack->packId = std::to_string(packs.size() + 1);
        pack->IsRotateModePack = rotate;
        pack->SetLevelTexts(levels, obstacles);
        packs.push_back(std::move(pack));
        return *packs.back();
    }

    // Starts a level the way the level list does and builds the board for it.
    void Play(PackInfo& pack, int index) {
        game->StartLevel(&pack, pack.LevelDatas()[static_cast<std::size_t>(index)].get(),
                         pack.ObstacleDatas()[static_cast<std::size_t>(index)].get());
        Setup(false);
    }
    // Sets the board up again for the active level, as a reset does unless told otherwise.
    void Setup(bool afterReset = true) {
        area->SetupLevel(*game->ActiveLevelData, game->ActiveLevelSaveData->Board(),
                         game->ActiveLevelObstacleData,
                         game->ActiveBoardConfig(afterReset));
        runner->Step(1);
    }

    [[nodiscard]] engine::Vec2 Screen(const engine::Node& node) const { return runner->ScreenPointOf(node); }
    // The screen point of a board cell, also of a place without a cell.
    [[nodiscard]] engine::Vec2 CellScreen(const CellPos& cell) const {
        if (auto* g = area->GridTileAt(cell)) return Screen(*g->tile.Get());
        const engine::Node& origin = *area->GridTileAt({0, 0})->tile.Get();
        const engine::Vec2 size = area->GetHexagonTileSize(*area->ActiveLevel());
        const auto a = HexGeometry::HexagonTilePosition(cell.x, cell.y, {size.x, size.y});
        const auto b = HexGeometry::HexagonTilePosition(0, 0, {size.x, size.y});
        const engine::Vec2 local = origin.LocalPosition() + engine::Vec2{a.x - b.x, a.y - b.y};
        return origin.Parent()->LocalToScreen(local);
    }
    [[nodiscard]] engine::Vec2 HomeScreen(const ShapeObject& so) const {
        return Screen(*so.shapeContainerMarker.Get());
    }
    [[nodiscard]] ShapeObject& Piece(int index) const { return *area->FindShapeObject(index); }
    [[nodiscard]] const std::optional<CellPos>& Recorded(int index) const {
        return game->ActiveLevelSaveData->placedCellPositions[static_cast<std::size_t>(index)];
    }

    // Presses on a piece's home spot and drags it so that its first tile lands on the given board
    // cell, then releases. Answers whether the piece was picked up.
    bool DragHomeTo(ShapeObject& so, const CellPos& target, int id = 0) {
        return DragFromTo(HomeScreen(so), so, target, id);
    }
    bool DragFromTo(engine::Vec2 from, ShapeObject& so, const CellPos& target, int id = 0) {
        runner->PointerDown(id, from.x, from.y);
        runner->Step(1);
        // In rotate packs a press becomes a drag once it has been held for a moment.
        if (area->Config().rotateMode) runner->StepSeconds(0.25);
        if (area->HeldPiece() != &so) {
            runner->PointerUp(id, from.x, from.y);
            runner->Step(1);
            return false;
        }
        // Where the first tile sits relative to the pointer while the piece floats above it.
        const engine::Vec2 offset = Screen(so.FirstTile()->GetNode()) - from;
        const engine::Vec2 to = CellScreen(target) - offset;
        MoveTo(from, to, id);
        runner->PointerUp(id, to.x, to.y);
        runner->Step(1);
        return true;
    }
    void MoveTo(engine::Vec2 from, engine::Vec2 to, int id = 0) {
        for (int i = 1; i <= 6; ++i) {
            const engine::Vec2 p = engine::Vec2::Lerp(from, to, static_cast<float>(i) / 6.0f);
            runner->PointerMove(id, p.x, p.y);
            runner->Step(1);
        }
        runner->Step(4);  // the piece catches up with the pointer
        // One more small move so that the board looks again where the piece now is.
        runner->PointerMove(id, to.x + 0.5f, to.y);
        runner->Step(1);
        runner->PointerMove(id, to.x, to.y);
        runner->Step(1);
    }
    void Tap(engine::Vec2 at, int id = 0) {
        runner->PointerDown(id, at.x, at.y);
        runner->Step(1);
        runner->PointerUp(id, at.x, at.y);
        runner->Step(1);
    }

    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
    engine::Node* root = nullptr;
    GameManager* game = nullptr;
    GameArea* area = nullptr;
    std::vector<std::unique_ptr<PackInfo>> packs;
};

// A fresh board world for each test of a fixture.
class BoardWorldTest : public ::testing::Test {
protected:
    void SetUp() override { w = std::make_unique<BoardWorld>(tmp.path); }
    void TearDown() override { w.reset(); }
    GameArea& Area() { return *w->area; }

    TempFolder tmp;
    std::unique_ptr<BoardWorld> w;
};
