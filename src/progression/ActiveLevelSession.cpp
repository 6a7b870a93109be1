/*
 * Runs a level from its start to the popup after its completion, and on to what the player chooses
 * there. StartLevel and StartFirstLevel check the level, then BeginLevel sets the active pack,
 * level, obstacles and save record that the later steps share. The board's signals reach
 * SetShapePlaced, which writes the drop to the record, replays the record and starts
 * CompletionSequence once it is solved. That routine records progress and a due gift, waits a
 * second and opens the popup, whose answer returns to OnLevelCompletePopupClosed. An early end
 * goes through StopCompletionSequence, which settles the gift.
 */
#include "progression/ActiveLevelSession.h"

#include "board/GameEvents.h"
#include "progression/GameManager.h"
#include "progression/SessionPacing.h"
#include "progression/SessionProgress.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "analytics/FBAppEvent.h"
#include "analytics/QAppEvent.h"
#include "board/GameArea.h"
#include "board/GamePopups.h"
#include "board/GameScreen.h"
#include "economy/PlayerDataManager.h"
#include "economy/PopupItemCollect.h"
#include "engine/App.h"
#include "engine/Behaviour.h"
#include "engine/Number.h"
#include "level/BoardState.h"
#include "monetisation/AdViewController.h"
#include "monetisation/PopupStarterPack.h"
#include "progression/LevelGifts.h"
#include "server/GameDataLoader.h"
#include "server/GameOptions.h"
#include "server/LevelPack.h"
#include "server/NetRequests.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/SaveManager.h"
#include "shell/ScreenManager.h"
#include "shell/SoundManager.h"
#include "shell/UIManager.h"
#include "tables/Settings.h"

using Quillmor::Analytics::QAppEvent;

namespace {

std::string CurrentScreenId() {
    // Without a screen manager the id is empty, which ClearTimeCounter takes as having left the
    // game screen.
    ScreenManager* screens = ScreenManager::Instance();
    return screens ? screens->CurrentScreenId() : std::string();
}

// Progress steps reported for the n-th completion of this run.
std::optional<int> ProgressStepForPlayCount(int count) {
    // Completions 6 and 11 to 19 report nothing, nor does anything past 20. The steps themselves
    // stay consecutive: the fifth completion reports 7 and the seventh reports 8.
    switch (count) {
        case 1:
            return 3;
        case 2:
            return 4;
        case 3:
            return 5;
        case 4:
            return 6;
        case 5:
            return 7;
        case 7:
            return 8;
        case 8:
            return 9;
        case 9:
            return 10;
        case 10:
            return 11;
        case 20:
            return 12;
        default:
            return std::nullopt;
    }
}

// The global level id the server knows the level by.
int LevelGid(const PackInfo& pack, const LevelData& level) {
    // A pack id that is not a number counts as pack 0. Level indexes start at 0 here but at 1 in
    // the lookup, so index 4 asks for level 5.
    int pid = engine::ParseNumber(pack.packId).value_or(0);
    return GameDataLoader::GetGID(pid, level.LevelIndex() + 1);
}

}  // namespace

ActiveLevelSession::ActiveLevelSession(Links links_) : links(std::move(links_)) {}

bool ActiveLevelSession::CanStartLevel(const PackInfo* packInfo, const LevelData& levelData,
                                       const LevelData* obstacleData) const {
    // The obstacles are parsed only after the level itself has passed, so the level's own error is
    // the one reported when both are damaged.
    if (!levelData.ParseLevelFile() || (obstacleData && !obstacleData->ParseLevelFile())) {
        // A damaged level: say so, and stay where the player came from.
        const std::string problem = !levelData.ParseError().empty()
                                        ? levelData.ParseError()
                                        : (obstacleData ? obstacleData->ParseError() : std::string());
        std::fprintf(stderr, "tessara: level %s cannot be played: %s\n", levelData.Id().c_str(),
                     problem.c_str());
        if (Plover::PopupManager::Exists())
            Plover::PopupManager::Instance().OpenCommonPopup(
                PopupType::PopupCommonAlarm, "LEVEL UNAVAILABLE",
                "This level is damaged and cannot be played. Please try another level.");
        return false;
    }
    // The locks hold on every way in (the level list, the next level, a replay); a pack the
    // session does not list (a single level run) has none, and the editor opens everything.
    if (!packInfo || GameManager::IsEditMode() || links.packs.FindPack(packInfo->packId) != packInfo) return true;
    // A null reason means the level is open. A locked level is refused with a console line only,
    // without a popup.
    const char* lock = links.packs.LockReason(*packInfo, levelData);
    if (lock) std::fprintf(stderr, "tessara: level %s not started: %s\n", levelData.Id().c_str(), lock);
    return lock == nullptr;
}

