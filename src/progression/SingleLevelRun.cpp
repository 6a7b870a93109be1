#include "progression/SingleLevelRun.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "board/GameArea.h"
#include "board/GameArt.h"
#include "board/GameBackground.h"
#include "board/GameScreen.h"
#include "economy/PlayerDataManager.h"
#include "economy/PopupLevelComplete.h"
#include "engine/App.h"
#include "engine/Resources.h"
#include "engine/art/ArtLoader.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/sdl/RunWindowed.h"
#include "progression/AutoPlayer.h"
#include "progression/BottomUI.h"
#include "progression/GameManager.h"
#include "progression/GameScreenWiring.h"
#include "progression/SessionServices.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/Screen.h"
#include "shell/ScreenManager.h"
#include "shell/SoundManager.h"
#include "shell/UiBuild.h"
#include "tables/Settings.h"

namespace {

// Where the one level's state lives while it runs: its pack, and the count of the solve.
struct SingleLevelState {
    // StartLevel is given raw pointers into this pack, so it lives with the app and not in a local
    // of Build.
    std::unique_ptr<PackInfo> pack;
    // Empty until the level is solved; a value, even 0, is the sign that ends a run.
    std::optional<int> solvedMoves;
};

// Level index the single level is played at: rotate mode turns pieces by (index x piece) mod 6,
// so a later index makes the pieces start turned.
constexpr int ROTATE_LEVEL_INDEX = 5;

std::optional<std::string> CheckOne(const std::string& text, const char* what) {
    // The raw text is checked before a LevelData is built from it; the gap in the piece numbers is
    // found only on the built level.
    if (auto problem = LevelData::CheckText(text)) {
        // The level's problems already say "level text".
        if (std::string(what) == "level") return *problem;
        return std::string(what) + ": " + *problem;
    }
    LevelData level(text, "0", 0);
    if (!level.IsValid()) return std::string(what) + ": the piece numbers have a gap";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> SingleLevelRun::Check(const SingleLevelOptions& options) {
    if (auto problem = CheckOne(options.level, "level")) return problem;
    LevelData level(options.level, "0", 0);
    // Only the level itself must have pieces; an obstacle layout with none passes.
    if (level.Shapes().empty()) return std::string("level: the level has no pieces");
    if (options.obstacle) {
        if (auto problem = CheckOne(*options.obstacle, "obstacle")) return problem;
        LevelData obstacle(*options.obstacle, "0", 0);
        // Both layouts share one board, so rows and columns must agree: an obstacle of 5 by 6
        // cells is refused for a level of 6 by 5.
        if (obstacle.YCells() != level.YCells() || obstacle.XCells() != level.XCells())
            return std::string("obstacle: its board is not the level's board");
    }
    return std::nullopt;
}

bool SingleLevelRun::Build(engine::App& app, const SingleLevelOptions& options) {
    if (Check(options)) return false;
    engine::art::LoadInto(app, GameArt::Request());
    auto& state = app.Emplace<SingleLevelState>();

    engine::World& world = app.GetWorld();
    engine::Node& scene = world.CreateRoot("SingleLevel");
    scene.Stretch();
    engine::Node& services = scene.CreateChild("Services");
    services.AddComponent<GameEventManager>();
    SessionServices::InstallMusic(services.AddComponent<SoundManager>());
    auto& screens = services.AddComponent<ScreenManager>();
    screens.homeScreenId = "game";

    // The level as the game shows it: its background behind, the bottom bar below.
    GameBackground::Build(scene);
    auto& screen = GameScreenWiring::Build(scene);
    screens.AddScreen(screen);
    BottomUI::Build(scene).resetOnly = true;

    engine::Node& popupLayer = scene.CreateChild("Popups");
    auto& popups = popupLayer.AddComponent<Plover::PopupManager>();
    PopupLevelComplete::Register(popups);

    services.CreateChild("PlayerDataManager").AddComponent<PlayerDataManager>();
    GameManager& game = services.CreateChild("GameManager").AddComponent<GameManager>();
    screens.Init();

    int levelIndex = options.rotate ? ROTATE_LEVEL_INDEX : 0;
    state.pack = std::make_unique<PackInfo>();
    state.pack->packId = "0";
    state.pack->IsRotateModePack = options.rotate;
    std::vector<std::string> levels(static_cast<std::size_t>(levelIndex + 1), options.level);
    std::vector<std::string> obstacles(levels.size(), options.obstacle.value_or(""));
    state.pack->SetLevelTexts(levels, obstacles);
    PackInfo* pack = state.pack.get();
    auto index = static_cast<std::size_t>(levelIndex);
    game.StartLevel(pack, pack->LevelDatas()[index].get(), pack->ObstacleDatas()[index].get());
    SingleLevelState* statePtr = &state;
    game.onLevelComplete = [statePtr, &game] {
        // Runs inside the final drop, before that drop is counted.
        statePtr->solvedMoves = game.ActiveLevelSaveData ? game.ActiveLevelSaveData->moveCount + 1 : 0;
    };

    if (options.autoplay) {
        auto& player = scene.CreateChild("AutoPlayer").AddComponent<AutoPlayer>();
        player.gameArea = screen.gameArea;
        player.keyboard = options.keyboard;
    }
    // Popups above the board.
    popupLayer.SetAsLastSibling();
    return true;
}

// Answers none both for an unsolved level and for an app in which Build has not set up the state.
std::optional<int> SingleLevelRun::SolvedMoves(engine::App& app) {
    auto* state = app.Get<SingleLevelState>();
    return state ? state->solvedMoves : std::nullopt;
}

namespace {

void RemoveFolder(const std::optional<std::filesystem::path>& folder) {
    if (!folder) return;
    std::error_code ec;
    std::filesystem::remove_all(*folder, ec);
}

// Removes the run's folder when the last holder lets go: the window's end holds it, and is let go
// after the app that writes into the folder is gone.
struct FolderRemoval {
    std::optional<std::filesystem::path> folder;
    ~FolderRemoval() { RemoveFolder(folder); }
};

std::unique_ptr<engine::App> MakeApp(const SingleLevelOptions& options,
                                     const std::optional<std::filesystem::path>& tempDir) {
    const auto resourcesDir = engine::Resources::Locate(options.resourcesDir);
    tables::Settings settings;
    (void)settings.LoadFile(resourcesDir / "settings.json");
    settings.Set("offline", "1");  // one level needs no server
    tables::Settings::Install(settings);

    engine::AppConfig config;
    config.dataDir = options.dataDir ? options.dataDir : tempDir;
    config.resourcesDir = resourcesDir;
    config.randomSeed = options.seed;
    config.virtualWallClock = options.headless && options.fast;
    config.openAudio = !options.headless;
    return std::make_unique<engine::App>(config);
}

void SayMoves(int moves) {
    std::printf("solved %d moves\n", moves);
    std::fflush(stdout);
}

int RunHeadless(engine::App& app, const SingleLevelOptions& options) {
    int code = 1;
    engine::HeadlessRunner::Options ro;
    ro.fast = options.fast;
    engine::HeadlessRunner runner(app, ro);
    AutoPlayer* player = app.GetWorld().FindObjectOfType<AutoPlayer>(true);
    // A player that gave up ends the run at once; one that finished gets a few frames for
    // the last drop to be counted.
    runner.StepUntil(
        [&] {
            return SingleLevelRun::SolvedMoves(app).has_value() || app.QuitRequested() ||
                   (player && player->Finished());
        },
        options.frames ? std::max(0, *options.frames) : options.maxFrames);
    if (player && player->Finished()) runner.Step(2);
    std::optional<int> moves = SingleLevelRun::SolvedMoves(app);
    if (!moves && player && !player->Failure().empty())
        std::fprintf(stderr, "tessara: autoplay: %s\n", player->Failure().c_str());
    else if (!moves && !options.frames)
        std::fprintf(stderr, "tessara: the level was not solved\n");
    else if (!moves)
        code = 0;  // shown for the frames asked for
    if (options.screenshot && !runner.Screenshot(*options.screenshot)) {
        std::fprintf(stderr, "tessara: could not write the screenshot\n");
        moves.reset();
        code = 1;
    }
    if (moves) {
        SayMoves(*moves);
        code = 0;
    }
    return code;
}

// The window's run. Its frame hook and its end keep what they need by value: in the browser both
// run after this function has returned.
int RunInWindow(std::unique_ptr<engine::App> app, const SingleLevelOptions& options,
                std::optional<std::filesystem::path> tempDir) {
    struct Progress {
        double quitAt = -1.0;
        bool told = false;
    };
    auto progress = std::make_shared<Progress>();
    engine::App* appPtr = app.get();
    const bool autoplay = options.autoplay;
    engine::WindowOptions wo;
    wo.onFrame = [appPtr, progress, autoplay] {
        const auto solved = SingleLevelRun::SolvedMoves(*appPtr);
        if (!solved) return;
        if (!progress->told) {
            SayMoves(*solved);
            progress->told = true;
        }
        // A player's solve stays on screen until the window is closed; a demo by the
        // autoplayer ends once the board has scattered.
        if (!autoplay) return;
        double now = appPtr->GetClock().UnscaledTime();
        if (progress->quitAt < 0) progress->quitAt = now + 1.5;
        if (now >= progress->quitAt) appPtr->Quit();
    };
    auto removal = std::make_shared<FolderRemoval>();
    removal->folder = std::move(tempDir);
    return engine::RunAppWindowed(std::move(app), wo, [progress, removal](engine::App& ended, int windowCode) {
        const std::optional<int> moves = SingleLevelRun::SolvedMoves(ended);
        if (moves && !progress->told) SayMoves(*moves);
        if (moves) return 0;
        return windowCode != 0 ? windowCode : 1;
    });
}

}  // namespace

int RunSingleLevel(const SingleLevelOptions& options) {
    if (auto problem = SingleLevelRun::Check(options)) {
        std::fprintf(stderr, "tessara: %s\n", problem->c_str());
        return 2;
    }
    // Nothing of this run is kept unless a data folder was asked for.
    std::optional<std::filesystem::path> tempDir;
    if (!options.dataDir) {
        std::random_device rd;
        tempDir = std::filesystem::temp_directory_path() /
                  ("tessara-level-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(*tempDir);
    }
    auto app = MakeApp(options, tempDir);
    if (!SingleLevelRun::Build(*app, options)) {
        app.reset();
        RemoveFolder(tempDir);
        return 2;
    }
    if (!options.headless) return RunInWindow(std::move(app), options, tempDir);
    const int code = RunHeadless(*app, options);
    app.reset();
    RemoveFolder(tempDir);
    return code;
}
