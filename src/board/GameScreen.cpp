/*
 * Joins the board to the rest of the game: it builds the play screen, lays out the active level,
 * and handles undo, reset and hints. Levels, payment and adverts are reached only through the
 * hooks, and most of these are tested before use, so an unset one simply drops its step. A level
 * start or reset arrives as an event and ends in SetupGameArea, which asks the hooks for the level
 * and hands it to the board. A hint passes from choosing a piece, through an advert or a payment,
 * to UseHint.
 */
#include "board/GameScreen.h"

#include <cstdio>
#include <memory>

#include "board/GameArea.h"
#include "board/GameEvents.h"
#include "board/RewardHintUI.h"
#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"
#include "shell/SoundManager.h"
#include "shell/UiBuild.h"
#include "board/TutorialHand.h"

GameScreen& GameScreen::Build(engine::Node& parent) {
    engine::Node& node = parent.CreateChild("game");
    node.Stretch();
    GameArea& area = GameArea::Create(node);
    TutorialHand::Attach(area);
    // The title row under the top bar: the title in the middle, the undo button on the right.
    using Bands = UiBuild::Bands;
    engine::Text& title = UiBuild::Label(node, "", 44, {400, 64}, {0, 0}, UiBuild::TEXT_LIGHT, true);
    UiBuild::PlaceAt(title.GetNode(), {0.5f, 1.0f}, {400, 64}, {0, -Bands::TITLE_ROW_CENTRE});
    auto& screen = node.AddComponent<GameScreen>();
    screen.id = "game";
    screen.gameArea = &area;
    screen.gameLevelText = &title;
    // The callbacks hold weak references, so one that is called after the screen has been
    // destroyed finds null and does nothing.
    engine::Weak<GameScreen> self(&screen);
    screen.undoButton = &UiBuild::ButtonWithLabel(
        node, "UNDO", {140, 64}, {}, UiBuild::PRIMARY,
        [self] {
            if (GameScreen* s = self.Get()) s->OnUndoClicked();
        },
        30);
    screen.undoButton->GetNode().SetName("undo_button");
    // The place is measured from the top right corner to the button's centre: 70 is half its width
    // of 140, which leaves its right edge 16 inside the margin.
    UiBuild::PlaceAt(screen.undoButton->GetNode(), {1.0f, 1.0f}, {140, 64},
                     {-Bands::MARGIN - 70.0f - 16.0f, -Bands::TITLE_ROW_CENTRE});

    RewardHintUI& offer = RewardHintUI::Build(node);
    screen.adHintReward = &offer;
    offer.onClicked = [self] {
        if (GameScreen* s = self.Get()) s->OnHintClicked(true);
    };
    engine::Weak<RewardHintUI> hint(&offer);
    // State() is static and says nothing about this particular offer, so the offer's own existence
    // is tested first.
    screen.hooks.isRewardHintActive = [hint] { return hint.Get() != nullptr && RewardHintUI::State(); };
    screen.hooks.hideRewardHint = [hint](bool immediate) {
        if (RewardHintUI* o = hint.Get()) o->HideUI(immediate);
    };
    return screen;
}

void GameScreen::Initialize() {
    // A second call would register both event handlers again, and each event would then be handled
    // twice.
    if (initialized) return;
    initialized = true;
    Screen::Initialize();
    // The board is made ready before the handlers are registered, so no level event can reach it
    // uninitialised.
    if (GameArea* area = gameArea.Get()) area->Initialize();
    if (hooks.connectBars) hooks.connectBars(*this);
    GameEventManager::Listen(GameEvents::LEVEL_STARTED, EventHandler::Bind(this, &GameScreen::OnLevelStarted));
    GameEventManager::Listen(GameEvents::LEVEL_RESET, EventHandler::Bind(this, &GameScreen::OnLevelReset));
}

void GameScreen::OnDestroy() {
    if (GameEventManager* bus = GameEventManager::Instance()) {
        bus->UnRegisterEventHandler(GameEvents::LEVEL_STARTED, EventHandler::Bind(this, &GameScreen::OnLevelStarted));
        bus->UnRegisterEventHandler(GameEvents::LEVEL_RESET, EventHandler::Bind(this, &GameScreen::OnLevelReset));
    }
}

void GameScreen::Update() {
    // The field shrinks or grows when the advert banner comes or goes; the level is laid out
    // again for it (from its record, so nothing of the play is lost) once no piece is in hand.
    if (GameArea* area = gameArea.Get(); area && area->FieldChanged() && !area->PointerHeld() && !area->Animating())
        if (ScreenManager* screens = ScreenManager::Instance(); screens && screens->CurrentScreenId() == "game")
            SetupGameArea();
    // The button follows the board by being checked every frame, and is touched only when its
    // state has to change. This test is looser than GameArea::CanUndo: while a piece is flying or
    // held the button stays lit, and Undo itself refuses the press.
    if (engine::Button* undo = undoButton.Get()) {
        const GameArea* area = gameArea.Get();
        const bool open = area && !area->InputLocked() && !area->Moves().empty();
        if (undo->Interactable() != open) undo->SetInteractable(open);
    }
}