void ActiveLevelSession::ConnectBoard(GameArea& area) {
    // Connecting the same board twice would add the listeners twice, and one drop would then count
    // as two moves.
    if (connectedBoard.Get() == &area) return;
    DisconnectBoard();
    boardListener = area.shapePlaced.AddListener(
        [this](const LevelData::Shape& s, const std::optional<CellPos>& c) { SetShapePlaced(s, c); });
    movesListener = area.movesChanged.AddListener([this](const std::vector<BoardMove>& moves) {
        const GameArea* board = connectedBoard.Get();
        // Moves that arrive while no level is active have no record to go to and are dropped.
        if (!board || !IsLevelDataAvailable()) return;
        LevelSaveData& record = *ActiveLevelSaveData;
        // The whole list is replaced, so the record follows the board when the list gets shorter
        // as well as when it grows.
        record.undoMoves = moves;
        // A turn at home is a move of its own, so the record keeps it even before a drop.
        for (const BoardState::Piece& p : board->Board().Pieces())
            if (p.index >= 0 && static_cast<std::size_t>(p.index) < record.rotateCounts.size())
                record.rotateCounts[static_cast<std::size_t>(p.index)] = p.turns;
    });
    connectedBoard = &area;
}

void ActiveLevelSession::DisconnectBoard() {
    // If the board is already gone there is nothing to remove the listeners from; the handle is
    // cleared in both cases.
    if (GameArea* area = connectedBoard.Get()) {
        area->shapePlaced.RemoveListener(boardListener);
        area->movesChanged.RemoveListener(movesListener);
    }
    connectedBoard.Reset();
}

BoardConfig ActiveLevelSession::ActiveBoardConfig(bool afterReset) const {
    // Reads the active fields, so BeginLevel has to run first. A level without obstacle data is
    // never locked, and afterReset lifts the lock from a completed one.
    BoardConfig config;
    config.rotateMode = ActivePackInfo && ActivePackInfo->IsRotateModePack;
    config.holdingWidth = HoldingLayout::WIDTH;
    config.holdingHeight = HoldingLayout::HeightFor(config.rotateMode);
    config.colorIndex = ActiveLevelData ? ActiveLevelData->LevelIndex() : 0;
    // A completed level of a pack opens read-only, showing its solution, until it is reset.
    config.inputLock = !afterReset && ActiveLevelData && ActiveLevelObstacleData &&
                       links.progress.IsLevelCompleted(*ActiveLevelData);
    return config;
}

void ActiveLevelSession::ConnectGameScreenBoard() {
    ScreenManager* screens = ScreenManager::Instance();
    if (!screens) return;
    // ConnectBoard lets go of the previous board, so if several game screens had an area, the last
    // one in the list would stay connected.
    for (const auto& screen : screens->screens)
        if (auto* game = dynamic_cast<GameScreen*>(screen.Get()))
            if (GameArea* area = game->gameArea.Get()) ConnectBoard(*area);
}

bool ActiveLevelSession::BeginLevel(PackInfo* packInfo, LevelData& levelData, LevelData* obstacleData) {
    // The previous level's completion has to end before the active fields change, or its popup
    // would open over the new level.
    StopCompletionSequence();
    ConnectGameScreenBoard();
    activeLevelSolved = false;
    HintUsed = false;
    LevelStartDateTime = links.now();

    links.pacing.CountLevelStart();
    // The first start of a level creates its entry at 0 and makes it 1; replays go on counting.
    sessionLevelPlayCount[levelData.Id()] += 1;

    ActivePackInfo = packInfo;
    ActiveLevelData = &levelData;
    ActiveLevelObstacleData = obstacleData;

    const bool isRotateLevel = packInfo && packInfo->IsRotateModePack;
    // This is the stored record itself, so drops written to it are progress to be saved, unless it
    // is replaced by a copy below.
    ActiveLevelSaveData = links.progress.GetLevelSaveData(levelData, obstacleData, isRotateLevel);
    const bool completed = links.progress.IsLevelCompleted(levelData);
    // Time counted for the previous level stops with any new start.
    StopClearTimeCounter();
    if (completed) {
        // Replays of a completed level never change its stored record.
        ActiveLevelSaveData = ActiveLevelSaveData->Clone(ActiveLevelSaveData);
    } else if (packInfo) {
        // The server hears of a start only for a pack level not yet completed. Nothing waits for
        // the answer; the callback ignores it.
        NetRequestLevelStart::Request([](const ResPacketBase*) {}, LevelGid(*packInfo, levelData));
    }
    // Sent once all active fields are set, so a listener that asks for the current level gets the
    // new one.
    GameEventManager::Send(GameEvents::LEVEL_STARTED);
    return completed;
}

