/*
 * Assembles a complete editor inside the test process and drives it the way a user would: node
 * paths become screen points, pointer events go to the runner, and stepped frames let the editor
 * react. The constructor installs process-wide state such as the settings and the game tables, and
 * the destructor resets much of it, so only one EditorWorld should exist at a time. Work that ends
 * on a thread or over the network is awaited with PumpUntil, after which tests read the editor's
 * fields directly.
 */
#pragma once

#include "HeadlessApp.h"
#include "TempFolder.h"

// A running level editor for the editor tests: a real app in a temporary data folder with the
// session services, the editor screen built as the program builds it, the game table given as
// rows, and the headless runner on virtual time. Pointer input goes in at screen points; the
// keyboard shortcuts come from keys, read once per frame.

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/GameArea.h"
#include "board/GameArt.h"
#include "economy/PlayerDataManager.h"
#include "editor/IntegerPropertyBox.h"
#include "editor/LevelCreator.h"
#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Dropdown.h"
#include "engine/Node.h"
#include "engine/PointerEvent.h"
#include "engine/Text.h"
#include "engine/art/ArtLoader.h"
#include "engine/headless/HeadlessRunner.h"
#include "platform/Clipboard.h"
#include "progression/GameManager.h"
#include "server/GameDataLoader.h"
#include "server/IRVManager.h"
#include "server/NetCommonData.h"
#include "server/NetworkManager.h"
#include "server/WebCommand.h"
#include "shell/GameEventManager.h"
#include "shell/SaveManager.h"
#include "shell/SoundManager.h"
#include "tables/Settings.h"

struct EditorWorldOptions {
    // The server's game table.
    std::vector<GameTableData> rows;
    // The development and live servers; none: offline.
    std::string devBase;
    std::string liveBase;
    std::string uploadPassword = "test-upload-secret";
};

class EditorWorld {
public:
    EditorWorld(const std::filesystem::path& dir, EditorWorldOptions options) {
        tables::Settings settings;
        settings.Set("editor", "1");
        settings.Set("server_dev", options.devBase);
        settings.Set("server_live", options.liveBase);
        settings.Set("server_url", "");
        // The development address alone decides this: a live address given without it still leaves
        // the editor offline.
        settings.Set("offline", options.devBase.empty() ? "1" : "0");
        settings.Set("upload_password", options.uploadPassword);
        tables::Settings::Install(std::move(settings));
        NetCommonData::SetDeviceIdProvider([] { return std::string("editor-dev"); });
        app = HeadlessApp(dir);
        auto memory = std::make_unique<platform::MemoryClipboard>();
        // The plain pointer is taken before ownership moves to the platform layer, so tests can
        // read what the editor copied.
        clipboard = memory.get();
        platform::Clipboard::Install(std::move(memory));
        // The game tables belong to the running app.
        GameSpec spec;
        spec.spec_game = options.rows;
        GameDataLoader::ParseGameSpec(spec);
        engine::art::LoadInto(*app, GameArt::Request());
        runner = std::make_unique<engine::HeadlessRunner>(*app);
        root = &app->GetWorld().CreateRoot("FirstLoad");
        root->Stretch();
        engine::Node& services = root->CreateChild("Services");
        services.AddComponent<GameEventManager>();
        services.AddComponent<SaveManager>();
        services.AddComponent<SoundManager>();
        services.AddComponent<NetworkManager>();
        services.CreateChild("PlayerDataManager").AddComponent<PlayerDataManager>();
        game = &services.CreateChild("GameManager").AddComponent<GameManager>();
        editor = &LevelCreator::Build(*root);
        // Hands the editor a copy of the keys and clears the three presses, so a press set by a
        // test counts for one frame. shiftHeld is not cleared and stays down until the test lifts
        // it.
        editor->readKeys = [this] {
            EditorKeys now = keys;
            keys.spacePressed = keys.undoPressed = keys.redoPressed = false;
            return now;
        };
        if (!options.devBase.empty()) {
            auto& checker = IRVManager::Instance().Checker();
            // A check still under way could report after the status is set and replace it, so it
            // is allowed to finish first.
            PumpUntil([&] { return !checker.Checking(); });
            checker.SetStatus(platform::NetStatus::Verified);
        }
        runner->Step(2);
        editor->Init();
        runner->Step(2);
    }
    ~EditorWorld() {
        // The runner was built on the app and goes first. The app follows before the tables and
        // settings are reset, so its nodes are not left running without them.
        runner.reset();
        app.reset();
        GameDataLoader::Clear();
        NetCommonData::SetDeviceIdProvider({});
        tables::Settings::Install(tables::Settings());
    }

