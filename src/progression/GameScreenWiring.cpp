/*
 * Joins the game screen to the session by filling the screen's hooks, so the screen can ask for a
 * title, a level, a reset or a hint without knowing GameManager. The hooks look the manager up
 * again at each call and answer with an empty or false result when it is absent. The hint and
 * reset buttons run the other way, from the bottom bar into the screen. Callbacks that need the
 * screen hold it weakly, since they can outlive it.
 */
#include "progression/GameScreenWiring.h"

#include "analytics/FBAppEvent.h"
#include "board/GameScreen.h"
#include "board/RewardHintUI.h"
#include "economy/HintPayment.h"
#include "economy/PlayerDataManager.h"
#include "engine/Node.h"
#include "progression/BottomUI.h"
#include "progression/GameManager.h"
#include "progression/PackInfo.h"
#include "server/GameOptions.h"
#include "shell/SingletonComponent.h"

namespace GameScreenWiring {

namespace {

// The session with a level to show, or none.
GameManager* ActiveSession() {
    // A missing manager and a manager without level data both give null, so callers need one check
    // before they use the active level's pointers.
    GameManager* gm = GameManager::Instance();
    return gm && gm->IsLevelDataAvailable() ? gm : nullptr;
}

HintCharge Charge(HintPayment::Result paid) {
    switch (paid) {
        case HintPayment::Result::PaidWithCoins:
            return HintCharge::PaidWithCoins;
        case HintPayment::Result::PaidWithItem:
            return HintCharge::PaidWithItem;
        // Any result other than the two payments counts as unpaid, including kinds added later.
        default:
            return HintCharge::NotPaid;
    }
}

// The hint and reset buttons live in the bottom bar; a bar left unconnected calls the screen.
void ConnectBottomBar(GameScreen& screen) {
    BottomUI* bar = FindLiveComponent<BottomUI>();
    if (!bar) return;
    // The bar keeps these callbacks and may live longer than the screen; once the screen is gone
    // they do nothing.
    engine::Weak<GameScreen> self(&screen);
    // A handler that is already set stays in place; the same holds for reset and for the hint
    // button below.
    if (!bar->onHintClicked)
        bar->onHintClicked = [self] {
            if (GameScreen* s = self.Get()) s->OnHintClicked(false);
        };
    if (!bar->onResetClicked)
        bar->onResetClicked = [self] {
            if (GameScreen* s = self.Get()) s->OnResetClicked();
        };
    if (!screen.bottomHitnButtonRect.Get()) screen.bottomHitnButtonRect = bar->buttonHint.Get();
}

}  // namespace

GameScreen& Build(engine::Node& parent) {
    GameScreen& screen = GameScreen::Build(parent);
    Connect(screen);
    return screen;
}

void Connect(GameScreen& screen) {
    GameScreenHooks& hooks = screen.hooks;
    hooks.levelTitle = [] {
        const GameManager* gm = GameManager::Instance();
        // Level indexes start at 0, so index 4 shows as "LEVEL 5". Without a pack or a level the
        // title is the daily mission's.
        if (gm && gm->ActivePackInfo && gm->ActiveLevelData)
            return "LEVEL " + std::to_string(gm->ActiveLevelData->LevelIndex() + 1);
        // Spelled out as a string because both returns of the lambda must have the same type.
        return std::string("Daily Mission");
    };
    hooks.activeLevel = [](bool afterReset) -> std::optional<GameScreenLevel> {
        GameManager* gm = ActiveSession();
        if (!gm) return std::nullopt;
        return GameScreenLevel{gm->ActiveLevelData, gm->ActiveLevelObstacleData, gm->ActiveLevelSaveData->Board(),
                               gm->ActiveBoardConfig(afterReset)};
    };
    hooks.resetLevel = [] {
        GameManager* gm = GameManager::Instance();
        if (!gm) return;
        // The reset comes first and the level is checked only afterwards, because the undo list
        // belongs to the save data that is active once the reset has run.
        gm->ResetActiveLevel();
        // A fresh board has nothing to take back.
        if (gm->IsLevelDataAvailable()) gm->ActiveLevelSaveData->undoMoves.clear();
    };
    hooks.pickHint = [](int& piece) {
        GameManager* gm = GameManager::Instance();
        return gm && gm->TryUseHint(piece);
    };
    engine::Weak<GameScreen> self(&screen);
    // The free-coin hook is read at each payment: the game fills it after the screen is built.
    hooks.payForHint = [self] {
        // If the screen is gone, an empty function is passed instead of its hook.
        GameScreen* s = self.Get();
        return Charge(HintPayment::Pay(s ? s->hooks.canRewardFreeCoin : std::function<bool()>()));
    };
    hooks.hintShown = [](int piece) {
        GameManager* gm = ActiveSession();
        if (!gm) return false;
        // The piece is recorded before the use is counted: GameManager saves at once on the
        // UsedHintCount event, and that save has to contain the hint already.
        gm->ActiveLevelSaveData->hintsPlaced.push_back(piece);
        PlayerDataManager::Instance().AddItemUsed(ItemType::Hint, 1);
        gm->HintUsed = true;
        FBAppEvent::SendHintUsed();
        return true;
    };
    // Only the function is stored here; the bar is looked up when the screen calls it, so it need
    // not exist yet.
    hooks.connectBars = &ConnectBottomBar;
    if (RewardHintUI* offer = screen.adHintReward.Get())
        offer->durationOption = [] {
            // The option is read when the offer asks for it, so a value that arrives after the
            // wiring still counts; DEFAULT_DURATION is the fallback.
            return GameOptions::GetOptionValue(GameOptions::AD_HINT_MISS_DURATION, RewardHintUI::DEFAULT_DURATION);
        };
}

}  // namespace GameScreenWiring
