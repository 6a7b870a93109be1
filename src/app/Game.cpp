/*
 * Builds the application from the settings and the command-line options and runs it in the mode
 * they ask for. Run checks the settings, then picks a single level, the layout report, a pack
 * upload, the autoplayer, a headless run or a window, and returns the exit code. CreateApp makes
 * the app and its start scene; the FirstLoad scene is built later, through the loader registered
 * with SceneControlManager. In that scene the services come before the screens, and the start-up
 * steps go to FirstLoadObject as hooks.
 */
#include "app/Game.h"

#include "app/LayoutReport.h"

#include <cstdio>
#include <random>
#include <tuple>

#include "analytics/AttributionService.h"
#include "analytics/FBAppEvent.h"
#include "analytics/PloverCrossPromotion.h"
#include "analytics/PopupCrossPromotion.h"
#include "analytics/PopupPloverGoogleFamiliesPolicy.h"
#include "analytics/PushNotificationService.h"
#include "analytics/QAppEvent.h"
#include "board/EffectManager.h"
#include "board/GameArt.h"
#include "board/GameBackground.h"
#include "board/GameScreen.h"
#include "economy/PlayerDataManager.h"
#include "economy/PopupDailyReward.h"
#include "economy/PopupFreeCoin.h"
#include "editor/EditorConfiguration.h"
#include "editor/LevelCreator.h"
#include "editor/PackUploadCommand.h"
#include "engine/AudioWav.h"
#include "engine/DataFolder.h"
#include "engine/Resources.h"
#include "engine/art/ArtLoader.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/sdl/RunWindowed.h"
#include "monetisation/AdBannerInset.h"
#include "monetisation/AdNetworkManager.h"
#include "monetisation/IAPManager.h"
#include "monetisation/PopupShop.h"
#include "monetisation/StoreAutoBuyer.h"
#include "monetisation/SubscriptionHelper.h"
#include "progression/GameManager.h"
#include "progression/GameScreenWiring.h"
#include "progression/JourneyAutoPlayer.h"
#include "progression/NavigationScreens.h"
#include "progression/SessionServices.h"
#include "progression/SingleLevelRun.h"
#include "server/FirstLoadObject.h"
#include "server/GameServerLogManager.h"
#include "server/IRVManager.h"
#include "server/LocalizingStringManager.h"
#include "server/NetCommonData.h"
#include "server/NetRequests.h"
#include "server/NetworkManager.h"
#include "server/ServerProtocolEncryption.h"
#include "shell/CurrencyManager.h"
#include "shell/GameEventManager.h"
#include "shell/PopupCommon.h"
#include "shell/PopupLoading.h"
#include "shell/PopupManager.h"
#include "shell/SaveManager.h"
#include "shell/SceneClass.h"
#include "shell/SceneControlManager.h"
#include "shell/ScreenManager.h"
#include "shell/SoundManager.h"
#include "shell/TargetFrameRate.h"
#include "shell/UIManager.h"
#include "shell/UISceneLoading.h"
#include "shell/UiBuild.h"

// The command line is applied last, so --server beats a "server_url" from either file. The results
// of both loads are ignored, so a file that fails to load does not stop the start.
tables::Settings Game::LoadSettings(const CommandLine::Options& options,
                                    const std::filesystem::path& resourcesDir,
                                    const std::filesystem::path& dataDir) {
    tables::Settings settings;
    (void)settings.LoadFile(resourcesDir / "settings.json");
    (void)settings.LoadFile(dataDir / "settings.json");
    if (options.server) settings.Set("server_url", *options.server);
    if (options.offline) settings.Set("offline", "1");
    if (options.editor) settings.Set("editor", "1");
    // The autoplayer's trace names every popup the game opens by itself.
    if (options.autoplay) settings.Set("report_popups", "1");
    if (options.lang) settings.Set("lang", *options.lang);
    return settings;
}

// A missing setting falls back to DEFAULT_KEY before the test; an empty result means no problem.
std::optional<std::string> Game::SettingsProblem(const tables::Settings& settings) {
    if (!ServerProtocolEncryption::KeyUsable(
            settings.Get("spec_cipher_key", std::string(ServerProtocolEncryption::DEFAULT_KEY))))
        return std::string(
            "the setting \"spec_cipher_key\" is not a key the table cipher takes (24 characters)");
    return std::nullopt;
}

