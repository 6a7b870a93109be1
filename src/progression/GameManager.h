#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/CellPos.h"
#include "board/LevelData.h"
#include "economy/ItemType.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "progression/BundleInfo.h"
#include "progression/LevelGifts.h"
#include "progression/LevelSaveData.h"
#include "progression/LocalGameServices.h"
#include "progression/SessionPacing.h"
#include "progression/SessionProgress.h"
#include "shell/EventArg.h"
#include "shell/Popup.h"
#include "shell/SaveableManager.h"

class AdViewController;
class GameArea;
class PackInfo;
namespace engine {
struct Sprite;
}

// Picture and text key of one item type (set with the scene).
struct ItemData {
    ItemType type = ItemType::Hint;
    const engine::Sprite* sprite = nullptr;
    std::string key;
};

// The single owner of the level being played: starts levels, records every placement into the
// level's save record, judges completion and runs the completion sequence, offers hints, counts
// the plays of this run and feeds the interstitial pacing. Its progress (completion marks, level
// records, ad counters) is its save file "game".
class GameManager : public SaveableManager<GameManager> {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    static constexpr int LEVELS_PER_PACK = SessionProgress::LEVELS_PER_PACK;
    static constexpr int GIFT_PERIOD = 20;
    // Preferences of the level gifts: per pack, the highest gift paid (in completed levels of that
    // pack), and the gift of a completion whose payment may still be due.
    static constexpr const char* GIFT_PAID_PREF_PREFIX = LevelGifts::PAID_PREF_PREFIX;
    static constexpr const char* GIFT_DUE_PREF = LevelGifts::DUE_PREF;

    GameManager();
    ~GameManager() override;

    // --- level session --------------------------------------------------------------------------
    std::vector<ItemData> itemDatas;
    bool playerMovedShape = false;
    std::map<std::string, int> sessionLevelPlayCount;
    std::map<std::string, int> sessionLevelClearCount;
    std::map<std::string, int> sessionLevelFailCount;
    // The pacing of the run (adverts, country, daily checks), by its older names below.
    SessionPacing pacing{[this] { return LocalNow(); }, [this] { return GetNumTotalCompletedLevels(); }};
    std::unique_ptr<AdViewController>& adViewController = pacing.adViewController;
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
    std::string& countryCode = pacing.countryCode;
    int adRewardHintMissCount = 3;
    TimePoint& lastSessionTime = pacing.lastSessionTime;
    // Unused by the game; kept with their defaults.
    int hintCoinCost = 50;
    int freeHints = 0;
    bool unlockAllPacks = false;
    float minTimeBetweenAds = 0.0f;

    // The app runs as the level editor (setting "editor").
    [[nodiscard]] static bool IsEditMode();
    [[nodiscard]] bool IsLevelDataAvailable() const { return ActiveLevelData && ActiveLevelSaveData; }

    // Once the game tables are ready: bundles and packs, the ad pacing, the country code, the
    // hint-offer option and the subscription check.
    void Init();
    // Starts a level unless its text (or its obstacle layout) does not parse, or its pack or the
    // level itself is locked; a refused level leaves the active one as it was.
    void StartLevel(PackInfo* packInfo, LevelData* levelData, LevelData* obstacleData);
    void StartFirstLevel();
    void NextLevel();
    // The board reports its placements to this session (the game screen's board is connected at
    // every level start).
    void ConnectBoard(GameArea& area);
    // A drop (cell set) or a removal (none) reported by the board.
    void SetShapePlaced(const LevelData::Shape& shape, const std::optional<CellPos>& gridCellPos);
    [[nodiscard]] bool CheckActiveLevelCompleted() const;
    void ResetActiveLevel();
    // A piece of the level that is neither at its solution place nor hinted yet, picked at random.
    [[nodiscard]] bool TryUseHint(int& shapeIndex);
    void OnExitLevel();
    void CheckInterstitial();
    void OnLevelCompletePopupClosed(bool cancelled, const EventData& data);
    void ShowDailyRewardPopup();
    [[nodiscard]] const engine::Sprite* GetItemSprite(ItemType type) const;
    [[nodiscard]] std::string GetItemKey(ItemType type) const;
    // Signs in to the game services for the leaderboard; callback runs after a successful sign-in.
    void OnLogin(const std::function<void()>& callback);
    // Reports the completed levels as the score, then opens the leaderboard.
    void OnShowLeaderBoard();
    LocalGameServices gameServices;
    void OnPressPopupSettingsButton();
    void OnPressPopupShopButton();
    // True from the final drop until the level-complete popup is open: the level takes no more
    // placements, resets or hints, and the bars take no input.
    [[nodiscard]] bool IsCompletionRunning() const { return completionRoutine.IsRunning(); }
    // The active level was solved in this play (its completion may still be running): leaving it
    // is no failure.
    [[nodiscard]] bool IsActiveLevelSolved() const { return activeLevelSolved; }

