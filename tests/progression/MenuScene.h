#pragma once

#include <memory>
#include <string>
#include <vector>

#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "engine/headless/HeadlessRunner.h"
#include "progression/GameManager.h"
#include "progression/NavigationScreens.h"
#include "progression/PackInfo.h"
#include "progression/SessionServices.h"
#include "shell/CurrencyManager.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/SaveManager.h"
#include "shell/Screen.h"
#include "shell/ScreenManager.h"

// The game's menus on a running app, built in two steps as the game builds them: first the
// session's services under "Services" of the scene root "FirstLoad"; then, once the test has put
// its packs in and its "game" page on the screens root, the popup layer and the navigation screens,
// with the home screen opened.
struct MenuServices {
    engine::Node& scene;
    ScreenManager& screens;
    GameManager& game;
};

inline MenuServices InstallMenuServices(engine::App& app) {
    engine::Node& scene = app.GetWorld().CreateRoot("FirstLoad");
    scene.Stretch();
    engine::Node& services = scene.CreateChild("Services");
    services.AddComponent<SaveManager>();
    services.AddComponent<GameEventManager>();
    services.AddComponent<CurrencyManager>();
    auto& screens = services.AddComponent<ScreenManager>();
    SessionServices::Install(services, screens);
    return {scene, screens, *GameManager::Instance()};
}

struct OpenedMenus {
    Plover::PopupManager& popups;
    NavigationScreens::Built built;
};

// The game page goes in after the navigation screens, as in the game. firstRun: a new install,
// which the game takes straight into a level.
inline OpenedMenus OpenMenus(engine::HeadlessRunner& runner, const MenuServices& menu,
                             engine::Node& screensRoot, Screen& gamePage, bool firstRun) {
    auto& popups = menu.scene.CreateChild("Popups").AddComponent<Plover::PopupManager>();
    NavigationScreens::Built built = NavigationScreens::Build(screensRoot, menu.screens, popups);
    menu.screens.AddScreen(gamePage);
    runner.Step(1);
    PlayerDataManager::Instance().IsFirstAppInstall = firstRun;
    menu.screens.Init();
    runner.Step(30);
    return {popups, built};
}

// A pack of sixty copies of one small level.
inline std::unique_ptr<PackInfo> SixtyLevelPack(const std::string& id) {
    auto pack = std::make_unique<PackInfo>();
    pack->packId = id;
    pack->SetLevelTexts(std::vector<std::string>(60, "2,3,2,2,3,0,3,3"), {});
    return pack;
}
