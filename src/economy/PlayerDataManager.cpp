/*
 * Keeps the player's balances, items, unlock flags and payment figures in memory and mirrors them
 * into two preference stores. Load fills the members once; after that the adding and subtracting
 * calls change the member first and then write it out. The public sound and payment fields reach
 * the store only through SaveOptionSound and SavePayInfo, which callers run after changing them.
 * The starter-pack mark and the free-coin offers have no member here and are read from the store
 * each time they are needed.
 */
#include "economy/PlayerDataManager.h"
#include "server/ServerTime.h"

#include "analytics/FBAppEvent.h"
#include "analytics/PlayFacts.h"
#include "board/GameEvents.h"
#include "economy/DateTimeText.h"
#include "engine/App.h"
#include "server/GameOptions.h"
#include "shell/GameEventManager.h"
#include "shell/SaveManager.h"

namespace {

engine::Prefs& Plain() {
    return engine::App::Current().GetPrefs();
}
engine::ObscuredPrefs& Obscured() {
    return engine::App::Current().GetObscuredPrefs();
}

// A type must be listed here for its stored amount to come back at the next start, because
// LoadItems asks the store for these keys only.
constexpr ItemType STORED_TYPES[] = {ItemType::Hint, ItemType::Coin, ItemType::ADRemoved};

}  // namespace

void PlayerDataManager::Load() {
    // Later calls return at once, so values changed during the run are not replaced by a second
    // load.
    if (loaded) return;
    loaded = true;
    LoadCoinAmount();
    LoadPayInfo();
    LoadOptionSound();
    LoadLastLoginDateTime();
    LoadItems(itemCollection, KEY_ITEM_COLLECTION);
    LoadItems(itemUsedCollection, KEY_ITEM_USED_COLLECTION);
    dailyPuzzleClearCount = Obscured().GetInt(KEY_DAILY_PUZZLE_CLEAR_COUNT, 0);
    rotateModeEnabled = Obscured().GetInt(KEY_ROTATE_ENABLED, 0) != 0;
    unlockAllPacks = Obscured().GetInt(KEY_UNLOCK_ALL_PACKS, 0) != 0;
    CheckRemainedFreeCoinCount();
}

void PlayerDataManager::LoadLastLoginDateTime() {
    auto& clock = engine::App::Current().GetClock();
    TimePoint now = clock.LocalNow();
    // A stored time that cannot be read (or lies outside the years the game can have run in)
    // counts as absent. Absent with save files on disk is a player whose preferences were lost
    // (a damaged store made afresh), not a new one: no first-run path through level 1.
    auto stored = DateTimeText::Parse(Plain().GetString(KEY_LAST_LOGIN, ""));
    bool savesExist = false;
    // Without a SaveManager instance savesExist stays false and the stored login time alone
    // decides whether this is a first install.
    if (SaveManager* saves = SaveManager::Instance()) savesExist = saves->HasStoredSaves();
    IsFirstAppInstall = !stored.has_value() && !savesExist;
    lastLoginDateTime = stored.value_or(now);
    // Written only after the old value has been read and judged: from now on the key holds a
    // readable time, so the next start no longer counts as a first install. lastLoginDateTime
    // keeps the previous login for this run.
    Plain().SetString(KEY_LAST_LOGIN, DateTimeText::Format(now));
    Plain().Save();
}

// --- balances and items ----------------------------------------------------------------------

void PlayerDataManager::AddCoin(int amount) {
    coin += amount;
    SaveCoinAmount();
    GameEventManager::Send(GameEvents::QuestCondition(QuestCondition::CollectedCoinCount));
}

void PlayerDataManager::LoadCoinAmount() {
    coin = Plain().GetInt(KEY_CURRENCY_COIN, 0);
}
void PlayerDataManager::SaveCoinAmount() {
    Plain().SetInt(KEY_CURRENCY_COIN, coin);
}