void ActiveLevelSession::StartLevel(PackInfo* packInfo, LevelData* levelData, LevelData* obstacleData) {
    // A missing or refused level returns before anything changes, so the level played until now
    // stays active.
    if (!levelData || !CanStartLevel(packInfo, *levelData, obstacleData)) return;
    playerMovedShape = false;
    // A callback left from the previous level must not fire for this one. Whoever wants to be told
    // of this level's completion has to set it after StartLevel.
    onLevelComplete = {};
    const bool completed = BeginLevel(packInfo, *levelData, obstacleData);
    // The editor shows its own test screen and counts no time.
    if (GameManager::IsEditMode()) return;

    // The screen is shown before the counter starts, because ClearTimeCounter ends for good as
    // soon as it finds another screen current.
    if (ScreenManager* screens = ScreenManager::Instance()) screens->Show("game");
    if (!completed) timeCheckCoroutine = links.routines.StartRoutine(ClearTimeCounter());

    // Replays of completed levels count towards the next ad too; a test run in the editor has
    // already returned.
    links.progress.NumLevelsTillAd -= 1;
    FBAppEvent::SendLevelStart();
}

void ActiveLevelSession::StartFirstLevel() {
    // Reported before any check, so this step is sent even when there is no pack or its first
    // level cannot start.
    QAppEvent::ReportProgress(2);
    PackInfo* pack = links.packs.FirstPack();
    if (!pack) return;
    const auto& levels = pack->LevelDatas();
    const auto& obstacles = pack->ObstacleDatas();
    if (levels.empty()) return;
    LevelData* level = levels.front().get();
    // A pack may come without obstacle levels; the level is then played with none.
    LevelData* obstacle = obstacles.empty() ? nullptr : obstacles.front().get();
    if (!CanStartLevel(pack, *level, obstacle)) return;
    // The navigator that asks for the first level shows the game screen itself.
    (void)BeginLevel(pack, *level, obstacle);
    links.progress.NumLevelsTillAd -= 1;
    FBAppEvent::SendLevelStart();
}

void ActiveLevelSession::NextLevel() {
    if (!ActivePackInfo || !ActiveLevelData) return;
    int next = ActiveLevelData->LevelIndex() + 1;
    const auto& levels = ActivePackInfo->LevelDatas();
    // In a pack of 30 levels, index 29 gives next = 30 and stops here.
    if (next >= static_cast<int>(levels.size())) return;
    LevelData* level = nullptr;
    LevelData* obstacle = nullptr;
    // Found by its index and not by its place in the list, so the order of the list does not
    // matter.
    for (const auto& l : levels)
        if (l->LevelIndex() == next) level = l.get();
    for (const auto& o : ActivePackInfo->ObstacleDatas())
        if (o->LevelIndex() == next) obstacle = o.get();
    // StartLevel checks the locks again, so a locked next level leaves the player where they are.
    if (level) StartLevel(ActivePackInfo, level, obstacle);
}

