#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/Object.h"
#include "level/BoardConfig.h"
#include "level/BoardRecord.h"
#include "shell/EventArg.h"
#include "shell/Screen.h"

class GameArea;
class GameScreen;
class LevelData;
class RewardHintUI;
namespace engine {
class Button;
class Node;
class Text;
}  // namespace engine

// The level the session asks the board to show.
struct GameScreenLevel {
    LevelData* level = nullptr;
    LevelData* obstacles = nullptr;
    BoardRecord record;
    BoardConfig config;
};

// How a hint was paid for: not at all (an offer opened instead), with coins (the coin effect
// shows), or otherwise (an owned hint item).
enum class HintCharge { NotPaid, PaidWithCoins, PaidWithItem };

// What the game screen needs from services that live elsewhere: the level session (the level
// shown, its title, reset and hints), the bars, the advert service and the free-coin popup; the
// rewarded-hint offer is the screen's own and fills its two hooks when built. An empty hook
// answers false or nothing, or does nothing.
struct GameScreenHooks {
    // The title over the board for the session's level.
    std::function<std::string()> levelTitle;
    // The session's active level as the board shows it; none while there is no level.
    std::function<std::optional<GameScreenLevel>(bool afterReset)> activeLevel;
    // Puts the session's level back to its start, with nothing to take back.
    std::function<void()> resetLevel;
    // Picks the piece the next hint shows; false when nothing is left to hint.
    std::function<bool(int& piece)> pickHint;
    // Pays for one hint, or opens what the player can buy instead.
    std::function<HintCharge()> payForHint;
    // A paid (or earned) hint of this piece is to be shown: the session records it, or answers
    // false when there is no level to record it in.
    std::function<bool(int piece)> hintShown;
    // Hooks the bars' buttons to this screen once the screens are set up.
    std::function<void(GameScreen&)> connectBars;
    // RewardHintUI.State: the rewarded-hint offer is showing.
    std::function<bool()> isRewardHintActive;
    // AdNetworkManager.ShowRewardAVIAd: shows a rewarded advert, then reports success.
    std::function<void(std::function<void(bool success)>)> showRewardedAd;
    // PopupFreeCoin.CanRewardFreeCoin.
    std::function<bool()> canRewardFreeCoin;
    // RewardHintUI.HideUI(immediate).
    std::function<void(bool immediate)> hideRewardHint;
};

// The screen "game": the board, the level title, the undo button, and the hint and reset actions
// (their buttons live in the bottom bar, which calls OnHintClicked and OnResetClicked). It knows
// the session only through its hooks.
class GameScreen : public Screen {
public:
    // The board moves its own keyboard focus from piece to piece.
    GameScreen() { ownKeyboardFocus = true; }

    engine::Weak<GameArea> gameArea;
    engine::Weak<engine::Text> gameLevelText;
    // The rewarded-hint offer; the screen fills isRewardHintActive and hideRewardHint with it.
    engine::Weak<RewardHintUI> adHintReward;
    // The hint button's rectangle: where the coin effect starts.
    engine::Weak<engine::Node> bottomHitnButtonRect;
    // Takes back the last move; shown dimmed while there is nothing to take back.
    engine::Weak<engine::Button> undoButton;
    GameScreenHooks hooks;

    // The screen with its board and title under parent, registered as "game"; its session hooks
    // are empty until the session fills them.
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
    void ShowUseCoinEffect();

private:
    void OnLevelStarted(const std::string& eventId, const EventData& data);
    void OnLevelReset(const std::string& eventId, const EventData& data);
    bool initialized = false;
};
