/*
 * Shows the board alone and lays it out from the current session when a level starts or is reset.
 * Initialize subscribes to both events and both handlers end in SetupGameArea; on a reset the
 * session is reset first, so the board is laid out from the renewed data.
 */
#include "progression/SingleLevelScreen.h"

#include "board/GameArea.h"
#include "progression/GameManager.h"
#include "shell/GameEventManager.h"
#include "shell/UiBuild.h"

SingleLevelScreen& SingleLevelScreen::Build(engine::Node& parent) {
    engine::Node& node = UiBuild::FullScreen(parent, "game", UiBuild::BACKGROUND);
    auto& screen = node.AddComponent<SingleLevelScreen>();
    screen.id = "game";
    screen.gameArea = &GameArea::Create(node);
    return screen;
}

void SingleLevelScreen::Initialize() {
    if (GameArea* area = gameArea.Get()) area->Initialize();
    GameEventManager::Listen("LevelStarted", EventHandler::Bind(this, &SingleLevelScreen::OnLevelStarted));
    GameEventManager::Listen("LevelReset", EventHandler::Bind(this, &SingleLevelScreen::OnLevelReset));
}

void SingleLevelScreen::OnLevelStarted(const std::string&, const EventData&) {
    SetupGameArea();
}

void SingleLevelScreen::OnLevelReset(const std::string&, const EventData&) {
    if (GameManager* game = GameManager::Instance()) game->ResetActiveLevel();
    SetupGameArea();
}

void SingleLevelScreen::SetupGameArea() {
    GameManager* game = GameManager::Instance();
    GameArea* area = gameArea.Get();
    // Without a session, a board or level data the call changes nothing, not even the input lock
    // shared by all boards.
    if (!game || !area || !game->IsLevelDataAvailable()) return;
    GameArea::inputLock = false;
    area->SetupLevel(*game->ActiveLevelData, *game->ActiveLevelSaveData, game->ActiveLevelObstacleData);
}