// A type never owned answers 0 without creating an entry, which matters because SubItem accepts
// any type that has one.
int PlayerDataManager::GetItemAmount(ItemType type) const {
    auto it = itemCollection.find(type);
    return it == itemCollection.end() ? 0 : it->second;
}

int PlayerDataManager::GetItemUsedAmount(ItemType type) const {
    auto it = itemUsedCollection.find(type);
    return it == itemUsedCollection.end() ? 0 : it->second;
}

void PlayerDataManager::AddItem(ItemType type, int amount) {
    itemCollection[type] += amount;
    SaveItems(itemCollection, KEY_ITEM_COLLECTION);
}

void PlayerDataManager::AddItemUsed(ItemType type, int amount) {
    itemUsedCollection[type] += amount;
    SaveItems(itemUsedCollection, KEY_ITEM_USED_COLLECTION);
}

// Tests only that an entry exists, not that it covers the amount: with 1 owned, taking 3 stores -2
// and answers true. Callers that must not overdraw compare with GetItemAmount first.
bool PlayerDataManager::SubItem(ItemType type, int amount) {
    auto it = itemCollection.find(type);
    if (it == itemCollection.end()) return false;
    it->second -= amount;
    SaveItems(itemCollection, KEY_ITEM_COLLECTION);
    return true;
}

void PlayerDataManager::AddDailyPuzzleClearCount() {
    ++dailyPuzzleClearCount;
    Obscured().SetInt(KEY_DAILY_PUZZLE_CLEAR_COUNT, dailyPuzzleClearCount);
}

void PlayerDataManager::GrantReward(ItemType type, int amount, ITEM_GET_PATH path) {
    // Coins live in their own counter, not in itemCollection, so they are handled before AddItem.
    // The path is used for hints alone.
    if (type == ItemType::Coin) {
        AddCoin(amount);
        GameEventManager::Send(GameEvents::GET_COIN);
        return;
    }
    AddItem(type, amount);
    if (type == ItemType::Hint) FBAppEvent::SendHintEarned(amount, ItemGetPathName(path));
}

// Writes every entry under its own key, made of the prefix and the type's name, so owned and used
// amounts of one type stay apart in the same store.
void PlayerDataManager::SaveItems(const std::map<ItemType, int>& items, const char* prefix) {
    for (const auto& [type, count] : items) Obscured().SetInt(prefix + ItemTypeName(type), count);
}

void PlayerDataManager::LoadItems(std::map<ItemType, int>& items, const char* prefix) {
    items.clear();
    for (ItemType type : STORED_TYPES) {
        int count = Obscured().GetInt(prefix + ItemTypeName(type), 0);
        // Amounts of 0 or less get no entry, so after a restart such a type counts as never owned
        // and SubItem refuses it.
        if (count > 0) items[type] = count;
    }
}

// --- flags and options -----------------------------------------------------------------------

void PlayerDataManager::SetRotateModeEnabled() {
    rotateModeEnabled = true;
    Obscured().SetInt(KEY_ROTATE_ENABLED, 1);
}

void PlayerDataManager::SetUnlockAllPacks() {
    unlockAllPacks = true;
    Obscured().SetInt(KEY_UNLOCK_ALL_PACKS, 1);
}

void PlayerDataManager::SaveOptionSound() {
    Plain().SetInt(KEY_OPTION_SOUND_BGM, IsOnSoundBGM ? 1 : 0);
    Plain().SetInt(KEY_OPTION_SOUND_EFFECT, IsOnSoundEffect ? 1 : 0);
}

// Also applies the switches to the audio engine, which SaveOptionSound does not do. A missing key
// counts as on.
void PlayerDataManager::LoadOptionSound() {
    IsOnSoundBGM = Plain().GetInt(KEY_OPTION_SOUND_BGM, 1) == 1;
    IsOnSoundEffect = Plain().GetInt(KEY_OPTION_SOUND_EFFECT, 1) == 1;
    auto& audio = engine::App::Current().GetAudio();
    audio.SetMusicOn(IsOnSoundBGM);
    if (!IsOnSoundEffect) audio.StopEffects();
    audio.SetEffectsOn(IsOnSoundEffect);
}

