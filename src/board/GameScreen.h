#pragma once

#include <functional>
#include <string>

#include "board/BoardConfig.h"
#include "board/BoardRecord.h"
#include "engine/Object.h"
#include "shell/EventArg.h"
#include "shell/Screen.h"

class GameArea;
class GameManager;
class LevelSaveData;
class RewardHintUI;
namespace engine {
class Button;
class Node;
class Text;
}  // namespace engine

// What the game screen needs from services that live elsewhere (the advert service, the free-coin
// popup; the rewarded-hint offer is the screen's own and fills its two hooks when built). An empty
// hook answers false or does nothing.
struct GameScreenHooks {
    // RewardHintUI.State: the rewarded-hint offer is showing.
    std::function<bool()> isRewardHintActive;
    // AdNetworkManager.ShowRewardAVIAd: shows a rewarded advert, then reports success.
    std::function<void(std::function<void(bool success)>)> showRewardedAd;
    // PopupFreeCoin.CanRewardFreeCoin.
    std::function<bool()> canRewardFreeCoin;
    // RewardHintUI.HideUI(immediate).
    std::function<void(bool immediate)> hideRewardHint;
};

// The screen "game": the board, the level title, and the hint and reset actions (their buttons
// live in the bottom bar, which calls OnHintClicked and OnResetClicked).
class GameScreen : public Screen {
public:
    engine::Weak<GameArea> gameArea;
    engine::Weak<engine::Text> gameLevelText;
    // The rewarded-hint offer; the screen fills isRewardHintActive and hideRewardHint with it.
    engine::Weak<RewardHintUI> adHintReward;
    // The hint button's rectangle: where the coin effect starts.
    engine::Weak<engine::Node> bottomHitnButtonRect;
    // Takes back the last move; shown dimmed while there is nothing to take back.
    engine::Weak<engine::Button> undoButton;
    GameScreenHooks hooks;

    // The screen with its board and title under parent, registered as "game".
    static GameScreen& Build(engine::Node& parent);

    void Initialize() override;
    void OnHiding() override;
    void OnDestroy() override;

    void OnResetClicked();
    void OnUndoClicked();
    void Update() override;
    void OnHintClicked(bool adReward);
    void UseHint(int shapeIndex);
    // Sets the board up for the session's active level; afterReset opens even a completed level
    // for play. A level text that cannot be parsed leaves the board and the screen as they were
    // and shows a message instead. Answers whether the board was set up.
    bool SetupGameArea(bool afterReset = false);
    // The board settings of the session's active level.
    [[nodiscard]] static BoardConfig SessionBoardConfig(const GameManager& session, bool afterReset);
    // What the session's record of a level holds for the board.
    [[nodiscard]] static BoardRecord RecordOf(const LevelSaveData& record);
    // Reports the board's placements to the session, and keeps the session's record of the moves
    // (and of the turns of resting pieces, which undo relies on) up to date.
    static void ConnectBoardToSession(GameArea& area);
    void ShowUseCoinEffect();
    // Hooks the bottom bar's hint and reset buttons (and the coin effect's start) to this screen.
    void ConnectBottomBar();

private:
    void OnLevelStarted(const std::string& eventId, const EventData& data);
    void OnLevelReset(const std::string& eventId, const EventData& data);
    bool initialized = false;
};