    void OnAppPause() override;
    void OnAppResume() override;
    void Start() override;
    void OnDestroy() override;

    // --- progress (saved) -----------------------------------------------------------------------
    SessionProgress progress;
    // The progress by its older names.
    std::map<std::string, int>& packLastCompletedLevel = progress.packLastCompletedLevel;
    std::map<std::string, std::shared_ptr<LevelSaveData>>& levelSaveDatas = progress.levelSaveDatas;
    std::set<std::string>& unlockedPacks = progress.unlockedPacks;
    int& NumLevelsTillAd = progress.NumLevelsTillAd;
    double& LastAdTimestamp = progress.LastAdTimestamp;
    int& numLevelsBetweenAds = progress.numLevelsBetweenAds;

    [[nodiscard]] std::string SaveId() const override { return "game"; }
    [[nodiscard]] nlohmann::ordered_json Save() override;
    [[nodiscard]] std::shared_ptr<LevelSaveData> GetLevelSaveData(LevelData& levelData,
                                                                  LevelData* obstacleData,
                                                                  bool isRotateLevel) {
        return progress.GetLevelSaveData(levelData, obstacleData, isRotateLevel);
    }
    // The stored record of a global level id, or null when there is none.
    [[nodiscard]] std::shared_ptr<LevelSaveData> GetLevelSaveData(int gid) const {
        return progress.GetLevelSaveData(gid);
    }
    std::shared_ptr<LevelSaveData> CreateLevelSaveData(LevelData& levelData, LevelData* obstacleData,
                                                       bool isRotateLevel) {
        return progress.CreateLevelSaveData(levelData, obstacleData, isRotateLevel);
    }
    void ClearLevelSaveData() { levelSaveDatas.clear(); }
    [[nodiscard]] bool IsLevelCompleted(const LevelData& levelData) const {
        return progress.IsLevelCompleted(levelData);
    }
    [[nodiscard]] bool IsLevelCompleted(const std::string& id) const { return progress.IsLevelCompleted(id); }
    [[nodiscard]] bool IsLevelCompleted(int gid) const { return progress.IsLevelCompleted(gid); }
    void SetLevelComplete(const LevelData& levelData) { progress.SetLevelComplete(levelData); }
    [[nodiscard]] int GetCountOfCrown() const;
    [[nodiscard]] int GetCountOfLevelCompletedInTime(float time) const {
        return progress.GetCountOfLevelCompletedInTime(time);
    }

    // --- packs and bundles ------------------------------------------------------------------------
    std::vector<BundleInfo> bundleInfos;
    bool unlockAllLevels = false;
    [[nodiscard]] std::vector<BundleInfo>& BundleInfos() { return bundleInfos; }
    void InitBundleInfos();
    [[nodiscard]] PackInfo* GetPackDataById(const std::string& pid) const;
    [[nodiscard]] int GetNumTotalCompletedLevels() const { return progress.GetNumTotalCompletedLevels(); }
    [[nodiscard]] int GetNumCompletedLevels(const PackInfo& packInfo) const;

    // The starter pack was offered after a level in this run.
    bool starterPackShownOnSession = false;

protected:
    void LoadSaveData(bool exists, const nlohmann::ordered_json& saveData) override;
    void OnInitialize() override;

private:
    // At start: a gift whose completion reached the save file but whose payment did not is paid
    // now; one whose completion was lost is dropped (the level earns it again).
    void SettleDueLevelGift();
    // Ends a completion that still waits for its popup, without the popup.
    void StopCompletionSequence();
    // Writes the save file at once (progress that must not wait for the next interval).
    void SaveProgressNow();

    // A hint was paid for and recorded: the record reaches the save file at once.
    void OnHintUsed(const std::string& eventId, const EventData& data);

    engine::Routine CompletionSequence();
    engine::Routine ClearTimeCounter();
    void StopClearTimeCounter();
    void ContinueAfterLevelComplete();
    bool OpenPopup(PopupType popupType, const EventData& data, PopupClosed onClosed);
    [[nodiscard]] TimePoint LocalNow() const;
    [[nodiscard]] int LevelGid(const PackInfo& pack, const LevelData& level) const;

    [[nodiscard]] bool CanStartLevel(const PackInfo* packInfo, const LevelData& levelData,
                                     const LevelData* obstacleData) const;
    void ConnectGameScreenBoard();
    void DisconnectBoard();

    engine::Weak<GameArea> connectedBoard;
    std::size_t boardListener = 0;
    engine::RoutineHandle completionRoutine;
    engine::RoutineHandle subscriptionRoutine;
    engine::RoutineHandle countryRoutine;
    bool lastLevelFinishedWasLastOfPack = false;
    bool activeLevelSolved = false;
};