// The settings come first because the configuration is filled from them; the scene comes last
// because it needs the app, its settings and its art.
std::unique_ptr<engine::App> Game::CreateApp(const CommandLine::Options& options) {
    const auto dataDir = engine::DataFolder::Locate(options.dataDir);
    const auto resourcesDir = engine::Resources::Locate(options.resources);
    const tables::Settings loaded = LoadSettings(options, resourcesDir, dataDir);
    // In force while the app is made; then the app owns its own copy.
    tables::Settings::Install(loaded);

    engine::AppConfig config;
    config.dataDir = dataDir;
    config.resourcesDir = resourcesDir;
    config.randomSeed = options.seed;
    // Both are needed: a windowed run does not get the virtual clock, even with --fast.
    config.virtualWallClock = options.headless && options.fast;
    // A headless run has nobody listening; it keeps the silent backend.
    config.openAudio = !options.headless;
    const auto& settings = tables::Settings::Instance();
    config.obscuredPrefsSecret = settings.Get("obscured_prefs_secret", config.obscuredPrefsSecret);
    config.prefsMaxBytes = settings.GetSize("prefs_file_max_bytes", config.prefsMaxBytes);
    auto app = std::make_unique<engine::App>(config);
    // Lend gets a pointer to the copy inside the app, so it must not be used once the app is gone.
    tables::Settings::Lend(&app->Emplace<tables::Settings>(loaded));
    app->Emplace<CommandLine::Options>(options);
    engine::art::LoadInto(*app, GameArt::Request());
    // SaveRecording tests the same two options; a windowed run ignores --record-audio.
    if (options.headless && options.recordAudio) {
        // Mixed as the frames pass, so a fast run records the seconds of its own clock.
        app->GetAudio().OpenOffline();
        app->GetAudio().StartRecording(MAX_RECORDING_SECONDS);
    }
    // The editor's "open all" setting unlocks every pack.
    EditorConfiguration::InstallPackLockSwitch();
    BuildStartScene(*app);
    return app;
}

// Players get the start node switched off until the gate is accepted; in the editor it stays on
// and no gate is built. The FirstLoad scene is only registered here, not built.
void Game::BuildStartScene(engine::App& app) {
    engine::World& world = app.GetWorld();
    auto& scenes = SceneControlManager::Instance();
    // Captures the app by reference, so the loader must not run after the app is gone.
    scenes.sceneLoaders[SceneType::FirstLoad] = [&app] { BuildFirstLoad(app); };

    // The fade overlay lives for the whole run and is kept above every scene.
    engine::Node& overlay = world.CreateRoot("SceneLoading");
    overlay.Stretch();
    scenes.sceneChangeLoading = &UISceneLoading::Build(overlay);

    engine::Node& start = world.CreateRoot("FirstLoadTemplate");
    start.Stretch();
    start.AddComponent<SceneFirstLoadTemplate>();
    // The players' age gate has nothing to ask a level maker: the editor starts at once.
    if (tables::Settings::Instance().GetBool("editor")) return;
    start.SetActive(false);  // begins once the families-policy gate is passed
    auto& gate = PopupPloverGoogleFamiliesPolicy::Build(world.CreateRoot("FamiliesPolicy"));
    // Once the player data has loaded it has stored this run's login time: ask it instead.
    static_assert(std::string_view(PlayerDataManager::KEY_LAST_LOGIN) ==
                  PopupPloverGoogleFamiliesPolicy::PREF_LAST_LOGIN);
    // The gate's own function is copied into the lambda before the assignment replaces it. Calling
    // gate.isFirstAppInstall from inside would call this lambda again without end.
    gate.isFirstAppInstall = [ownAnswer = gate.isFirstAppInstall] {
        if (PlayerDataManager::Exists()) return PlayerDataManager::Instance().IsFirstAppInstall;
        return ownAnswer();
    };
    // The start node may be gone by the time the player accepts; the weak handle then gives null
    // and nothing happens.
    engine::Weak<engine::Node> startNode(&start);
    gate.acceptEvent = [startNode] {
        if (engine::Node* s = startNode.Get()) s->SetActive(true);
    };
}

