#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/ItemType.h"

// Gameplay, economy and purchase milestones for the platform's app-event analytics. Each report
// builds a dictionary of named parameters, most read from the game state at that moment, and logs
// one event through the app-events layer (platform::AppEvents). Reports are dropped while the
// layer is not initialised; it initialises itself on the first report of a run unless the setting
// "app_events_auto_init" is 0, in which case InitSdk must be called.
class FBAppEvent {
public:
    enum class Name {
        LEVEL_START = 0,
        LEVEL_CLEARED = 1,
        LEVEL_FAILED = 2,
        TRY_GPGS = 3,
        LEADER_BOARD_SHOW = 4,
        REWARD_BOX_OPEN = 5,
        LEVEL_UNLOCK_PACK = 6,
        QUEST_COMPLETED = 7,
        QUEST_REWARDED = 8,
        HINT_USED = 9,
        HINT_EARNED = 10,
        HINT_AD = 11,
        PURCHASE = 12,
        COIN_CONSUMED = 13,
        COIN_EARNED = 14,
    };
    enum class Param {
        PLATFORM, LEVEL_NUMBER, LEVEL_PACK_ID, LEVEL_BLOCK_AMOUNT, LEVEL_OBSTACLE_EXIST, SESSION_COUNT_PLAY,
        SESSION_COUNT_CLEAR, SESSION_COUNT_FAIL, PLAYTIME_IN_SECONDS, PLAYER_USED_HINT, TRY_MOVE_BLOCK,
        LEVEL_CLEARED_AMOUNT, PLAYER_CURRENT_COIN, PLAYER_CURRENT_STAR, REWARD_TYPE, REWARD_AMOUNT,
        OPENED_EPISODE_NAME, OPENED_EPISODE_STAR, FORCE, LEVEL_PACK_MODE, DID_PLAYER_EVER_PAY,
        LEVEL_PACK_UNLOCK_TYPE, DAILY_REWARD_COUNTER, DAILY_REWARD_GET_TYPE, DAILY_REWARD_POPUP_OPEN_TYPE,
        GPGS_STEP, QUEST_NAME, QUEST_REWARDED, HINT_AMOUNT, BLOCK_REMAIN_COUNT, HINT_EARNED_BY,
        PURCHASE_COUNT, WHERE, PRODUCT_TYPE, PRODUCT_NAME, COIN_USED_TYPE, COIN_USED_AMOUNT,
        COIN_EARNED_AMOUNT, COIN_EARNED_BY,
    };
    // Parameters by key, in the order they were added.
    using Params = nlohmann::ordered_json;

    // One logged event, as handed to the app-events layer.
    struct Sent {
        std::string name;   // "LEVEL_START", "LEVEL_CLEARED", ...
        std::string param;  // the report's own arguments joined by ",", "" when it has none
        Params params;      // every parameter sent
    };

    [[nodiscard]] static const char* NameText(Name name);
    [[nodiscard]] static const char* ParamText(Param param);
    // The runtime platform's name.
    [[nodiscard]] static const char* PlatformName();

    // Initialises the app-events layer for the running application (the data folder's events file;
    // uploads to the analytics host when one is set). Answers whether it is ready.
    static bool InitSdk();
    [[nodiscard]] static bool IsSdkInitialized();

    static void SendLevelStart();
    static void SendLevelClear();
    // Leaving an unsolved level of a pack.
    static void SendLeaderBoardShow(const std::string& gpgsStep);
    static void SendRewardBoxOpen(ItemType rewardType, int rewardAmount, int rewardedCount,
                                  const std::string& getType, const std::string& openType);
    static void SendUnlockPack(int pid, int cost, const std::string& packUnlockType);
    static void SendQuestCompleted(const std::string& questName);
    static void SendQuestRewarded(ItemType rewardType, int rewardAmount, const std::string& questName);
    static void SendHintUsed();
    static void SendHintEarned(int amount, const std::string& itemGetPath);
    static void SendPurchase(const std::string& productType, const std::string& productName);
    static void SendCoinConsumed(const std::string& coinUsedType, int amount);

    // Fills one state-derived key from the game state now.
    static void SetParam(Params& dicParam, Param paramType);
    // Logs the event (value to sum 1.0, whatever is passed); dropped while the layer is not ready.
    static void Send(Name eventName, double valueToSum, const Params& dicParam, std::string summary = {});

    // The events logged in this process since the last Reset (the latest LOG_LIMIT), oldest first.
    static constexpr std::size_t LOG_LIMIT = 1000;
    [[nodiscard]] static const std::vector<Sent>& SentEvents();
    [[nodiscard]] static int Count(const std::string& name);
    static void Reset();
};
