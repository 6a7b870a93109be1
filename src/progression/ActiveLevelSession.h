#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/Object.h"
#include "engine/Routine.h"
#include "level/BoardConfig.h"
#include "level/CellPos.h"
#include "level/LevelData.h"
#include "progression/LevelGifts.h"
#include "progression/LevelSaveData.h"
#include "shell/EventArg.h"

class GameArea;
class GameManager;
class PackInfo;

// The level being played: its start (refusing damaged and locked levels), every placement the
// board reports into the level's record, the completion judged on the board rules and the
// completion sequence up to the level-complete popup and what it leads to, hints, reset, and the
// plays counted in this run. Reaches the progress, the pacing and the packs through the front.
class ActiveLevelSession {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    explicit ActiveLevelSession(GameManager& front);
    ActiveLevelSession(const ActiveLevelSession&) = delete;
    ActiveLevelSession& operator=(const ActiveLevelSession&) = delete;

    bool playerMovedShape = false;
    std::map<std::string, int> sessionLevelPlayCount;
    std::map<std::string, int> sessionLevelClearCount;
    std::map<std::string, int> sessionLevelFailCount;
    int numLevelsForGift = 20;
    int numCoinsPerGift = 20;
    int GamePlayCount = 0;
    PackInfo* ActivePackInfo = nullptr;
    LevelData* ActiveLevelData = nullptr;
    LevelData* ActiveLevelObstacleData = nullptr;
    std::shared_ptr<LevelSaveData> ActiveLevelSaveData;
    TimePoint LevelStartDateTime{};
    bool HintUsed = false;
    std::function<void()> onLevelComplete;
    engine::RoutineHandle timeCheckCoroutine;
    int adRewardHintMissCount = 3;
    // The starter pack was offered after a level in this run.
    bool starterPackShownOnSession = false;

    [[nodiscard]] bool IsLevelDataAvailable() const { return ActiveLevelData && ActiveLevelSaveData; }
    void StartLevel(PackInfo* packInfo, LevelData* levelData, LevelData* obstacleData);
    void StartFirstLevel();
    void NextLevel();
    // The board whose placements and moves go into the active level's record; a level start
    // connects the game screen's board.
    void ConnectBoard(GameArea& area);
    void DisconnectBoard();
    [[nodiscard]] BoardConfig ActiveBoardConfig(bool afterReset) const;
    void SetShapePlaced(const LevelData::Shape& shape, const std::optional<CellPos>& gridCellPos);
    [[nodiscard]] bool CheckActiveLevelCompleted() const;
    void ResetActiveLevel();
    [[nodiscard]] bool TryUseHint(int& shapeIndex);
    void OnExitLevel();
    void OnLevelCompletePopupClosed(bool cancelled, const EventData& data);
    [[nodiscard]] bool IsCompletionRunning() const { return completionRoutine.IsRunning(); }
    [[nodiscard]] bool IsActiveLevelSolved() const { return activeLevelSolved; }
    // Ends a completion that still waits for its popup, without the popup.
    void StopCompletionSequence();
    // The packs are rebuilt: the level played from one of them is dropped.
    void DropActiveLevel();

private:
    [[nodiscard]] bool CanStartLevel(const PackInfo* packInfo, const LevelData& levelData,
                                     const LevelData* obstacleData) const;
    void ConnectGameScreenBoard();
    // What every start shares: the active level, its record (a copy for a completed level), the
    // counts and the start report, then "LevelStarted". Answers whether the level was completed.
    bool BeginLevel(PackInfo* packInfo, LevelData& levelData, LevelData* obstacleData);
    engine::Routine CompletionSequence();
    engine::Routine ClearTimeCounter();
    void StopClearTimeCounter();
    void ContinueAfterLevelComplete();

    GameManager& front;
    engine::Weak<GameArea> connectedBoard;
    std::size_t boardListener = 0;
    std::size_t movesListener = 0;
    engine::RoutineHandle completionRoutine;
    bool lastLevelFinishedWasLastOfPack = false;
    bool activeLevelSolved = false;
};