// The game's screens, bars and popups (popups above the screens), and the effects layer.
void Game::BuildGameScreens(engine::Node& scene, ScreenManager& screenManager) {
    auto rewarded = [](std::function<void(bool)> done) {
        AdNetworkManager::Instance().ShowRewardAVIAd(std::move(done));
    };
    // The order of creation decides what covers what: background first, then the screens, then the
    // popup layer. Moving a call can hide one behind another.
    engine::Node& screensRoot = UiBuild::FullScreen(scene, "Screens", UiBuild::BACKGROUND);
    GameBackground::Build(screensRoot);         // behind every screen
    screensRoot.AddComponent<AdBannerInset>();  // the banner's strip stays clear of the screens
    GameScreen& gameScreen = GameScreenWiring::Build(screensRoot);
    gameScreen.hooks.showRewardedAd = rewarded;
    gameScreen.hooks.canRewardFreeCoin = &PopupFreeCoin::CanRewardFreeCoin;
    screenManager.AddScreen(gameScreen);
    if (auto* early = ServiceRegistry::Get<Plover::PopupManager>()) {
        // Made on demand before this scene existed: its layer would sit below the screens.
        early->GetNode().Destroy();
    }
    engine::Node& popupLayer = scene.CreateChild("Popups");
    auto& popups = popupLayer.AddComponent<Plover::PopupManager>();
    popups.m_PopupList.AddPopup(PopupType::PopupCommonYesNo, &PopupCommon::BuildYesNo);
    popups.m_PopupList.AddPopup(PopupType::PopupCommonInfo, &PopupCommon::BuildInfo);
    popups.m_PopupList.AddPopup(PopupType::PopupCommonAlarm, &PopupCommon::BuildAlarm);
    popups.m_PopupList.AddPopup(PopupType::PopupLoading, &PopupLoading::Build);
    PopupCrossPromotion::Register(popups);
    NavigationScreens::Build(screensRoot, screenManager, popups);
    // Looked up after NavigationScreens::Build; without a "Bars" child there is nothing to inset.
    if (engine::Node* bars = scene.FindChild("Bars")) bars->AddComponent<AdBannerInset>();
    EffectManager::Build(scene);
}

namespace {

// The framework's services; the screen manager is returned for the hooks that need it.
ScreenManager& AddFrameworkServices(engine::Node& services, bool editMode) {
    services.AddComponent<GameEventManager>();
    services.AddComponent<SaveManager>();
    services.AddComponent<SoundManager>();
    services.AddComponent<CurrencyManager>();
    auto& uiManager = services.AddComponent<UIManager>();
    uiManager.hooks.sendResume = [] { (void)NetRequestResume::Request(); };
    services.AddComponent<AdNetworkManager>();
    // The editor keeps the manager but leaves this hook unset, so UIManager is given nothing to
    // start the adverts with.
    if (!editMode) uiManager.hooks.adNetworkInit = [] { AdNetworkManager::Instance().AdNetworkInit(); };
    auto& screenManager = services.AddComponent<ScreenManager>();
    // An advert on screen holds the back key: the game underneath does not move.
    screenManager.hooks.isBackKeyHeld = [] { return AdNetworkManager::IsAdvertOnScreen(); };
    return screenManager;
}

// The game's own managers and the level session.
void AddGameManagers(engine::Node& services, ScreenManager& screenManager) {
    services.AddComponent<IRVManager>();
    services.AddComponent<NetworkManager>();
    services.AddComponent<GameServerLogManager>();
    services.AddComponent<LocalizingStringManager>();
    services.AddComponent<IAPManager>();
    SessionServices::Install(services, screenManager);
}

// Rewarded adverts and the banner for the store's offers.
void WireStoreAdverts() {
    auto rewarded = [](std::function<void(bool)> done) {
        AdNetworkManager::Instance().ShowRewardAVIAd(std::move(done));
    };
    // ShowRewardedAd() gives access to the stored function, and this assignment replaces it. When
    // the advert reports false, onEarned is not called, so the shop hears nothing of an unearned
    // reward.
    PopupShop::ShowRewardedAd() = [rewarded](std::function<void()> onEarned) {
        rewarded([onEarned](bool earned) {
            if (earned && onEarned) onEarned();
        });
    };
    SubscriptionHelper::SetBannerVisible() = [](bool visible) {
        if (visible)
            AdNetworkManager::Instance().ShowBanner();
        else
            AdNetworkManager::Instance().HideBanner();
    };
}

// Attribution, push notifications and cross-promotion, in that order, once the home screen is up.
void StartServices() {
    // Each of the three services may be missing and is then skipped without holding up the others.
    if (auto* attribution = AttributionService::Instance()) {
        attribution->SetCustomUserId(NetCommonData::GetDeviceID());
        attribution->Init();
    }
    if (auto* push = PushNotificationService::Instance()) {
        push->Initialize(NetCommonData::GetPushAppId(), PushNotificationService::Options{});
        // Added after Initialize, as the service asks. The condition is a function and not a
        // value, so a reward claimed later in the session is taken into account.
        push->AddReminder("daily_reward", "Daily reward", "Your daily gift is ready.",
                          [] { return !PopupDailyReward::ClaimedToday(); });
        push->PromptForPushNotifications();
    }
    if (auto* promotion = PloverCrossPromotion::Instance()) promotion->LoadData();
}

// Start-up: tables, then the level session and the home screen.
StartupHooks GameStartupHooks(ScreenManager& screenManager) {
    // Collects the steps without running them. The hook for the screen manager holds a reference,
    // so it must not be called once the services node is gone.
    StartupHooks hooks;
    hooks.initAnalytics = [] {
        // An empty "analytics_token" still lets Initialize send its own report, but CheckUsable
        // then drops the later ones.
        Quillmor::Analytics::QAppEvent::Initialize(tables::Settings::Instance().Get("analytics_token"), "");
        FBAppEvent::InitSdk();
    };
    hooks.setFrameRate = [] { TargetFrameRate::Set(TargetFrameRate::DEFAULT); };
    // Needs initAnalytics to have run, as ReportProgress does nothing without a client and a
    // token.
    hooks.reportAnalyticsProgress = [] { Quillmor::Analytics::QAppEvent::ReportProgress(0); };
    hooks.gameManagerInit = [] {
        if (GameManager* game = GameManager::Instance()) game->Init();
    };
    hooks.screenManagerInit = [&screenManager] { screenManager.Init(); };
    hooks.startServices = &StartServices;
    return hooks;
}

}  // namespace