void ActiveLevelSession::SetShapePlaced(const LevelData::Shape& shape,
                                        const std::optional<CellPos>& gridCellPos) {
    // A solved level is finishing: a second solve must not count it twice.
    if (!IsLevelDataAvailable() || IsCompletionRunning()) return;
    // Held here: the completion may start another level, which replaces the active record.
    std::shared_ptr<LevelSaveData> held = ActiveLevelSaveData;
    LevelSaveData& record = *held;
    // A shape outside the record's range is ignored and does not count as a move.
    if (shape.index < 0 || static_cast<std::size_t>(shape.index) >= record.placedCellPositions.size()) return;
    auto at = static_cast<std::size_t>(shape.index);
    playerMovedShape = true;

    if (gridCellPos) {
        record.placedCellPositions[at] = *gridCellPos;
        // The turn is stored before the completion check, since that check sees nothing but the
        // record.
        if (at < record.rotateCounts.size()) record.rotateCounts[at] = shape.RotateCount();
        if (CheckActiveLevelCompleted()) {
            if (onLevelComplete) {
                // Moved out and cleared before the call, so it runs once and may set a new
                // callback or start a level without being overwritten afterwards.
                auto once = std::move(onLevelComplete);
                onLevelComplete = {};
                once();
            }
            // Keeps OnExitLevel from counting this run as a failure.
            activeLevelSolved = true;
            completionRoutine = links.routines.StartRoutine(CompletionSequence());
        } else {
            // The rewarded-hint offer comes every adRewardHintMissCount moves beyond the piece
            // count; without a usable count (missing or below 1) it is not offered at all.
            int k = record.moveCount - static_cast<int>(ActiveLevelData->Shapes().size());
            // With 6 pieces and a miss count of 5 the offer comes at moveCount 11, then 16. The
            // current drop is not counted yet, so these are the 12th and 17th moves. Only a drop
            // that does not solve the level gets here, so an offer whose turn falls on a lifted
            // piece is skipped.
            if (adRewardHintMissCount >= 1 && k > 0 && k % adRewardHintMissCount == 0)
                GameEventManager::Send(GameEvents::SHOW_REWARD_HINT);
        }
    } else {
        // An empty position means the piece was lifted off the grid. That is a move as well, but
        // it is not checked for completion.
        record.placedCellPositions[at] = std::nullopt;
    }
    // Counted last, because the hint offer and the completion above read the count without this
    // drop. It goes to the held record, so a level started meanwhile does not receive the move.
    record.moveCount += 1;
}

bool ActiveLevelSession::CheckActiveLevelCompleted() const {
    if (!IsLevelDataAvailable()) return false;
    // Judged on the rules alone: the recorded drops replayed on a board of the level.
    BoardState board(*ActiveLevelData, ActiveLevelObstacleData);
    // The visible board is not asked, so the record must already hold the latest drop and turn
    // when this is called.
    const LevelSaveData& record = *ActiveLevelSaveData;
    board.Restore(record.placedCellPositions, record.rotateCounts,
                  ActivePackInfo && ActivePackInfo->IsRotateModePack);
    return board.IsSolved();
}

void ActiveLevelSession::StopClearTimeCounter() {
    // The counter may have ended by itself when the game screen was left, so only a running one is
    // stopped; the handle is cleared either way.
    if (timeCheckCoroutine.IsRunning()) links.routines.StopRoutine(timeCheckCoroutine);
    timeCheckCoroutine.Reset();
}

engine::Routine ActiveLevelSession::ClearTimeCounter() {
    for (;;) {
        // Coming back to the game screen does not resume the count; a new StartLevel does.
        if (CurrentScreenId() != "game") co_return;
        if (ActiveLevelSaveData) {
            // Time is added in fixed steps, so a step of 0.02 s would take 50 rounds to make a
            // second.
            float step = engine::App::Current().GetClock().FixedDeltaTime();
            ActiveLevelSaveData->timeToSolve += step;
        }
        co_await engine::NextFixedStep();
    }
}

engine::Routine ActiveLevelSession::CompletionSequence() {
    // Stopped first, so the pause before the popup is not counted and the quest events read the
    // final time.
    StopClearTimeCounter();
    FBAppEvent::SendLevelClear();
    // Raised before RecordPackCompletion, which uses this count to pick the progress step to
    // report.
    GamePlayCount += 1;

    // Local copies carry the solved level across the pause, so the popup does not depend on the
    // active fields.
    LevelData* level = ActiveLevelData;
    PackInfo* pack = ActivePackInfo;
    std::shared_ptr<LevelSaveData> record = ActiveLevelSaveData;
    Outcome outcome;
    // A level played outside a pack records nothing and keeps the default outcome.
    if (pack && level) outcome = RecordPackCompletion(*pack, *level, *record);

    SoundManager::PlayEffect("level-completed");
    GameEventManager::Send(GameEvents::ACTIVE_LEVEL_COMPLETED);

    // Everything above has run by now. If the routine is stopped during this pause, only the popup
    // is lost.
    co_await engine::Seconds(1.0);

    OpenCompletionPopup(pack, level, outcome);
}

