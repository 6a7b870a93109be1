#include "board/GameScreen.h"

#include <cstdio>
#include <memory>

#include "analytics/FBAppEvent.h"
#include "board/GameArea.h"
#include "board/RewardHintUI.h"
#include "server/GameOptions.h"
#include "economy/HintPayment.h"
#include "economy/PlayerDataManager.h"
#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "progression/BottomUI.h"
#include "progression/GameManager.h"
#include "progression/LevelSaveData.h"
#include "progression/PackInfo.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"
#include "shell/SoundManager.h"
#include "shell/UiBuild.h"

namespace {

void PlayClick() {
    if (SoundManager* sounds = SoundManager::Instance()) sounds->Play("btn-click");
}

}  // namespace

GameScreen& GameScreen::Build(engine::Node& parent) {
    engine::Node& node = parent.CreateChild("game");
    node.Stretch();
    GameArea& area = GameArea::Create(node);
    ConnectBoardToSession(area);
    engine::Text& title = UiBuild::Label(node, "", 44, {600, 64}, {0, 480}, UiBuild::TEXT_LIGHT, true);
    auto& screen = node.AddComponent<GameScreen>();
    screen.id = "game";
    screen.gameArea = &area;
    screen.gameLevelText = &title;
    // Beside the title, clear of the board and of both bars.
    engine::Weak<GameScreen> self(&screen);
    screen.undoButton = &UiBuild::ButtonWithLabel(
        node, "UNDO", {150, 64}, {270, 480}, UiBuild::PRIMARY,
        [self] {
            if (GameScreen* s = self.Get()) s->OnUndoClicked();
        },
        30);
    screen.undoButton->GetNode().SetName("undo_button");

    RewardHintUI& offer = RewardHintUI::Build(node);
    screen.adHintReward = &offer;
    offer.durationOption = [] {
        return GameOptions::GetOptionValue(GameOptions::AD_HINT_MISS_DURATION, RewardHintUI::DEFAULT_DURATION);
    };
    offer.onClicked = [self] {
        if (GameScreen* s = self.Get()) s->OnHintClicked(true);
    };
    engine::Weak<RewardHintUI> hint(&offer);
    screen.hooks.isRewardHintActive = [hint] { return hint.Get() != nullptr && RewardHintUI::State; };
    screen.hooks.hideRewardHint = [hint](bool immediate) {
        if (RewardHintUI* o = hint.Get()) o->HideUI(immediate);
    };
    return screen;
}

void GameScreen::Initialize() {
    if (initialized) return;
    initialized = true;
    Screen::Initialize();
    if (GameArea* area = gameArea.Get()) area->Initialize();
    ConnectBottomBar();
    GameEventManager::Listen("LevelStarted", EventHandler::Bind(this, &GameScreen::OnLevelStarted));
    GameEventManager::Listen("LevelReset", EventHandler::Bind(this, &GameScreen::OnLevelReset));
}

void GameScreen::ConnectBottomBar() {
    // The hint and reset buttons live in the bottom bar; a bar left unconnected calls this screen.
    BottomUI* bar = FindLiveComponent<BottomUI>();
    if (!bar) return;
    engine::Weak<GameScreen> self(this);
    if (!bar->onHintClicked)
        bar->onHintClicked = [self] {
            if (GameScreen* s = self.Get()) s->OnHintClicked(false);
        };
    if (!bar->onResetClicked)
        bar->onResetClicked = [self] {
            if (GameScreen* s = self.Get()) s->OnResetClicked();
        };
    if (!bottomHitnButtonRect.Get()) bottomHitnButtonRect = bar->buttonHint.Get();
}

void GameScreen::OnDestroy() {
    if (GameEventManager* bus = GameEventManager::Instance()) {
        bus->UnRegisterEventHandler("LevelStarted", EventHandler::Bind(this, &GameScreen::OnLevelStarted));
        bus->UnRegisterEventHandler("LevelReset", EventHandler::Bind(this, &GameScreen::OnLevelReset));
    }
}

void GameScreen::Update() {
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
    const GameManager* gm = GameManager::Instance();
    if (engine::Text* title = gameLevelText.Get()) {
        if (gm && gm->ActivePackInfo && gm->ActiveLevelData)
            title->SetText("LEVEL " + std::to_string(gm->ActiveLevelData->LevelIndex() + 1));
        else
            title->SetText("Daily Mission");
    }
    if (SetupGameArea()) GameEventManager::Send("SetupGameAreaFinished");
}

void GameScreen::OnLevelReset(const std::string& /*eventId*/, const EventData& /*data*/) {
    OnResetClicked();
}

