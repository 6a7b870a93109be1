#pragma once

#include "HeadlessApp.h"
#include "TempFolder.h"

// A small running game for the session tests: a real app in a temporary data folder with the
// save service, the event bus, the navigator and its screens, the popup manager with the
// level-complete popup, the player data and the level session, stepped by the headless runner
// on virtual time. Restart() ends the app (which writes its save files) and starts it again on
// the same folder; Kill() ends it as a killed process would, without any further save.

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/GameScreen.h"
#include "economy/PlayerDataManager.h"
#include "economy/PopupItemCollect.h"
#include "economy/PopupLevelComplete.h"
#include "engine/App.h"
#include "engine/headless/HeadlessRunner.h"
#include "progression/BottomUI.h"
#include "progression/GameManager.h"
#include "progression/GameScreenWiring.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/SaveManager.h"
#include "shell/Screen.h"
#include "shell/ScreenManager.h"

// Records the ids of the bus events it listens to, in order.
struct EventLog {
    std::vector<std::string> ids;
    [[nodiscard]] int Count(const std::string& id) const {
        int n = 0;
        for (const auto& s : ids) n += s == id;
        return n;
    }
};

class SessionWorld {
public:
    // withBoard: the "game" screen holds the real board (set up at every level start), with the
    // bottom bar.
    explicit SessionWorld(std::filesystem::path dataDir, bool withBoard = false)
        : dir(std::move(dataDir)), board(withBoard) {
        Start();
    }
    ~SessionWorld() { Stop(); }

    void Start() {
        app = HeadlessApp(dir, 7);
        runner = std::make_unique<engine::HeadlessRunner>(*app);
        engine::Node& root = app->GetWorld().CreateRoot("FirstLoad");
        root.Stretch();
        root.CreateChild("SaveManager").AddComponent<SaveManager>();
        root.CreateChild("GameEventManager").AddComponent<GameEventManager>();
        engine::Node& screensNode = root.CreateChild("Screens");
        screensNode.Stretch();
        auto& screens = screensNode.AddComponent<ScreenManager>();
        for (const char* id : {"main", "bundle", "pack_levels", "game"}) {
            if (board && std::string(id) == "game") {
                gameScreen = &GameScreenWiring::Build(screensNode);
                screens.AddScreen(*gameScreen);
                continue;
            }
            engine::Node& n = screensNode.CreateChild(id);
            n.Stretch();
            auto& s = n.AddComponent<Screen>();
            s.id = id;
            screens.AddScreen(s);
        }
        if (board) bar = &BottomUI::Build(screensNode);  // above the screens
        auto& popups = root.CreateChild("Popups").AddComponent<Plover::PopupManager>();
        PopupLevelComplete::Register(popups);
        PopupItemCollect::Register(popups);
        root.CreateChild("PlayerDataManager").AddComponent<PlayerDataManager>();
        game = &root.CreateChild("GameManager").AddComponent<GameManager>();
        screens.Init();
        runner->Step(2);
    }

    void Stop() {
        runner.reset();
        game = nullptr;
        gameScreen = nullptr;
        bar = nullptr;
        app.reset();
    }

    // Ends the app where it stands: the preferences hold what was written through, the save
    // files what was written before now.
    void Kill() {
        if (SaveManager* saves = SaveManager::Instance()) saves->haveDeletedData = true;
        Stop();
    }

    void Restart() {
        Stop();
        Start();
    }

    // A pack of the given levels (obstacle layouts: each level's board without pieces).
    PackInfo& AddPack(const std::string& packId, const std::vector<std::string>& levels,
                      bool rotate = false) {
        auto pack = std::make_unique<PackInfo>();
        pack->packId = packId;
        pack->IsRotateModePack = rotate;
        pack->SetLevelTexts(levels, {});
        PackInfo& ref = *pack;
        std::vector<std::unique_ptr<PackInfo>> packs;
        packs.push_back(std::move(pack));
        game->bundleInfos.emplace_back("bundle", std::move(packs),
                                       static_cast<int>(game->bundleInfos.size()) + 1);
        return ref;
    }

    // Starts level i of a pack the way the level list does.
    void Play(PackInfo& pack, int index) {
        game->StartLevel(&pack, pack.LevelDatas()[static_cast<std::size_t>(index)].get(),
                         pack.ObstacleDatas()[static_cast<std::size_t>(index)].get());
    }

    // Drops every piece of the active level on its solution cell.
    void Solve() {
        for (const auto& shape : game->ActiveLevelData->Shapes())
            game->SetShapePlaced(shape, shape.originCellPositions[0]);
    }

    void Listen(EventLog& log, const std::vector<std::string>& ids) {
        for (const auto& id : ids)
            GameEventManager::Listen(
                id, EventHandler::Of(&log, "log:" + id, [&log](const std::string& e, const EventData&) {
                    log.ids.push_back(e);
                }));
    }

    [[nodiscard]] std::filesystem::path SaveFile() const { return dir / "SaveFiles" / "game.json"; }
    [[nodiscard]] PopupLevelComplete* LevelCompletePopup() const {
        return dynamic_cast<PopupLevelComplete*>(Plover::PopupManager::Instance().CurrentPopup.Get());
    }

    std::filesystem::path dir;
    bool board = false;
    GameScreen* gameScreen = nullptr;
    BottomUI* bar = nullptr;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
    GameManager* game = nullptr;
};