// The services go in first, because the screens and the hooks need the screen manager that comes
// with them. In edit mode the game's screens are left out and the level editor is built in their
// place.
void Game::BuildFirstLoad(engine::App& app) {
    engine::World& world = app.GetWorld();
    engine::Node& scene = world.CreateRoot("FirstLoad");
    scene.Stretch();
    scene.AddComponent<SceneFirstLoad>();

    // The level editor is a scene of its own: the services, the editor, and nothing of the game's
    // screens, popups or adverts behind it.
    const bool editMode = tables::Settings::Instance().GetBool("editor");

    engine::Node& services = scene.CreateChild("Services");
    ScreenManager& screenManager = AddFrameworkServices(services, editMode);
    AddGameManagers(services, screenManager);
    WireStoreAdverts();

    if (!editMode) BuildGameScreens(scene, screenManager);

    StartupHooks hooks = GameStartupHooks(screenManager);
    if (editMode) {
        LevelCreator::Build(scene);
        // Set before the hooks are moved into FirstLoadObject; outside edit mode this function
        // leaves it alone.
        hooks.levelCreatorInit = [] {
            if (LevelCreator* editor = LevelCreator::Instance()) editor->Init();
            if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayMusicFor("editor");
        };
    }
    FirstLoadObject& firstLoad = FirstLoadObject::Build(scene, std::move(hooks));
    firstLoad.editMode = editMode;

    // The fade overlay stays on top.
    if (engine::Node* overlay = world.FindRoot("SceneLoading")) overlay->SetAsLastSibling();
}

// True also covers a run that was not asked to record, so Run can call this without a test of its
// own and turn false into exit code 1.
bool Game::SaveRecording(engine::App& app, const CommandLine::Options& options) {
    if (!options.headless || !options.recordAudio) return true;
    engine::Audio& audio = app.GetAudio();
    const int channels = audio.DeviceChannels();
    const int rate = audio.DeviceRate();
    if (engine::WriteWav(*options.recordAudio, audio.StopRecording(), channels, rate)) return true;
    std::fprintf(stderr, "tessara: could not write the audio recording\n");
    return false;
}

