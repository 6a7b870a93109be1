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

#include "engine/Object.h"
#include "engine/Routine.h"
#include "level/BoardConfig.h"
#include "level/CellPos.h"
#include "level/LevelData.h"
#include "progression/BundleInfo.h"
#include "progression/LevelGifts.h"
#include "progression/LevelSaveData.h"
#include "progression/LocalGameServices.h"
#include "server/GameOptions.h"
#include "server/ItemType.h"
#include "shell/EventArg.h"
#include "shell/Popup.h"
#include "shell/SaveableManager.h"

class ActiveLevelSession;
class AdViewController;
class GameArea;
class PackInfo;
class SessionPacing;
class SessionProgress;
namespace engine {
struct Sprite;
}

// Picture and text key of one item type (set with the scene).
struct ItemData {
    ItemType type = ItemType::Hint;
    const engine::Sprite* sprite = nullptr;
    std::string key;
};

// The session's front, where the rest of the game calls it by name: the level being played
// (ActiveLevelSession), the player's progress and its save file "game" (SessionProgress), the
// run's pacing of adverts and daily checks (SessionPacing, LevelGifts), the packs and bundles, the
// leaderboard and the popup openers. The parts' values keep their older names here as references.
// The parts are held behind pointers, so a change to one of them rebuilds only its own users.
class GameManager : public SaveableManager<GameManager> {
    // The parts come first: the references below are bound to them.
    std::unique_ptr<SessionProgress> progressPart;
    std::unique_ptr<SessionPacing> pacingPart;
    std::unique_ptr<LevelGifts> giftsPart;
    class PackList;
    std::unique_ptr<PackList> packList;
    std::unique_ptr<ActiveLevelSession> session;

public:
    using TimePoint = std::chrono::system_clock::time_point;

    GameManager();
    ~GameManager() override;

    // --- level session --------------------------------------------------------------------------
    std::vector<ItemData> itemDatas;
    // The level being played, by its older names.
    bool& playerMovedShape;
    std::map<std::string, int>& sessionLevelPlayCount;
    std::map<std::string, int>& sessionLevelClearCount;
    std::map<std::string, int>& sessionLevelFailCount;
    // The pacing of the run (adverts, country, daily checks).
    std::unique_ptr<AdViewController>& adViewController;
    int& numLevelsForGift;
    int& numCoinsPerGift;
    int& GamePlayCount;
    PackInfo*& ActivePackInfo;
    LevelData*& ActiveLevelData;
    LevelData*& ActiveLevelObstacleData;
    std::shared_ptr<LevelSaveData>& ActiveLevelSaveData;
    TimePoint& LevelStartDateTime;
    bool& HintUsed;
    std::function<void()>& onLevelComplete;
    engine::RoutineHandle& timeCheckCoroutine;
    std::string& countryCode;
    int& adRewardHintMissCount;
    TimePoint& lastSessionTime;
    // Unused by the game; kept with their defaults.
    int hintCoinCost = 50;
    int freeHints = 0;
    bool unlockAllPacks = false;
    float minTimeBetweenAds = 0.0f;

    // The app runs as the level editor (setting "editor").
    [[nodiscard]] static bool IsEditMode();
    [[nodiscard]] bool IsLevelDataAvailable() const;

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
    // The board settings of the active level; afterReset opens even a completed level for play.
    [[nodiscard]] BoardConfig ActiveBoardConfig(bool afterReset) const;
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
    [[nodiscard]] bool IsCompletionRunning() const;

    void OnAppPause() override;
    void OnAppResume() override;
    void Start() override;
    void OnDestroy() override;

    // --- progress (saved) -----------------------------------------------------------------------
    // The progress by its older names.
    std::map<std::string, int>& packLastCompletedLevel;
    std::map<std::string, std::shared_ptr<LevelSaveData>>& levelSaveDatas;
    std::set<std::string>& unlockedPacks;
    int& NumLevelsTillAd;
    double& LastAdTimestamp;
    int& numLevelsBetweenAds;

    [[nodiscard]] std::string SaveId() const override { return "game"; }
    [[nodiscard]] nlohmann::ordered_json Save() override;
    [[nodiscard]] std::shared_ptr<LevelSaveData> GetLevelSaveData(LevelData& levelData,
                                                                  LevelData* obstacleData,
                                                                  bool isRotateLevel);
    // The stored record of a global level id, or null when there is none.
    [[nodiscard]] std::shared_ptr<LevelSaveData> GetLevelSaveData(int gid) const;
    std::shared_ptr<LevelSaveData> CreateLevelSaveData(LevelData& levelData, LevelData* obstacleData,
                                                       bool isRotateLevel);
    void ClearLevelSaveData() { levelSaveDatas.clear(); }
    [[nodiscard]] bool IsLevelCompleted(const LevelData& levelData) const;
    [[nodiscard]] bool IsLevelCompleted(const std::string& id) const;
    [[nodiscard]] bool IsLevelCompleted(int gid) const;
    void SetLevelComplete(const LevelData& levelData);
    [[nodiscard]] int GetCountOfCrown() const;
    [[nodiscard]] int GetCountOfLevelCompletedInTime(float time) const;

    // --- packs and bundles ------------------------------------------------------------------------
    std::vector<BundleInfo> bundleInfos;
    bool unlockAllLevels = false;
    [[nodiscard]] std::vector<BundleInfo>& BundleInfos() { return bundleInfos; }
    void InitBundleInfos();
    [[nodiscard]] PackInfo* GetPackDataById(const std::string& pid) const;
    [[nodiscard]] int GetNumTotalCompletedLevels() const;
    [[nodiscard]] int GetNumCompletedLevels(const PackInfo& packInfo) const;

protected:
    void LoadSaveData(bool exists, const nlohmann::ordered_json& saveData) override;
    void OnInitialize() override;

private:
    // At start: a gift whose completion reached the save file but whose payment did not is paid
    // now; one whose completion was lost is dropped (the level earns it again).
    void SettleDueLevelGift();
    // Writes the save file at once (progress that must not wait for the next interval).
    void SaveProgressNow();

    // A hint was paid for and recorded: the record reaches the save file at once.
    void OnHintUsed(const std::string& eventId, const EventData& data);
    // The settings' Name button: the leaderboard name's field.
    void OnNameAsked(const std::string& eventId, const EventData& data);

    bool OpenPopup(PopupType popupType, const EventData& data, PopupClosed onClosed);

    engine::RoutineHandle subscriptionRoutine;
    engine::RoutineHandle countryRoutine;
};