// --- payments and offers -------------------------------------------------------------------

void PlayerDataManager::SavePayInfo() {
    Plain().SetInt(KEY_PAY_COUNT, PayCount);
    Plain().SetFloat(KEY_PAY_TOTAL, PayTotalDollar);
    Plain().SetInt(KEY_PAY_DATE, LastPayUnixTimeStamp);
}

void PlayerDataManager::LoadPayInfo() {
    PayCount = Plain().GetInt(KEY_PAY_COUNT, 0);
    PayTotalDollar = Plain().GetFloat(KEY_PAY_TOTAL, 0.0f);
    LastPayUnixTimeStamp = Plain().GetInt(KEY_PAY_DATE, 0);
}

bool PlayerDataManager::HadPurchasedStarterPack() const {
    return Obscured().GetInt(KEY_PURCHASED_STARTER_PACK, 0) != 0;
}

void PlayerDataManager::SetPurchasedStarterPack() {
    Obscured().SetInt(KEY_PURCHASED_STARTER_PACK, 1);
}

// On offer only while the player has neither bought the pack nor paid for anything. Without
// PlayFacts the completed count is 0, which keeps the offer shut for any positive threshold. With
// a threshold of 30, 29 completed levels answer false and 30 answer true.
bool PlayerDataManager::IsStarterPackValidate() const {
    if (HadPurchasedStarterPack() || PayCount != 0) return false;
    const PlayFacts* facts = PlayFacts::Current();
    const int completed = facts ? facts->CompletedLevelCount() : 0;
    return completed >= GameOptions::GetOptionValue(GameOptions::STARTER_PACK_LEVEL, 30);
}

void PlayerDataManager::CheckRemainedFreeCoinCount() {
    ResetFreeCoinOffer(KEY_SHOP_FREE_COIN_TIME, KEY_SHOP_FREE_COIN_COUNT,
                       GameOptions::SHOP_FREE_COIN_RESET_SECOND, GameOptions::SHOP_FREE_COIN_COUNT_MAX);
    ResetFreeCoinOffer(KEY_POPUP_FREE_COIN_TIME, KEY_POPUP_FREE_COIN_COUNT,
                       GameOptions::FREE_COIN_RESET_SECOND, GameOptions::FREE_COIN_COUNT_MAX);
}

// Refills one offer when its wait is over: with a wait of 3600 seconds, 3599 passed change
// nothing, while 3600 clear the time and restore the full count. Clearing the time also ends the
// cool-down, so the next check stops at the parse and does not refill again.
void PlayerDataManager::ResetFreeCoinOffer(const char* timeKey, const char* countKey,
                                           std::string_view resetOption, std::string_view maxOption) {
    // An empty or unreadable time: no cool-down is running for this offer.
    auto received = DateTimeText::Parse(Plain().GetString(timeKey, ""));
    if (!received) return;
    TimePoint now = ServerTime::LocalNow();
    auto passed = std::chrono::duration_cast<std::chrono::seconds>(now - *received).count();
    if (passed < GameOptions::GetOptionValue(resetOption, 3600)) return;
    Plain().SetString(timeKey, "");
    Plain().SetInt(countKey, GameOptions::GetOptionValue(maxOption, 5));
}

// --- identity --------------------------------------------------------------------------------

std::string PlayerDataManager::GetDeviceID() {
    PlayerDataManager& self = Instance();
    // Looked up once and then served from the member; an empty answer is not kept, so the next
    // call asks again.
    if (self.deviceID.empty()) self.deviceID = NetCommonData::StoredDeviceID();
    return self.deviceID;
}

std::string PlayerDataManager::PlatformDeviceIdentifier() {
    return NetCommonData::PlatformDeviceIdentifier();
}