// Adapter until the session connects to the board's signal itself: the board reports every
// placement through GameArea::shapePlaced, and this forwards it to GameManager::SetShapePlaced.
void GameScreen::ConnectBoardToSession(GameArea& area) {
    area.shapePlaced.AddListener([](const LevelData::Shape& shape, const std::optional<CellPos>& cell) {
        if (GameManager* gm = GameManager::Instance()) gm->SetShapePlaced(shape, cell);
    });
    engine::Weak<GameArea> board(&area);
    area.movesChanged.AddListener([board](const std::vector<BoardMove>& moves) {
        GameManager* gm = GameManager::Instance();
        const GameArea* a = board.Get();
        if (!gm || !a || !gm->IsLevelDataAvailable()) return;
        LevelSaveData& record = *gm->ActiveLevelSaveData;
        record.undoMoves = moves;
        // A turn at home is a move of its own now, so the record keeps it even before a drop.
        for (const BoardState::Piece& p : a->Board().Pieces())
            if (p.index >= 0 && static_cast<std::size_t>(p.index) < record.rotateCounts.size())
                record.rotateCounts[static_cast<std::size_t>(p.index)] = p.turns;
    });
}

BoardRecord GameScreen::RecordOf(const LevelSaveData& record) {
    return {record.placedCellPositions, record.rotateCounts, record.hintsPlaced, record.undoMoves};
}

BoardConfig GameScreen::SessionBoardConfig(const GameManager& gm, bool afterReset) {
    BoardConfig config;
    config.rotateMode = gm.ActivePackInfo && gm.ActivePackInfo->IsRotateModePack;
    config.holdingWidth = HoldingLayout::WIDTH;
    config.holdingHeight = HoldingLayout::HeightFor(config.rotateMode);
    config.colorIndex = gm.ActiveLevelData ? gm.ActiveLevelData->LevelIndex() : 0;
    // A completed level of a pack opens read-only, showing its solution, until it is reset.
    config.inputLock = !afterReset && gm.ActiveLevelData && gm.ActiveLevelObstacleData &&
                       gm.IsLevelCompleted(*gm.ActiveLevelData);
    return config;
}

bool GameScreen::SetupGameArea(bool afterReset) {
    GameManager* gm = GameManager::Instance();
    GameArea* area = gameArea.Get();
    if (!gm || !area || !gm->IsLevelDataAvailable()) return false;
    LevelData& level = *gm->ActiveLevelData;
    if (area->SetupLevel(level, RecordOf(*gm->ActiveLevelSaveData), gm->ActiveLevelObstacleData,
                         SessionBoardConfig(*gm, afterReset)))
        return true;
    // A damaged level: say so, and go back to where the player came from.
    const std::string problem =
        !level.ParseError().empty()
            ? level.ParseError()
            : (gm->ActiveLevelObstacleData ? gm->ActiveLevelObstacleData->ParseError() : std::string());
    std::fprintf(stderr, "tessara: level %s cannot be played: %s\n", level.Id().c_str(), problem.c_str());
    if (Plover::PopupManager::Exists())
        Plover::PopupManager::Instance().OpenCommonPopup(
            PopupType::PopupCommonAlarm, "LEVEL UNAVAILABLE",
            "This level is damaged and cannot be played. Please try another level.");
    if (ScreenManager* screens = ScreenManager::Instance(); screens && screens->CurrentScreenId() == "game")
        screens->Back();
    return false;
}

void GameScreen::OnResetClicked() {
    PlayClick();
    if (GameManager* gm = GameManager::Instance()) {
        gm->ResetActiveLevel();
        // A fresh board has nothing to take back.
        if (gm->IsLevelDataAvailable()) gm->ActiveLevelSaveData->undoMoves.clear();
    }
    SetupGameArea(true);
}

void GameScreen::OnHintClicked(bool adReward) {
    PlayClick();
    // A board shown read-only draws no hint, so it must not charge for one either.
    if (const GameArea* area = gameArea.Get(); area && area->InputLocked()) return;
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    int piece = -1;
    if (!gm->TryUseHint(piece)) return;

    if (adReward && hooks.isRewardHintActive && hooks.isRewardHintActive()) {
        if (hooks.showRewardedAd) {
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
    const HintPayment::Result paid = HintPayment::Pay(hooks.canRewardFreeCoin);
    if (paid == HintPayment::Result::PaidWithCoins) ShowUseCoinEffect();
    if (HintPayment::Paid(paid)) UseHint(piece);
}

void GameScreen::UseHint(int shapeIndex) {
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->IsLevelDataAvailable()) return;
    gm->ActiveLevelSaveData->hintsPlaced.push_back(shapeIndex);
    PlayerDataManager::Instance().AddItemUsed(ItemType::Hint, 1);
    gm->HintUsed = true;
    if (GameArea* area = gameArea.Get()) area->DisplayHint(shapeIndex);
    GameEventManager::Send("UsedHintCount");
    if (hooks.hideRewardHint) hooks.hideRewardHint(false);
    FBAppEvent::SendHintUsed();
}

void GameScreen::ShowUseCoinEffect() {
    engine::Vec2 point{};
    if (engine::Node* rect = bottomHitnButtonRect.Get()) point = rect->LocalToScreen({0.0f, 0.0f});
    GameEventManager::Send("CoinEffectEventId", {10, point});
}