// The tests form a ranking: --level wins over --layout-report, then come --upload-pack, --autoplay
// and --headless, and a window is what remains. Unusable settings end the run with 2 before any of
// them.
int Game::Run(const CommandLine::Options& options) {
    // Checked before anything is opened, so a broken settings file changes nothing stored.
    const auto settings = LoadSettings(options, engine::Resources::Locate(options.resources),
                                       engine::DataFolder::Locate(options.dataDir));
    if (auto problem = SettingsProblem(settings)) {
        std::fprintf(stderr, "tessara: %s\n", problem->c_str());
        return 2;
    }
    if (options.level) {
        SingleLevelOptions single;
        single.level = *options.level;
        single.obstacle = options.obstacle;
        single.rotate = options.rotate;
        single.headless = options.headless;
        single.fast = options.fast;
        // What counts here is whether --autoplay was given; with "--autoplay 5" the 5 is not
        // passed on.
        single.autoplay = options.autoplay.has_value();
        single.keyboard = options.keyboard;
        single.dataDir = options.dataDir;
        single.resourcesDir = options.resources;
        single.seed = options.seed;
        single.frames = options.frames;
        single.screenshot = options.screenshot;
        return RunSingleLevel(single);
    }
    // Comes before CreateApp because the report changes the options and makes an app of its own.
    if (options.layoutReport) return RunLayoutReport(options);
    auto app = CreateApp(options);
    if (options.uploadPack) return PackUploadCommand::Run(*app, *options.uploadPack, TargetFrameRate::Get());
    if (options.autoplay) {
        int rc = RunJourneyAutoplay(*app, *options.autoplay);
        if (rc == 0 && options.buy) rc = RunHeadlessPurchase(*app, *options.buy);
        // The save stands left of the && so that it also runs after a failed play; that run's exit
        // code is kept, and 1 is given when saving is the sole failure.
        if (!SaveRecording(*app, options) && rc == 0) rc = 1;
        return rc;
    }
    if (options.headless) {
        engine::HeadlessRunner::Options ro;
        // "--window 720x1280" sets width 720 and height 1280; without it the runner's own defaults
        // stay.
        if (options.window) std::tie(ro.width, ro.height) = *options.window;
        ro.fast = options.fast;
        ro.framesPerSecond = TargetFrameRate::Get();
        engine::HeadlessRunner runner(*app, ro);
        if (options.frames) {
            // Quit is asked before each step, so a game that quits during step 10 of 100 takes no
            // further one; --frames 0 takes none at all.
            for (int i = 0; i < *options.frames && !app->QuitRequested(); ++i) runner.Step(1);
        } else {
            runner.RunUntilQuit();
        }
        if (options.screenshot && !runner.Screenshot(*options.screenshot)) {
            std::fprintf(stderr, "tessara: could not write the screenshot\n");
            return 1;
        }
        return SaveRecording(*app, options) ? 0 : 1;
    }
    engine::WindowOptions wo;
    wo.framesPerSecond = TargetFrameRate::Get();
    // The app is moved away here, so nothing below may use it; the frame rate is read beforehand.
    return engine::RunAppWindowed(std::move(app), wo);
}

// options is a copy, so the changes below do not reach the caller. layoutReport must hold a path,
// because it is dereferenced without a test; Run checks it before the call.
int Game::RunLayoutReport(CommandLine::Options options) {
    // A new player's game, offline, on a folder of its own unless one is named: the walk starts
    // every level and would leave its traces in a player's progress.
    std::optional<std::filesystem::path> scratch;
    if (!options.dataDir) {
        std::random_device rd;
        scratch = std::filesystem::temp_directory_path() /
                  ("tessara-layout-" + std::to_string(rd()) + std::to_string(rd()));
        options.dataDir = scratch;
    }
    // CreateApp acts on these: headless with fast selects the virtual clock, and offline sets
    // "offline", under which QAppEvent::Post starts no request.
    options.headless = true;
    options.fast = true;
    options.offline = true;
    const auto [width, height] = options.window.value_or(std::pair{720, 1280});
    int code = 1;
    {
        // The inner block destroys the app before the folder is removed, so the app cannot write
        // into it afterwards. The exit code is declared outside the block to outlive it.
        auto app = CreateApp(options);
        LayoutReport::Options ro;
        ro.pictures = options.screenshot;
        code = LayoutReport::Run(*app, width, height, *options.layoutReport, ro);
    }
    // The error_code form reports a failed removal here instead of throwing, so it does not change
    // the exit code. A folder named by --data-dir is not removed, as scratch is then empty.
    std::error_code ignored;
    if (scratch) std::filesystem::remove_all(*scratch, ignored);
    return code;
}