ActiveLevelSession::Outcome ActiveLevelSession::RecordPackCompletion(PackInfo& pack, LevelData& level,
                                                                     const LevelSaveData& record) {
    Outcome outcome;
    sessionLevelClearCount[level.Id()] += 1;
    if (auto step = ProgressStepForPlayCount(GamePlayCount)) QAppEvent::ReportProgress(*step);

    const auto& marks = links.progress.packLastCompletedLevel;
    auto mark = marks.find(pack.packId);
    // The mark is the index of the furthest completed level, or -1 for none. With mark 3, solving
    // index 4 gives from 4, to 5 and progress; replaying index 2 gives from 4, to 3 and none. It
    // must be read before SetLevelComplete below, or a new level would not look like progress.
    int c = mark == marks.end() ? -1 : mark->second;
    outcome.from = c + 1;
    outcome.progressed = c < level.LevelIndex();
    outcome.to = level.LevelIndex() + 1;
    // A gift every ITEMS_PER_PAGE levels of a pack and one for its last level, each paid once:
    // replaying a level, or reaching the same progress again after a lost save, pays nothing.
    const bool lastOfPack = static_cast<int>(pack.LevelDatas().size()) == outcome.to;
    // With 5 levels a page and 12 in the pack, gifts fall at 5, 10 and 12. A pack of 10 gets one
    // gift at 10, not two, since both reasons share this branch.
    if (outcome.progressed && (outcome.to % GameOptions::ITEMS_PER_PAGE == 0 || lastOfPack)) {
        LevelGifts::Gift earned{pack.packId, outcome.to, numCoinsPerGift};
        if (!links.gifts.IsPaid(earned)) outcome.gift = earned;
    }

    // Replays are not reported to the server as completions.
    if (outcome.progressed) NetRequestLevelComplete::Request([](const ResPacketBase*) {}, LevelGid(pack, level));
    links.progress.SetLevelComplete(level);
    // The mark reaches the save file now, before anything is paid for it; the gift is noted as
    // due first, so a stop between the file and the payment is settled at the next start.
    if (outcome.gift) links.gifts.NoteDue(*outcome.gift);
    if (outcome.progressed && links.saveNow) links.saveNow();

    SendCompletionQuestEvents(level, record, outcome.progressed);
    return outcome;
}

void ActiveLevelSession::SendCompletionQuestEvents(const LevelData& level, const LevelSaveData& record,
                                                   bool progressed) {
    GameEventManager::Send(GameEvents::QuestCondition(QuestCondition::LevelCompleteCount));
    GameEventManager::Send(GameEvents::QuestCondition(QuestCondition::TargetLevelComplete));
    // This part runs inside the final drop, before that drop is counted; the final drop belongs
    // to the moves of the solve.
    int moves = record.moveCount + 1;
    // A solve in 7 moves arrives with moveCount 6, so 7 is compared. Only an exact match counts.
    if (moves == record.minMoveCount)
        GameEventManager::Send(GameEvents::QuestCondition(QuestCondition::TargetLevelCompleteInMinimumMoveCount));
    // Decided by the level's index alone, so replaying that level sends both pack events again.
    if (level.LevelIndex() == SessionProgress::LEVELS_PER_PACK - 1) {
        GameEventManager::Send(GameEvents::QuestCondition(QuestCondition::TargetPackComplete));
        GameEventManager::Send(GameEvents::QuestCondition(QuestCondition::PackCompleteCount));
    }
    // The limits are inclusive and nested: 25 seconds sends both events, 45 seconds only the
    // first, and exactly 60 still counts.
    if (record.timeToSolve <= 60.0f) {
        GameEventManager::Send(GameEvents::QuestCondition(QuestCondition::LevelCompleteCountInTime60));
        if (record.timeToSolve <= 30.0f)
            GameEventManager::Send(GameEvents::QuestCondition(QuestCondition::LevelCompleteCountInTime30));
    }
    if (progressed) GameEventManager::Send(GameEvents::QuestCondition(QuestCondition::LevelCompleteCount));
}

