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
#include "shell/Popup.h"

class GameArea;
class PackInfo;
class SessionPacing;
class SessionProgress;
namespace engine {
class Behaviour;
}

// The packs a level session plays from, as the session needs them.
class SessionPackList {
public:
    virtual ~SessionPackList() = default;
    // The listed pack with that id, or null.
    [[nodiscard]] virtual PackInfo* FindPack(const std::string& packId) const = 0;
    // The first pack of the first bundle, or null when there is none.
    [[nodiscard]] virtual PackInfo* FirstPack() const = 0;
    // Why the level of a listed pack may not start now, or null when it may.
    [[nodiscard]] virtual const char* LockReason(const PackInfo& pack, const LevelData& level) const = 0;
};

// The level being played: its start (refusing damaged and locked levels), every placement the
// board reports into the level's record, the completion judged on the board rules and the
// completion sequence up to the level-complete popup and what it leads to, hints, reset, and the
// plays counted in this run. Works with exactly what its links give it.
class ActiveLevelSession {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using OpenPopupFn = std::function<bool(PopupType, const EventData&, PopupClosed)>;

    // What the session works with, given once at construction.
    struct Links {
        SessionProgress& progress;
        SessionPacing& pacing;
        LevelGifts& gifts;
        const SessionPackList& packs;
        // Runs the session's routines (the clear-time counter, the completion sequence).
        engine::Behaviour& routines;
        std::function<TimePoint()> now;
        // Writes the progress to its file at once.
        std::function<void()> saveNow;
        // Opens a popup; false when it did not open.
        OpenPopupFn openPopup;
    };

    explicit ActiveLevelSession(Links links);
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
    // The completion's records, counts and quest events for a level of a pack.
    struct Outcome {
        bool progressed = false;
        int from = -1;
        int to = -1;
        std::optional<LevelGifts::Gift> gift;
    };
    Outcome RecordPackCompletion(PackInfo& pack, LevelData& level, const LevelSaveData& record);
    void SendCompletionQuestEvents(const LevelData& level, const LevelSaveData& record, bool progressed);
    void OpenCompletionPopup(PackInfo* pack, LevelData* level, const Outcome& outcome);
    // The pack-5 announcement after the 20th completed level, once per install; true when shown.
    bool AnnounceFifthPack();

    Links links;
    engine::Weak<GameArea> connectedBoard;
    std::size_t boardListener = 0;
    std::size_t movesListener = 0;
    engine::RoutineHandle completionRoutine;
    bool lastLevelFinishedWasLastOfPack = false;
    bool activeLevelSolved = false;
};
