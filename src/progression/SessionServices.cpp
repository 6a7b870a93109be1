#include "progression/SessionServices.h"

#include <string>

#include "analytics/PopupCrossPromotion.h"
#include "board/GameEvents.h"
#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "monetisation/AdViewController.h"
#include "progression/GameManager.h"
#include "shell/GameEventManager.h"
#include "shell/ScreenManager.h"
#include "shell/SoundManager.h"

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

    if (SoundManager* sounds = SoundManager::Instance()) InstallMusic(*sounds);
    ScreenManagerHooks& hooks = screens.hooks;
    // Back on the home screen offers the exit popup, which closes the app.
    hooks.quit = [] { PopupCrossPromotion::OpenOrQuit(); };
    // A first-time player is taken from the home screen straight into the first level.
    hooks.routeShow = [&screens](const std::string& requested) -> std::string {
        GameManager* game = GameManager::Instance();
        const bool firstRun = PlayerDataManager::Instance().IsFirstAppInstall && (!game || game->GamePlayCount == 0);
        if (!firstRun) return requested;
        if (screens.CurrentScreenId() != "main") return {};
        if (game) game->StartFirstLevel();
        return "game";
    };
    hooks.leaveByBack = [](const std::string& leaving) -> BackRoute {
        if (leaving != "game") return {};
        GameManager* game = GameManager::Instance();
        if (game) game->OnExitLevel();
        GameEventManager::Send(GameEvents::LEVEL_EXIT);
        if (game && game->adViewController) {
            game->adViewController->gameToLobbyCount += 1;
            game->CheckInterstitial();
        }
        // The first exit from the first level leads to the bundle list, home behind it.
        PlayerDataManager& player = PlayerDataManager::Instance();
        if (!player.IsFirstAppInstall) return {};
        player.IsFirstAppInstall = false;
        return {"bundle", "main"};
    };
    // A solved level waits for its popup; the back key must not leave it half finished.
    hooks.canLeaveScreen = [] {
        GameManager* game = GameManager::Instance();
        return !game || !game->IsCompletionRunning();
    };
}

void SessionServices::InstallMusic(SoundManager& sounds) {
    sounds.screenMusic = {{{"game", SoundManager::PLAY_MUSIC}, {"editor", SoundManager::CALM_MUSIC}},
                          {"main", "game"}};
}
