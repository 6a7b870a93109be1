#pragma once

#include <chrono>
#include <map>
#include <string>

#include "server/ItemType.h"
#include "server/NetCommonData.h"
#include "shell/MonoSingleton.h"

// Everything the player owns apart from level progress: coins, items and used items, the
// permanent unlocks, the ad-free flag, sound options, the daily-puzzle counter, payment
// statistics, install and login facts and the device id. Loaded when the component starts; every
// change is written through at once (plain preferences for coins, sound, payments and login, the
// obscured store for items, unlock flags and the daily-puzzle count).
class PlayerDataManager : public MonoSingleton<PlayerDataManager> {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static constexpr const char* KEY_DEVICE_ID = NetCommonData::KEY_DEVICE_ID;
    static constexpr const char* KEY_OPTION_SOUND_BGM = "SoundBGM";
    static constexpr const char* KEY_OPTION_SOUND_EFFECT = "SoundEffect";
    static constexpr const char* KEY_CURRENCY_COIN = "Coin";
    static constexpr const char* KEY_DAILY_PUZZLE_CLEAR_COUNT = "DailyPuzzleClearedCount";
    static constexpr const char* KEY_ROTATE_ENABLED = "rotate_enabled";
    static constexpr const char* KEY_UNLOCK_ALL_PACKS = "unlock_all_packs";
    static constexpr const char* KEY_PURCHASED_STARTER_PACK = "purchased_starter_pack";
    static constexpr const char* KEY_ITEM_COLLECTION = "ItemCollectionKey_";
    static constexpr const char* KEY_ITEM_USED_COLLECTION = "ItemUsedCollectionKey_";
    static constexpr const char* KEY_PAY_COUNT = "P_Count";
    static constexpr const char* KEY_PAY_TOTAL = "P_Total";
    static constexpr const char* KEY_PAY_DATE = "P_Date";
    static constexpr const char* KEY_LAST_LOGIN = "LastLoginDateTime";
    static constexpr const char* KEY_SHOP_FREE_COIN_TIME = "shop_free_coin_received_time_first";
    static constexpr const char* KEY_SHOP_FREE_COIN_COUNT = "shop_free_coin_remained_count";
    static constexpr const char* KEY_POPUP_FREE_COIN_TIME = "popup_free_coin_received_time_first";
    static constexpr const char* KEY_POPUP_FREE_COIN_COUNT = "popup_free_coin_remained_count";

    // --- state (read freely; change through the calls below) ---------------------------------
    bool IsNewMember = false;
    bool IsFirstAppInstall = true;
    bool IsOnSoundEffect = true;
    bool IsOnSoundBGM = true;
    std::map<ItemType, int> itemCollection;
    std::map<ItemType, int> itemUsedCollection;
    int PayCount = 0;
    float PayTotalDollar = 0.0f;
    int LastPayUnixTimeStamp = 0;
    TimePoint lastLoginDateTime{};

    [[nodiscard]] bool ADFree() const { return adFree; }
    [[nodiscard]] int Coin() const { return coin; }
    [[nodiscard]] bool RotateModeEnabled() const { return rotateModeEnabled; }
    [[nodiscard]] bool UnlockAllPacks() const { return unlockAllPacks; }
    [[nodiscard]] int DailyPuzzleClearCount() const { return dailyPuzzleClearCount; }
    [[nodiscard]] bool IsLoaded() const { return loaded; }

    // Loads every stored value (once; Start calls it).
    void Load();
    void Start() override { Load(); }

    // --- balances and items ---------------------------------------------------------------------
    // No bounds; sends "CollectedCoinCount" also for negative amounts.
    void AddCoin(int amount);
    void LoadCoinAmount();
    void SaveCoinAmount();
    [[nodiscard]] int GetItemAmount(ItemType type) const;
    [[nodiscard]] int GetItemUsedAmount(ItemType type) const;
    void AddItem(ItemType type, int amount);
    void AddItemUsed(ItemType type, int amount);
    // Not clamped. A type never owned is refused ("Can't sub dict value"): answers false and
    // nothing changes.
    bool SubItem(ItemType type, int amount);
    void AddDailyPuzzleClearCount();
    // Credits one reward pair as the item-collect popup does: coins with "GetCoin", hints with the
    // earned-hints report for the given path.
    void GrantReward(ItemType type, int amount, ITEM_GET_PATH path);

    // --- flags and options ------------------------------------------------------------------------
    void SetRotateModeEnabled();
    void SetUnlockAllPacks();
    void SetAdFree() { adFree = true; }
    void SaveOptionSound();
    void LoadOptionSound();

    // --- payments and offers ----------------------------------------------------------------------
    [[nodiscard]] bool IsPayUser() const { return PayCount > 0; }
    void SavePayInfo();
    void LoadPayInfo();
    [[nodiscard]] bool HadPurchasedStarterPack() const;
    void SetPurchasedStarterPack();
    [[nodiscard]] bool IsStarterPackValidate() const;
    // Ends the free-coin cool-downs whose time has run out.
    void CheckRemainedFreeCoinCount();

    // --- identity ---------------------------------------------------------------------------------
    // Stable once stored, even if the platform's identifier changes.
    [[nodiscard]] static std::string GetDeviceID();
    // The platform's own identifier of this device.
    [[nodiscard]] static std::string PlatformDeviceIdentifier();

    static constexpr const char* SUB_ITEM_FAILURE = "Can't sub dict value";

private:
    void LoadLastLoginDateTime();
    void SaveItems(const std::map<ItemType, int>& items, const char* prefix);
    void LoadItems(std::map<ItemType, int>& items, const char* prefix);
    void ResetFreeCoinOffer(const char* timeKey, const char* countKey, std::string_view resetOption,
                            std::string_view maxOption);

    bool adFree = false;
    int coin = 0;
    bool rotateModeEnabled = false;
    bool unlockAllPacks = false;
    int dailyPuzzleClearCount = 0;
    bool loaded = false;
    std::string deviceID;  // cached for the run
};
