#include "progression/SessionServices.h"

#include "analytics/FBAppEvent.h"
#include "economy/PlayerDataManager.h"
#include "engine/Node.h"
#include "monetisation/AdViewController.h"
#include "progression/GameManager.h"
#include "shell/ScreenManager.h"

void SessionServices::Install(engine::Node& services, ScreenManager& screens) {
    if (!PlayerDataManager::Exists())
        services.CreateChild("PlayerDataManager").AddComponent<PlayerDataManager>();
    if (!GameManager::Instance()) services.CreateChild("GameManager").AddComponent<GameManager>();

    ScreenManagerHooks& hooks = screens.hooks;
    hooks.isFirstAppInstall = [] { return PlayerDataManager::Instance().IsFirstAppInstall; };
    hooks.setFirstAppInstall = [](bool value) { PlayerDataManager::Instance().IsFirstAppInstall = value; };
    hooks.gamePlayCount = [] {
        GameManager* game = GameManager::Instance();
        return game ? game->GamePlayCount : 0;
    };
    hooks.startFirstLevel = [] {
        if (GameManager* game = GameManager::Instance()) game->StartFirstLevel();
    };
    hooks.onExitLevel = [] {
        if (GameManager* game = GameManager::Instance()) game->OnExitLevel();
    };
    hooks.afterLevelExit = [] {
        GameManager* game = GameManager::Instance();
        if (!game) return;
        if (game->adViewController) {
            game->adViewController->gameToLobbyCount += 1;
            game->CheckInterstitial();
        }
        if (game->ActivePackInfo) FBAppEvent::SendLevelFail();
    };
}