void GameScreen::OnUndoClicked() {
    if (GameArea* area = gameArea.Get()) area->Undo();
}

void GameScreen::OnHiding() {
    if (hooks.hideRewardHint) hooks.hideRewardHint(true);
    Screen::OnHiding();
}

void GameScreen::OnLevelStarted(const std::string& /*eventId*/, const EventData& /*data*/) {
    if (engine::Text* title = gameLevelText.Get(); title && hooks.levelTitle) title->SetText(hooks.levelTitle());
    // Listeners are told only when the level was really laid out, not when it was missing or
    // damaged.
    if (SetupGameArea()) GameEventManager::Send(GameEvents::SETUP_GAME_AREA_FINISHED);
}

void GameScreen::OnLevelReset(const std::string& /*eventId*/, const EventData& /*data*/) {
    OnResetClicked();
}

// Returns true only if the board took the level. With no board, hook or active level it returns
// false quietly; a level the board refuses is also logged and reported to the player.
bool GameScreen::SetupGameArea(bool afterReset) {
    GameArea* area = gameArea.Get();
    // The hook is told whether this follows a reset, and supplies the level together with its
    // saved record, obstacles and settings.
    const std::optional<GameScreenLevel> nowShown = hooks.activeLevel ? hooks.activeLevel(afterReset) : std::nullopt;
    if (!area || !nowShown || !nowShown->level) return false;
    LevelData& level = *nowShown->level;
    if (area->SetupLevel(level, nowShown->record, nowShown->obstacles, nowShown->config)) return true;
    // A damaged level: say so, and go back to where the player came from.
    const std::string problem = !level.ParseError().empty()
                                    ? level.ParseError()
                                    : (nowShown->obstacles ? nowShown->obstacles->ParseError() : std::string());
    std::fprintf(stderr, "tessara: level %s cannot be played: %s\n", level.Id().c_str(), problem.c_str());
    if (Plover::PopupManager::Exists())
        Plover::PopupManager::Instance().OpenCommonPopup(
            PopupType::PopupCommonAlarm, "LEVEL UNAVAILABLE",
            "This level is damaged and cannot be played. Please try another level.");
    // Goes back only while the game screen is the current one; otherwise this would close some
    // other screen.
    if (ScreenManager* screens = ScreenManager::Instance(); screens && screens->CurrentScreenId() == "game")
        screens->Back();
    return false;
}

void GameScreen::OnResetClicked() {
    SoundManager::PlayEffect("btn-click");
    if (hooks.resetLevel) hooks.resetLevel();
    SetupGameArea(true);
}

void GameScreen::OnHintClicked(bool adReward) {
    SoundManager::PlayEffect("btn-click");
    // A board shown read-only draws no hint, so it must not charge for one either.
    if (const GameArea* area = gameArea.Get(); area && area->InputLocked()) return;
    int piece = -1;
    // The piece is chosen before anything is paid or watched, so when there is none to hint at the
    // player is charged nothing.
    if (!hooks.pickHint || !hooks.pickHint(piece)) return;

    if (adReward && hooks.isRewardHintActive && hooks.isRewardHintActive()) {
        if (hooks.showRewardedAd) {
            // The advert's answer may come after this screen is gone, so the callback keeps a weak
            // reference. The flag is shared because the callback may be copied, and all its copies
            // must see the same value.
            engine::Weak<GameScreen> self(this);
            // One watched advert is one hint, however often its reward is reported.
            auto granted = std::make_shared<bool>(false);
            hooks.showRewardedAd([self, piece, granted](bool success) {
                if (!success || *granted) return;
                *granted = true;
                if (GameScreen* s = self.Get()) s->UseHint(piece);
            });
        }
        return;
    }
    // Without a payment hook the answer is NotPaid, and no hint is given. The coin effect belongs
    // to payment in coins alone; any other accepted form goes straight to the hint.
    const HintCharge paid = hooks.payForHint ? hooks.payForHint() : HintCharge::NotPaid;
    if (paid == HintCharge::PaidWithCoins) ShowUseCoinEffect();
    if (paid != HintCharge::NotPaid) UseHint(piece);
}

// Both the advert and the payment end here. The hook has to accept the piece first; only then is
// the hint drawn, the quest condition tested again and the offer hidden with its animation.
void GameScreen::UseHint(int shapeIndex) {
    if (!hooks.hintShown || !hooks.hintShown(shapeIndex)) return;
    if (GameArea* area = gameArea.Get()) area->DisplayHint(shapeIndex);
    GameEventManager::Send(GameEvents::QuestCondition(QuestCondition::UsedHintCount));
    if (hooks.hideRewardHint) hooks.hideRewardHint(false);
}

void GameScreen::ShowUseCoinEffect() {
    engine::Vec2 point{};
    // If the button's node is not set or is gone, the coins start from point (0, 0).
    if (engine::Node* rect = bottomHitnButtonRect.Get()) point = rect->LocalToScreen({0.0f, 0.0f});
    GameEventManager::Send(GameEvents::COIN_EFFECT, {10, point});
}