void ActiveLevelSession::OpenCompletionPopup(PackInfo* pack, LevelData* level, const Outcome& outcome) {
    if (pack && level) {
        bool isLastLevelOfPack = static_cast<int>(pack->LevelDatas().size()) == level->LevelIndex() + 1;
        // Kept in a field because the player answers the popup later, when
        // ContinueAfterLevelComplete no longer has the outcome.
        lastLevelFinishedWasLastOfPack = isLastLevelOfPack;
        // Paid as the popup shows it; the popup only displays what was credited.
        const bool awarded = outcome.gift && links.gifts.Pay(*outcome.gift);
        const int levelsInPack = static_cast<int>(pack->LevelDatas().size());
        EventData data{isLastLevelOfPack, outcome.progressed, awarded,         outcome.from,
                       outcome.to,        numLevelsForGift,   numCoinsPerGift, levelsInPack};
        // The callback holds this session by pointer, so the session has to live until the popup
        // closes.
        links.openPopup(GamePopup::PopupLevelComplete, data, [this](bool cancelled, const EventData& out) {
            OnLevelCompletePopupClosed(cancelled, out);
        });
    } else {
        // Without a pack there is no progress to show and no next level to offer, so an item popup
        // with one hint opens instead, and closing it leaves the screen.
        PopupItemCollect::GetPath() = ITEM_GET_PATH::Other;
        links.openPopup(GamePopup::PopupItemCollect, {ItemType::Hint, 1}, [](bool, const EventData&) {
            if (ScreenManager* screens = ScreenManager::Instance()) screens->Back();
        });
    }
}

void ActiveLevelSession::StopCompletionSequence() {
    if (!completionRoutine.IsRunning()) return;
    // Another level (or a rebuild of the packs) ends the wait for the popup; the gift earned by
    // the solved level is paid all the same.
    links.routines.StopRoutine(completionRoutine);
    completionRoutine.Reset();
    // The progress mark was moved before the pause, so the marks passed here already include the
    // solved level and its gift can be settled.
    links.gifts.SettleDue(links.progress.packLastCompletedLevel);
}

void ActiveLevelSession::OnLevelCompletePopupClosed(bool /*cancelled*/, const EventData& data) {
    // A popup closed without a text as its first value makes no choice, and nothing happens. The
    // same goes for an action not listed below.
    if (data.empty() || !data[0].Is<std::string>()) return;
    std::string action = data[0].Get<std::string>();
    ScreenManager* screens = ScreenManager::Instance();
    if (action == "retry_level") {
        if (!ActiveLevelData) return;
        bool isRotateLevel = ActivePackInfo && ActivePackInfo->IsRotateModePack;
        ActiveLevelSaveData =
            links.progress.GetLevelSaveData(*ActiveLevelData, ActiveLevelObstacleData, isRotateLevel);
        if (links.progress.IsLevelCompleted(*ActiveLevelData))
            ActiveLevelSaveData = ActiveLevelSaveData->Clone(ActiveLevelSaveData);
        StartLevel(ActivePackInfo, ActiveLevelData, ActiveLevelObstacleData);
        // Follows the LEVEL_STARTED that BeginLevel sends, so a listener resets with the new
        // record already in place.
        GameEventManager::Send(GameEvents::LEVEL_RESET);
    } else if (action == "back_to_level_list") {
        if (screens) screens->Back();
    } else if (action == "back_to_bundle_list") {
        // The bundle list's screen id is "bundle".
        if (screens) screens->BackTo("bundle");
    } else if (action == "next_level") {
        // The announcement moves to other screens itself, so it takes the place of the next level.
        if (AnnounceFifthPack()) return;
        auto proceed = [this](bool, const EventData&) { ContinueAfterLevelComplete(); };
        // The starter pack is offered at most once a session; the rating is considered only when
        // that offer is not due.
        if (PopupStarterPack::ShowOnSession() || !PlayerDataManager::Instance().IsStarterPackValidate()) {
            // An exact match: with the default of 40 the rating is asked for at 40 completed
            // levels, and no longer at 41.
            if (links.progress.GetNumTotalCompletedLevels() ==
                GameOptions::GetOptionValue(GameOptions::SHOW_RATING_POPUP_LEVEL, 40)) {
                // If the popup does not open, its callback cannot carry the player on, so the next
                // step is taken directly.
                if (!links.openPopup(GamePopup::PopupRating, {}, proceed)) ContinueAfterLevelComplete();
            } else {
                ContinueAfterLevelComplete();
            }
        } else {
            PopupStarterPack::ShowOnSession() = true;
            if (!links.openPopup(GamePopup::PopupStarterPack, {}, proceed)) ContinueAfterLevelComplete();
        }
    }
}