    // Runs frames (with a little real time for the network) until done() holds; answers done().
    template <class F>
    bool PumpUntil(F done, double seconds = 5.0) {
        // The limit is in real seconds, because servers and generator threads run on the real
        // clock while frames advance virtual time.
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) {
            runner->Step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more, so a condition met by the last frame before the deadline still counts.
        // done() is therefore called repeatedly and must stand that.
        return done();
    }

    [[nodiscard]] engine::Node& Node(const std::string& path) const {
        engine::Node* n = root->Find("LevelCreator/" + path);
        // Throwing makes a misspelt path fail the test with its name instead of through a null
        // pointer.
        if (!n) throw std::runtime_error("no node " + path);
        return *n;
    }
    [[nodiscard]] engine::Vec2 Screen(const engine::Node& n) const { return runner->ScreenPointOf(n); }
    void Tap(const std::string& path) {
        const engine::Vec2 p = Screen(Node(path));
        runner->Tap(p.x, p.y);
    }
    void TapBoxAdd(const std::string& box) { Tap(box + "/Add"); }
    void TapBoxSub(const std::string& box) { Tap(box + "/Sub"); }
    // Brushes 0, 1 and 2 paint no cell, a block and an empty cell, and piece n is brush n + 3.
    // Brush 5 thus paints piece 2, written as 4 in the level text.
    void SelectBrush(int index) { Tap("Brushes/Brush" + std::to_string(index)); }

    void SelectPack(int option) {
        // Option 0 is the "Select Pack" entry, so option 1 is the first pack listed, whatever its
        // id.
        editor->packs.packDropdown->SetValue(option);
        runner->Step(1);
    }
    void SelectLevel(int option) {
        // The level list has no such leading entry: option 0 is the first level.
        editor->packs.levelDropdown->SetValue(option);
        runner->Step(1);
    }

    [[nodiscard]] engine::Vec2 TileScreen(int x, int y) const {
        // The grid is indexed by row and then column, without a range check, so a level must be
        // shown and the cell must lie on its board.
        return Screen(*editor->gridTiles[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)].tile.Get());
    }
    // Presses the mouse on the first tile, moves over the others with the button held, releases.
    void PaintStroke(const std::vector<CellPos>& cells) {
        const int mouse = engine::MOUSE_POINTER_ID;
        // cells must not be empty, as the stroke starts at its first entry.
        engine::Vec2 p = TileScreen(cells.front().x, cells.front().y);
        runner->PointerMove(mouse, p.x, p.y);
        runner->PointerDown(mouse, p.x, p.y);
        runner->Step(1);
        for (std::size_t i = 1; i < cells.size(); ++i) {
            p = TileScreen(cells[i].x, cells[i].y);
            runner->PointerMove(mouse, p.x, p.y);
            // One frame per tile lets the editor handle each position before the pointer moves on.
            runner->Step(1);
        }
        runner->PointerUp(mouse, p.x, p.y);
        runner->Step(1);
    }

    [[nodiscard]] std::string LevelText() const {
        // Unsaved edits are held in Temp(), which is empty when there are none, and then the
        // stored text is the current one. A level must be selected: the pointer is null for an
        // empty pack.
        const LevelData& l = *editor->packs.EditTargetLevel;
        return l.Temp().empty() ? l.Data() : l.Temp();
    }

    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
    // This pointer and the next two refer to objects owned by the app's world and are valid only
    // as long as app is.
    engine::Node* root = nullptr;
    GameManager* game = nullptr;
    LevelCreator* editor = nullptr;
    platform::MemoryClipboard* clipboard = nullptr;
    EditorKeys keys;
};

// Rows of one pack.
inline std::vector<GameTableData> PackRows(int pid, const std::vector<std::string>& levels, int firstGid = 1) {
    std::vector<GameTableData> rows;
    // Gids count up from firstGid and level ids from 1: pack 2 with two levels and firstGid 5
    // gives gids 5 and 6 for levels 1 and 2.
    for (std::size_t i = 0; i < levels.size(); ++i)
        rows.push_back({firstGid + static_cast<int>(i), pid, static_cast<int>(i) + 1, levels[i]});
    return rows;
}
