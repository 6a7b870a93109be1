#include "progression/GameManager.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "analytics/FBAppEvent.h"
#include "analytics/QAppEvent.h"
#include "board/BoardState.h"
#include "board/GameArea.h"
#include "board/GameScreen.h"
#include "economy/PlayerDataManager.h"
#include "economy/PopupItemCollect.h"
#include "engine/App.h"
#include "monetisation/AdViewController.h"
#include "platform/Settings.h"
#include "progression/LevelGifts.h"
#include "progression/LevelPack.h"
#include "progression/PackLocks.h"
#include "server/GameDataLoader.h"
#include "server/GameOptions.h"
#include "server/NetRequests.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/SaveManager.h"
#include "shell/ScreenManager.h"
#include "shell/SoundManager.h"
#include "shell/UIManager.h"

using Quillmor::Analytics::QAppEvent;

namespace {

void PlaySound(const std::string& id) {
    if (SoundManager* sounds = SoundManager::Instance())
        sounds->Play(id);
    else if (engine::App* app = engine::App::CurrentOrNull())
        app->GetAudio().Play(id);
}

std::string CurrentScreenId() {
    ScreenManager* screens = ScreenManager::Instance();
    return screens ? screens->CurrentScreenId() : std::string();
}

// Progress steps reported for the n-th completion of this run.
std::optional<int> ProgressStepForPlayCount(int count) {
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

}  // namespace

GameManager::GameManager() = default;
GameManager::~GameManager() = default;

bool GameManager::IsEditMode() {
    return platform::Settings::Instance().GetBool("editor");
}

void GameManager::OnInitialize() {
    pacing.OnAppPause();  // the session starts now
    // The level editor keeps its own levels: no progress is loaded or saved for it.
    if (IsEditMode()) return;
    SaveableManager<GameManager>::OnInitialize();
    SettleDueLevelGift();
    gameServices.Activate();
}

void GameManager::Start() {
    GameEventManager::Listen("UsedHintCount", EventHandler::Bind(this, &GameManager::OnHintUsed));
}

void GameManager::OnDestroy() {
    DisconnectBoard();
    if (GameEventManager* bus = GameEventManager::Instance())
        bus->UnRegisterEventHandler("UsedHintCount", EventHandler::Bind(this, &GameManager::OnHintUsed));
    SaveableManager<GameManager>::OnDestroy();
}

void GameManager::OnHintUsed(const std::string& /*eventId*/, const EventData& /*data*/) {
    // The coins or the hint item are spent already; the hint they paid for must not wait for the
    // next interval save.
    SaveProgressNow();
}

GameManager::TimePoint GameManager::LocalNow() const {
    if (engine::App* app = engine::App::CurrentOrNull()) return app->GetClock().LocalNow();
    return std::chrono::system_clock::now();
}

int GameManager::LevelGid(const PackInfo& pack, const LevelData& level) const {
    int pid = SessionProgress::ParseNumber(pack.packId).value_or(0);
    return GameDataLoader::GetGID(pid, level.LevelIndex() + 1);
}

bool GameManager::OpenPopup(PopupType popupType, const EventData& data, PopupClosed onClosed) {
    return Plover::PopupManager::Instance().Show(popupType, data, std::move(onClosed)) != nullptr;
}

// --- start-up ----------------------------------------------------------------------------------

void GameManager::Init() {
    QAppEvent::ReportProgress(1);
    InitBundleInfos();

    pacing.Init();

    GameEventManager::Send("InitScreens");

    if (pacing.NeedsCountryLookup()) countryRoutine = StartRoutine(pacing.CountryRequest());

    adRewardHintMissCount = GameOptions::GetOptionValue(GameOptions::AD_HINT_MISS_COUNT);
    subscriptionRoutine = StartRoutine(pacing.SubscriptionCheck());
}

void GameManager::ShowDailyRewardPopup() {
    pacing.ShowDailyRewardPopup();
}

// --- level session ------------------------------------------------------------------------------

bool GameManager::CanStartLevel(const PackInfo* packInfo, const LevelData& levelData,
                                const LevelData* obstacleData) const {
    if (!levelData.ParseLevelFile() || (obstacleData && !obstacleData->ParseLevelFile())) {
        // A damaged level: say so, and stay where the player came from.
        const std::string problem = !levelData.ParseError().empty()
                                        ? levelData.ParseError()
                                        : (obstacleData ? obstacleData->ParseError() : std::string());
        std::fprintf(stderr, "tessara: level %s cannot be played: %s\n", levelData.Id().c_str(), problem.c_str());
        if (Plover::PopupManager::Exists())
            Plover::PopupManager::Instance().OpenCommonPopup(
                PopupType::PopupCommonAlarm, "LEVEL UNAVAILABLE",
                "This level is damaged and cannot be played. Please try another level.");
        return false;
    }
    // The locks hold on every way in (the level list, the next level, a replay); a pack the
    // session does not list (a single level run) has none, and the editor opens everything.
    if (packInfo && !IsEditMode() && GetPackDataById(packInfo->packId) == packInfo &&
        (PackLocks::IsPackLocked(*this, *packInfo) || PackLocks::IsLevelLocked(*this, levelData)))
        return false;
    return true;
}

void GameManager::ConnectBoard(GameArea& area) {
    if (connectedBoard.Get() == &area) return;
    DisconnectBoard();
    // The session is the board's one listener for placements: a forwarder added before it would
    // count every drop twice.
    area.shapePlaced.RemoveAllListeners();
    boardListener = area.shapePlaced.AddListener(
        [this](const LevelData::Shape& s, const std::optional<CellPos>& c) { SetShapePlaced(s, c); });
    connectedBoard = &area;
}

void GameManager::DisconnectBoard() {
    if (GameArea* area = connectedBoard.Get()) area->shapePlaced.RemoveListener(boardListener);
    connectedBoard.Reset();
}

void GameManager::ConnectGameScreenBoard() {
    ScreenManager* screens = ScreenManager::Instance();
    if (!screens) return;
    for (const auto& screen : screens->screens)
        if (auto* game = dynamic_cast<GameScreen*>(screen.Get()))
            if (GameArea* area = game->gameArea.Get()) ConnectBoard(*area);
}

void GameManager::StartLevel(PackInfo* packInfo, LevelData* levelData, LevelData* obstacleData) {
    if (!levelData || !CanStartLevel(packInfo, *levelData, obstacleData)) return;
    StopCompletionSequence();
    ConnectGameScreenBoard();
    activeLevelSolved = false;
    playerMovedShape = false;
    onLevelComplete = {};
    HintUsed = false;
    LevelStartDateTime = LocalNow();

    pacing.CountLevelStart();
    sessionLevelPlayCount[levelData->Id()] += 1;

    ActivePackInfo = packInfo;
    ActiveLevelData = levelData;
    ActiveLevelObstacleData = obstacleData;

    bool isRotateLevel = packInfo && packInfo->IsRotateModePack;
    ActiveLevelSaveData = GetLevelSaveData(*levelData, obstacleData, isRotateLevel);
    bool completed = IsLevelCompleted(*levelData);
    // Time counted for the previous level stops with any new start.
    StopClearTimeCounter();
    if (completed) {
        // Replays of a completed level never change its stored record.
        ActiveLevelSaveData = ActiveLevelSaveData->Clone(ActiveLevelSaveData);
    } else {
        if (ActivePackInfo)
            NetRequestLevelStart::Request([](const ResPacketBase*) {}, LevelGid(*ActivePackInfo, *levelData));
    }

    GameEventManager::Send("LevelStarted");
    // The editor shows its own test screen and counts no time.
    if (IsEditMode()) return;

    if (ScreenManager* screens = ScreenManager::Instance()) screens->Show("game");
    if (!completed) timeCheckCoroutine = StartRoutine(ClearTimeCounter());

    NumLevelsTillAd -= 1;
    FBAppEvent::SendLevelStart();
}

void GameManager::StartFirstLevel() {
    QAppEvent::ReportProgress(2);
    if (bundleInfos.empty() || bundleInfos.front().packInfos.empty()) return;
    PackInfo* pack = bundleInfos.front().packInfos.front().get();
    const auto& levels = pack->LevelDatas();
    const auto& obstacles = pack->ObstacleDatas();
    if (levels.empty()) return;
    LevelData* level = levels.front().get();
    LevelData* obstacle = obstacles.empty() ? nullptr : obstacles.front().get();
    if (!CanStartLevel(pack, *level, obstacle)) return;

    StopCompletionSequence();
    ConnectGameScreenBoard();
    activeLevelSolved = false;
    HintUsed = false;
    LevelStartDateTime = LocalNow();
    pacing.CountLevelStart();
    sessionLevelPlayCount[level->Id()] += 1;
    ActivePackInfo = pack;
    ActiveLevelData = level;
    ActiveLevelObstacleData = obstacle;
    bool isRotateLevel = pack->IsRotateModePack;
    ActiveLevelSaveData = GetLevelSaveData(*level, obstacle, isRotateLevel);
    if (IsLevelCompleted(*level))
        ActiveLevelSaveData = ActiveLevelSaveData->Clone(ActiveLevelSaveData);
    else
        NetRequestLevelStart::Request([](const ResPacketBase*) {}, LevelGid(*pack, *level));
    GameEventManager::Send("LevelStarted");
    NumLevelsTillAd -= 1;
    FBAppEvent::SendLevelStart();
}

void GameManager::NextLevel() {
    if (!ActivePackInfo || !ActiveLevelData) return;
    int next = ActiveLevelData->LevelIndex() + 1;
    const auto& levels = ActivePackInfo->LevelDatas();
    if (next >= static_cast<int>(levels.size())) return;
    LevelData* level = nullptr;
    LevelData* obstacle = nullptr;
    for (const auto& l : levels)
        if (l->LevelIndex() == next) level = l.get();
    for (const auto& o : ActivePackInfo->ObstacleDatas())
        if (o->LevelIndex() == next) obstacle = o.get();
    if (level) StartLevel(ActivePackInfo, level, obstacle);
}

void GameManager::SetShapePlaced(const LevelData::Shape& shape, const std::optional<CellPos>& gridCellPos) {
    // A solved level is finishing: a second solve must not count it twice.
    if (!IsLevelDataAvailable() || IsCompletionRunning()) return;
    // Held here: the completion may start another level, which replaces the active record.
    std::shared_ptr<LevelSaveData> held = ActiveLevelSaveData;
    LevelSaveData& record = *held;
    if (shape.index < 0 || static_cast<std::size_t>(shape.index) >= record.placedCellPositions.size()) return;
    auto at = static_cast<std::size_t>(shape.index);
    playerMovedShape = true;

    if (gridCellPos) {
        record.placedCellPositions[at] = *gridCellPos;
        if (at < record.rotateCounts.size()) record.rotateCounts[at] = shape.RotateCount();
        if (CheckActiveLevelCompleted()) {
            if (onLevelComplete) {
                auto once = std::move(onLevelComplete);
                onLevelComplete = {};
                once();
            }
            activeLevelSolved = true;
            completionRoutine = StartRoutine(CompletionSequence());
        } else {
            // The rewarded-hint offer comes every adRewardHintMissCount moves beyond the piece
            // count; without a usable count (missing or below 1) it is not offered at all.
            int k = record.moveCount - static_cast<int>(ActiveLevelData->Shapes().size());
            if (adRewardHintMissCount >= 1 && k > 0 && k % adRewardHintMissCount == 0)
                GameEventManager::Send("ShowRewardHint");
        }
    } else {
        record.placedCellPositions[at] = std::nullopt;
    }
    record.moveCount += 1;
}

bool GameManager::CheckActiveLevelCompleted() const {
    if (!IsLevelDataAvailable()) return false;
    // Judged on the rules alone: the recorded drops replayed on a board of the level.
    BoardState board(*ActiveLevelData, ActiveLevelObstacleData);
    const LevelSaveData& record = *ActiveLevelSaveData;
    board.Restore(record.placedCellPositions, record.rotateCounts,
                  ActivePackInfo && ActivePackInfo->IsRotateModePack);
    return board.IsSolved();
}

void GameManager::StopClearTimeCounter() {
    if (timeCheckCoroutine.IsRunning()) StopRoutine(timeCheckCoroutine);
    timeCheckCoroutine.Reset();
}

engine::Routine GameManager::ClearTimeCounter() {
    for (;;) {
        if (CurrentScreenId() != "game") co_return;
        if (ActiveLevelSaveData) {
            float step = engine::App::Current().GetClock().FixedDeltaTime();
            ActiveLevelSaveData->timeToSolve += step;
        }
        co_await engine::NextFixedStep();
    }
}

engine::Routine GameManager::CompletionSequence() {
    StopClearTimeCounter();
    bool progressed = false;
    int from = -1;
    int to = -1;
    std::optional<LevelGifts::Gift> gift;

    FBAppEvent::SendLevelClear();
    GamePlayCount += 1;

    LevelData* level = ActiveLevelData;
    PackInfo* pack = ActivePackInfo;
    std::shared_ptr<LevelSaveData> record = ActiveLevelSaveData;
    if (pack && level) {
        sessionLevelClearCount[level->Id()] += 1;
        if (auto step = ProgressStepForPlayCount(GamePlayCount)) QAppEvent::ReportProgress(*step);

        auto mark = packLastCompletedLevel.find(pack->packId);
        int c = mark == packLastCompletedLevel.end() ? -1 : mark->second;
        from = c + 1;
        progressed = c < level->LevelIndex();
        to = level->LevelIndex() + 1;
        // A gift every ITEMS_PER_PAGE levels of a pack and one for its last level, each paid once:
        // replaying a level, or reaching the same progress again after a lost save, pays nothing.
        const bool lastOfPack = static_cast<int>(pack->LevelDatas().size()) == to;
        if (progressed && (to % GameOptions::ITEMS_PER_PAGE == 0 || lastOfPack)) {
            LevelGifts::Gift earned{pack->packId, to, numCoinsPerGift};
            if (!LevelGifts::IsPaid(earned)) gift = earned;
        }

        if (progressed)
            NetRequestLevelComplete::Request([](const ResPacketBase*) {}, LevelGid(*pack, *level));
        SetLevelComplete(*level);
        // The mark reaches the save file now, before anything is paid for it; the gift is noted as
        // due first, so a stop between the file and the payment is settled at the next start.
        if (gift)
            if (engine::App* app = engine::App::CurrentOrNull())
                app->GetPrefs().SetString(GIFT_DUE_PREF, LevelGifts::Text(*gift));
        if (progressed) SaveProgressNow();

        GameEventManager::Send("LevelCompleteCount");
        GameEventManager::Send("TargetLevelComplete");
        // This part runs inside the final drop, before that drop is counted; the final drop
        // belongs to the moves of the solve.
        int moves = record->moveCount + 1;
        if (moves == record->minMoveCount) GameEventManager::Send("TargetLevelCompleteInMinimumMoveCount");
        if (level->LevelIndex() == LEVELS_PER_PACK - 1) {
            GameEventManager::Send("TargetPackComplete");
            GameEventManager::Send("PackCompleteCount");
        }
        if (record->timeToSolve <= 60.0f) {
            GameEventManager::Send("LevelCompleteCountInTime60");
            if (record->timeToSolve <= 30.0f) GameEventManager::Send("LevelCompleteCountInTime30");
        }
        if (progressed) GameEventManager::Send("LevelCompleteCount");
    }

    PlaySound("level-completed");
    GameEventManager::Send("ActiveLevelCompleted");

    co_await engine::Seconds(1.0);

    if (pack && level) {
        bool isLastLevelOfPack = static_cast<int>(pack->LevelDatas().size()) == level->LevelIndex() + 1;
        lastLevelFinishedWasLastOfPack = isLastLevelOfPack;
        // Paid as the popup shows it; the popup only displays what was credited.
        const bool awarded = gift && LevelGifts::Pay(*gift);
        EventData data{isLastLevelOfPack, progressed, awarded, from, to, numLevelsForGift, numCoinsPerGift};
        OpenPopup(PopupType::PopupLevelComplete, data, [this](bool cancelled, const EventData& out) {
            OnLevelCompletePopupClosed(cancelled, out);
        });
    } else {
        PopupItemCollect::GetPath = ITEM_GET_PATH::Other;
        OpenPopup(PopupType::PopupItemCollect, {ItemType::Hint, 1}, [](bool, const EventData&) {
            if (ScreenManager* screens = ScreenManager::Instance()) screens->Back();
        });
    }
}

void GameManager::StopCompletionSequence() {
    if (!completionRoutine.IsRunning()) return;
    // Another level (or a rebuild of the packs) ends the wait for the popup; the gift earned by
    // the solved level is paid all the same.
    StopRoutine(completionRoutine);
    completionRoutine.Reset();
    SettleDueLevelGift();
}

void GameManager::SaveProgressNow() {
    // Only the registered instance owns the file.
    if (IsEditMode() || Instance() != this) return;
    if (SaveManager* saves = SaveManager::Instance()) (void)saves->Save(this);
}

void GameManager::SettleDueLevelGift() {
    LevelGifts::SettleDue(packLastCompletedLevel);
}

void GameManager::OnLevelCompletePopupClosed(bool /*cancelled*/, const EventData& data) {
    if (data.empty() || !data[0].Is<std::string>()) return;
    std::string action = data[0].Get<std::string>();
    ScreenManager* screens = ScreenManager::Instance();
    if (action == "retry_level") {
        if (!ActiveLevelData) return;
        bool isRotateLevel = ActivePackInfo && ActivePackInfo->IsRotateModePack;
        ActiveLevelSaveData = GetLevelSaveData(*ActiveLevelData, ActiveLevelObstacleData, isRotateLevel);
        if (IsLevelCompleted(*ActiveLevelData))
            ActiveLevelSaveData = ActiveLevelSaveData->Clone(ActiveLevelSaveData);
        StartLevel(ActivePackInfo, ActiveLevelData, ActiveLevelObstacleData);
        GameEventManager::Send("LevelReset");
    } else if (action == "back_to_level_list") {
        if (screens) screens->Back();
    } else if (action == "back_to_bundle_list") {
        // The bundle list's screen id is "bundle".
        if (screens) screens->BackTo("bundle");
    } else if (action == "next_level") {
        engine::App* app = engine::App::CurrentOrNull();
        if (app && GetNumTotalCompletedLevels() >= 20 && app->GetPrefs().GetString("pue_5", "").empty()) {
            app->GetPrefs().SetString("pue_5", "true");
            OpenPopup(PopupType::PopupUnlockPack, {}, {});
            PackInfo* pack5 = GetPackDataById("5");
            if (pack5) GameEventManager::Send("PackSelected", {pack5});
            if (screens) {
                screens->BackTo("pack_levels");
                if (PlayerDataManager::Instance().IsFirstAppInstall) {
                    screens->Show("bundle");
                    screens->Show("pack_levels");
                }
            }
            FBAppEvent::SendUnlockPack(5, pack5 ? pack5->unlockCoinsAmount : 0, "Star");
            return;
        }
        auto proceed = [this](bool, const EventData&) { ContinueAfterLevelComplete(); };
        if (starterPackShownOnSession || !PlayerDataManager::Instance().IsStarterPackValidate()) {
            if (GetNumTotalCompletedLevels() ==
                GameOptions::GetOptionValue(GameOptions::SHOW_RATING_POPUP_LEVEL, 40)) {
                if (!OpenPopup(PopupType::PopupRating, {}, proceed)) ContinueAfterLevelComplete();
            } else {
                ContinueAfterLevelComplete();
            }
        } else {
            starterPackShownOnSession = true;
            if (!OpenPopup(PopupType::PopupStarterPack, {}, proceed)) ContinueAfterLevelComplete();
        }
    }
}

void GameManager::ContinueAfterLevelComplete() {
    if (lastLevelFinishedWasLastOfPack) {
        if (ScreenManager* screens = ScreenManager::Instance()) screens->Back();
    } else {
        NextLevel();
    }
}

void GameManager::ResetActiveLevel() {
    if (!IsLevelDataAvailable() || IsCompletionRunning()) return;
    pacing.CountReset();
    for (auto& p : ActiveLevelSaveData->placedCellPositions) p = std::nullopt;
    if (ActivePackInfo && ActivePackInfo->IsRotateModePack)
        ActiveLevelSaveData->SetDefaultRotate(*ActiveLevelData, ActiveLevelObstacleData);
}

bool GameManager::TryUseHint(int& shapeIndex) {
    shapeIndex = -1;
    if (!IsLevelDataAvailable() || IsCompletionRunning()) return false;
    const LevelSaveData& record = *ActiveLevelSaveData;
    std::vector<int> candidates;
    for (const auto& shape : ActiveLevelData->Shapes()) {
        auto at = static_cast<std::size_t>(shape.index);
        if (shape.index < 0 || at >= record.placedCellPositions.size()) continue;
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
    int pick = engine::App::Current().GetRandom().Range(0, static_cast<int>(candidates.size()));
    shapeIndex = candidates[static_cast<std::size_t>(pick)];
    return true;
}

void GameManager::OnExitLevel() {
    // Leaving a level that is already solved is no failure.
    if (ActiveLevelData && !activeLevelSolved) sessionLevelFailCount[ActiveLevelData->Id()] += 1;
}

void GameManager::CheckInterstitial() {
    pacing.CheckInterstitial();
}

const engine::Sprite* GameManager::GetItemSprite(ItemType type) const {
    for (const auto& row : itemDatas)
        if (row.type == type) return row.sprite;
    return nullptr;
}

std::string GameManager::GetItemKey(ItemType type) const {
    for (const auto& row : itemDatas)
        if (row.type == type) return row.key;
    return {};
}

void GameManager::OnLogin(const std::function<void()>& callback) {
    FBAppEvent::SendLeaderBoardShow("Try");
    if (gameServices.signedIn) return;
    gameServices.Authenticate([callback](bool success) {
        if (success && callback) callback();
        UIManager::Instance().HideLoading();
    });
}

void GameManager::OnShowLeaderBoard() {
    gameServices.ReportScore(GetNumTotalCompletedLevels(),
                             platform::Settings::Instance().Get("leaderboard_id"), [](bool success) {
                                 UIManager::Instance().HideLoading();
                                 if (success) FBAppEvent::SendLeaderBoardShow("Completed");
                             });
    gameServices.ShowLeaderboardUI();
}

void GameManager::OnPressPopupSettingsButton() {
    PlaySound("btn-click");
    OpenPopup(PopupType::PopupSettings, {}, {});
}

void GameManager::OnPressPopupShopButton() {
    PlaySound("btn-click");
    OpenPopup(PopupType::PopupShop, {}, {});
}

void GameManager::OnAppPause() {
    pacing.OnAppPause();
}

void GameManager::OnAppResume() {
    pacing.OnAppResume();
}

// --- packs and bundles -------------------------------------------------------------------------

void GameManager::InitBundleInfos() {
    // A rebuild drops the packs, and with them the level being played from one of them.
    bool activeFromBundles = false;
    for (const auto& bundle : bundleInfos)
        for (const auto& pack : bundle.packInfos) activeFromBundles |= pack.get() == ActivePackInfo;
    if (ActivePackInfo && activeFromBundles) {
        StopCompletionSequence();
        StopClearTimeCounter();
        ActivePackInfo = nullptr;
        ActiveLevelData = nullptr;
        ActiveLevelObstacleData = nullptr;
        ActiveLevelSaveData.reset();
        activeLevelSolved = false;
    }
    bundleInfos.clear();
    const auto& packs = GameDataLoader::GetPackTable();
    for (const LevelBundle& bundle : GameDataLoader::GetBundleTable()) {
        std::vector<const LevelPack*> rows;
        for (const LevelPack& p : packs)
            if (p.bid == bundle.bid) rows.push_back(&p);
        std::stable_sort(rows.begin(), rows.end(),
                         [](const LevelPack* a, const LevelPack* b) { return a->pid < b->pid; });
        std::vector<std::unique_ptr<PackInfo>> infos;
        for (const LevelPack* row : rows) {
            auto info = std::make_unique<PackInfo>(*row);
            if (bundle.bid == 3) info->IsRotateModePack = true;
            infos.push_back(std::move(info));
        }
        bundleInfos.emplace_back(bundle.key, std::move(infos), bundle.bid);
    }
}

PackInfo* GameManager::GetPackDataById(const std::string& pid) const {
    for (const auto& bundle : bundleInfos)
        for (const auto& pack : bundle.packInfos)
            if (pack->packId == pid) return pack.get();
    return nullptr;
}

int GameManager::GetNumCompletedLevels(const PackInfo& packInfo) const {
    return progress.GetNumCompletedLevels(packInfo.packId);
}
