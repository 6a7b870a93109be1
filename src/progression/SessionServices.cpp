#include "progression/SessionServices.h"

#include "analytics/PopupCrossPromotion.h"
#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "monetisation/AdViewController.h"
#include "progression/GameManager.h"
#include "shell/ScreenManager.h"

void SessionServices::Install(engine::Node& services, ScreenManager& screens) {
    if (!PlayerDataManager::Exists())
        services.CreateChild("PlayerDataManager").AddComponent<PlayerDataManager>();
    if (!GameManager::Instance()) services.CreateChild("GameManager").AddComponent<GameManager>();
    if (GameManager* game = GameManager::Instance(); game && game->itemDatas.empty()) {
        // The item table: the drawn icons and the localised names.
        const engine::Sprites* sprites = nullptr;
        if (engine::App* app = engine::App::CurrentOrNull()) sprites = &app->GetSprites();
        auto icon = [sprites](const char* name) { return sprites ? sprites->Get(name) : nullptr; };
        game->itemDatas = {{ItemType::Hint, icon("icon_hint"), "ITEM_NAME_HINT"},
                           {ItemType::Coin, icon("icon_coin"), "ITEM_NAME_COIN"},
                           {ItemType::ADRemoved, icon("icon_no_ads"), "ITEM_NAME_ADREMOVED"}};
    }

    ScreenManagerHooks& hooks = screens.hooks;
    hooks.isFirstAppInstall = [] { return PlayerDataManager::Instance().IsFirstAppInstall; };
    // Back on the home screen offers the exit popup, which closes the app.
    hooks.quit = [] { PopupCrossPromotion::OpenOrQuit(); };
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
    // A solved level waits for its popup; the back key must not leave it half finished.
    hooks.canLeaveScreen = [] {
        GameManager* game = GameManager::Instance();
        return !game || !game->IsCompletionRunning();
    };
    hooks.afterLevelExit = [] {
        GameManager* game = GameManager::Instance();
        if (!game) return;
        if (game->adViewController) {
            game->adViewController->gameToLobbyCount += 1;
            game->CheckInterstitial();
        }
    };
}