bool ActiveLevelSession::AnnounceFifthPack() {
    engine::App* app = engine::App::CurrentOrNull();
    // Runs once per saved preferences: any text under this key means it has been announced.
    // Without an app there is nowhere to remember that, so nothing is announced.
    if (!app || links.progress.GetNumTotalCompletedLevels() < 20 || !app->GetPrefs().GetString("pue_5", "").empty())
        return false;
    app->GetPrefs().SetString("pue_5", "true");
    links.openPopup(GamePopup::PopupUnlockPack, {}, {});
    PackInfo* pack5 = links.packs.FindPack("5");
    // Sent before the level list is brought up, so its listeners know the chosen pack by then.
    if (pack5) GameEventManager::Send(GameEvents::PACK_SELECTED, {pack5});
    if (ScreenManager* screens = ScreenManager::Instance()) {
        screens->BackTo("pack_levels");
        if (PlayerDataManager::Instance().IsFirstAppInstall) {
            screens->Show("bundle");
            screens->Show("pack_levels");
        }
    }
    // If the pack is not found, the unlock is still reported, with a price of 0.
    FBAppEvent::SendUnlockPack(5, pack5 ? pack5->unlockCoinsAmount : 0, "Star");
    return true;
}

void ActiveLevelSession::ContinueAfterLevelComplete() {
    // After the last level of a pack there is no next one, so the player goes back a screen.
    if (lastLevelFinishedWasLastOfPack) {
        if (ScreenManager* screens = ScreenManager::Instance()) screens->Back();
    } else {
        NextLevel();
    }
}

void ActiveLevelSession::ResetActiveLevel() {
    if (!IsLevelDataAvailable() || IsCompletionRunning()) return;
    links.pacing.CountReset();
    // Only the positions and, in a rotate pack, the turns are reset; the move count and the time
    // stay. For a completed level this changes the copy made by BeginLevel, not the stored record.
    for (auto& p : ActiveLevelSaveData->placedCellPositions) p = std::nullopt;
    if (ActivePackInfo && ActivePackInfo->IsRotateModePack)
        ActiveLevelSaveData->SetDefaultRotate(*ActiveLevelData, ActiveLevelObstacleData);
}

bool ActiveLevelSession::TryUseHint(int& shapeIndex) {
    // Callers get -1 along with false. The method only picks a piece: it neither places it nor
    // notes it as hinted.
    shapeIndex = -1;
    if (!IsLevelDataAvailable() || IsCompletionRunning()) return false;
    const LevelSaveData& record = *ActiveLevelSaveData;
    std::vector<int> candidates;
    for (const auto& shape : ActiveLevelData->Shapes()) {
        auto at = static_cast<std::size_t>(shape.index);
        if (shape.index < 0 || at >= record.placedCellPositions.size()) continue;
        // A piece lying on the wrong cells is still a candidate, just like one not placed at all.
        const auto& placed = record.placedCellPositions[at];
        // At its solution: its first cell in the level text on that cell, and not turned away.
        bool turned = at < record.rotateCounts.size() && record.rotateCounts[at] % 6 != 0;
        bool atSolution = placed && !shape.originCellPositions.empty() &&
                          *placed == shape.originCellPositions[0] && !turned;
        bool hinted = std::find(record.hintsPlaced.begin(), record.hintsPlaced.end(), shape.index) !=
                      record.hintsPlaced.end();
        if (!atSolution && !hinted) candidates.push_back(shape.index);
    }
    if (candidates.empty()) return false;
    // The upper bound must be exclusive: three candidates allow picks 0 to 2, and a 3 would read
    // past the end.
    int pick = engine::App::Current().GetRandom().Range(0, static_cast<int>(candidates.size()));
    shapeIndex = candidates[static_cast<std::size_t>(pick)];
    return true;
}

void ActiveLevelSession::OnExitLevel() {
    // Leaving a level that is already solved is no failure.
    if (ActiveLevelData && !activeLevelSolved) sessionLevelFailCount[ActiveLevelData->Id()] += 1;
}

void ActiveLevelSession::DropActiveLevel() {
    // Done while the pack and level still exist. The active pointers do not own what they point
    // to, so this has to be called before the packs are rebuilt or freed.
    StopCompletionSequence();
    StopClearTimeCounter();
    ActivePackInfo = nullptr;
    ActiveLevelData = nullptr;
    ActiveLevelObstacleData = nullptr;
    // The board stays connected; with no level active, its later signals are ignored.
    ActiveLevelSaveData.reset();
    activeLevelSolved = false;
}
