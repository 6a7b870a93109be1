// Player data on the real stored preferences: values survive a restart, the first-run facts, the
// device id, the free-coin cool-downs, and the order in which a hint is paid for.
#include <gtest/gtest.h>

#include "../progression/SessionWorld.h"
#include "analytics/FBAppEvent.h"
#include "board/GamePopups.h"
#include "economy/DateTimeText.h"
#include "economy/HintPayment.h"
#include "economy/PlayerDataManager.h"
#include "server/GameOptions.h"

namespace {

// Checks player data by writing through the manager and the preferences, restarting the session
// world on the same folder, and reading back what the new run loaded. The fixture owns that folder
// and the world; a test changes state, calls Restart() or Stop() and Start(), then compares.
// Player() looks the instance up on each call, so checks after a restart read the manager of that
// run. The cool-down and hint tests need no restart: they set state directly for each table row
// and call one function.
PlayerDataManager& Player() {
    return PlayerDataManager::Instance();
}

// The folder is declared before the world, so members are destroyed in reverse and the world goes
// while its folder still exists. Options are cleared before the world is built and again after it
// is gone, so a value set by one test cannot reach the next.
class PlayerData : public ::testing::Test {
protected:
    void SetUp() override {
        GameOptions::Clear();
        FBAppEvent::Reset();
        w = std::make_unique<SessionWorld>(tmp.path);
    }
    void TearDown() override {
        w.reset();
        GameOptions::Clear();
    }
    TempFolder tmp;
    std::unique_ptr<SessionWorld> w;
};

}  // namespace

TEST_F(PlayerData, ValuesSurviveARestart) {
    EXPECT_TRUE(Player().IsFirstAppInstall);
    EXPECT_EQ(Player().Coin(), 0);
    EXPECT_TRUE(Player().IsOnSoundBGM);
    EXPECT_TRUE(Player().IsOnSoundEffect);

    EventLog log;
    w->Listen(log, {"CollectedCoinCount"});
    Player().AddCoin(130);
    Player().AddCoin(-25);  // spending is reported like earning
    EXPECT_EQ(log.Count("CollectedCoinCount"), 2);
    // Adding two hints and taking both leaves a stored count of 0, unlike an item that was never
    // added; the reload below treats the two alike.
    Player().AddItem(ItemType::Hint, 2);
    ASSERT_TRUE(Player().SubItem(ItemType::Hint, 2));  // stored as 0
    Player().AddItem(ItemType::ADRemoved, 1);
    Player().AddItemUsed(ItemType::Hint, 3);
    Player().SetRotateModeEnabled();
    Player().AddDailyPuzzleClearCount();
    // Sound and payment values are plain fields: they are assigned first, then written by their
    // own save call. Without SaveOptionSound() and SavePayInfo() the checks after the restart
    // would have nothing to rely on.
    Player().IsOnSoundBGM = false;
    Player().SaveOptionSound();
    Player().PayCount = 2;
    Player().PayTotalDollar = 4.5f;
    Player().SavePayInfo();
    // The coin balance is kept apart from the item counts: 105 coins are held here, yet taking one
    // coin as an item is refused, and its item amount still reads 0 after the restart.
    EXPECT_FALSE(Player().SubItem(ItemType::Coin, 1));  // never owned: refused
    std::string device = PlayerDataManager::GetDeviceID();
    EXPECT_FALSE(device.empty());

    w->Restart();
    EXPECT_FALSE(Player().IsFirstAppInstall);
    EXPECT_EQ(Player().Coin(), 105);
    EXPECT_EQ(Player().GetItemAmount(ItemType::Hint), 0);
    EXPECT_EQ(Player().itemCollection.count(ItemType::Hint), 0u);  // a count of 0 reloads as no entry
    EXPECT_EQ(Player().GetItemAmount(ItemType::ADRemoved), 1);
    EXPECT_EQ(Player().GetItemUsedAmount(ItemType::Hint), 3);
    EXPECT_EQ(Player().GetItemAmount(ItemType::Coin), 0);
    EXPECT_TRUE(Player().RotateModeEnabled());
    EXPECT_FALSE(Player().UnlockAllPacks());
    EXPECT_EQ(Player().DailyPuzzleClearCount(), 1);
    EXPECT_FALSE(Player().IsOnSoundBGM);
    // The stored switch must also reach the audio engine at start, not just the player's own flag.
    EXPECT_FALSE(w->app->GetAudio().MusicOn());
    EXPECT_TRUE(Player().IsOnSoundEffect);
    EXPECT_EQ(Player().PayCount, 2);
    EXPECT_FLOAT_EQ(Player().PayTotalDollar, 4.5f);
    EXPECT_FALSE(Player().ADFree());  // memory only
    EXPECT_EQ(PlayerDataManager::GetDeviceID(), device);

    // Protected values are not readable in the preferences file.
    for (const char* key : {"rotate_enabled", "ItemUsedCollectionKey_Hint", "DailyPuzzleClearedCount"}) {
        EXPECT_TRUE(w->app->GetObscuredPrefs().HasKey(key)) << key;
        EXPECT_FALSE(w->app->GetPrefs().HasKey(key)) << key;
    }
}

// A stored id wins over the platform's. Deleting the key changes nothing until the next start,
// which takes the platform identifier and writes it back to the preferences.
TEST_F(PlayerData, DeviceIdIsTakenAgainOnlyWhenItsStoreIsGone) {
    w->app->GetPrefs().SetString(PlayerDataManager::KEY_DEVICE_ID, "kept-id");
    w->Restart();
    EXPECT_EQ(PlayerDataManager::GetDeviceID(), "kept-id");
    w->app->GetPrefs().DeleteKey(PlayerDataManager::KEY_DEVICE_ID);
    EXPECT_EQ(PlayerDataManager::GetDeviceID(), "kept-id");  // cached for the run
    w->Restart();
    EXPECT_EQ(PlayerDataManager::GetDeviceID(), PlayerDataManager::PlatformDeviceIdentifier());
    EXPECT_EQ(w->app->GetPrefs().GetString(PlayerDataManager::KEY_DEVICE_ID),
              PlayerDataManager::GetDeviceID());
}

TEST_F(PlayerData, UnreadableLoginTimeCountsAsAbsent) {
    // A time that cannot be read, or one the clock cannot hold, is no login time at all: a first
    // run when nothing else is stored, a player who lost the preferences when a save is there.
    for (const char* text : {"yesterday-ish", "9999-12-31 23:59:59", "2262-04-12 00:00:00",
                             "0000-01-01 00:00:00", "1969-12-31 23:59:59", "2026-02-30 10:00:00"}) {
        // Each text runs twice, since the login time alone cannot tell a new player from one who
        // lost the preferences; the save decides.
        for (bool withSave : {false, true}) {
            SCOPED_TRACE(std::string(text) + (withSave ? " with a save" : " alone"));
            // The old world is torn down before its folder is emptied, so each combination starts
            // with nothing stored by the one before.
            w.reset();
            std::filesystem::remove_all(tmp.path);
            w = std::make_unique<SessionWorld>(tmp.path);
            w->app->GetPrefs().SetString(PlayerDataManager::KEY_LAST_LOGIN, text);
            w->Stop();  // writes the "game" save
            // Only the save folder is removed; the preferences with the bad login time stay for
            // the next start to read.
            if (!withSave) std::filesystem::remove_all(tmp.path / "SaveFiles");
            w->Start();
            EXPECT_EQ(Player().IsFirstAppInstall, !withSave);
            const auto now = w->app->GetClock().LocalNow();
            // The start replaces the bad time with the current one; the minute allows for the
            // clock moving between the start and this reading.
            EXPECT_LT(std::chrono::abs(Player().lastLoginDateTime - now), std::chrono::minutes(1));
            // The start stored a readable time again.
            EXPECT_TRUE(DateTimeText::Parse(w->app->GetPrefs().GetString(PlayerDataManager::KEY_LAST_LOGIN)));
        }
    }
}

// One stored cool-down time, and whether checking it restores the full count and clears the time.
struct CoolDownCase {
    std::string storedTime;  // "" for none; "AGO:n" for n seconds before now
    bool reset;
};

// The cool-down is an hour with the end included: 3600 seconds ago resets, 3599 does not. An empty
// or unreadable time never resets and is left as it was.
TEST_F(PlayerData, FreeCoinCoolDownEndsAfterItsTime) {
    const CoolDownCase cases[] = {
        {"AGO:3600", true}, {"AGO:3599", false}, {"", false}, {"not a time", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedTime);
        auto& prefs = w->app->GetPrefs();
        std::string text = c.storedTime;
        // A search from position 0 is a prefix test, and substr(4) drops the prefix: "AGO:3599"
        // becomes the time 3599 seconds before now.
        if (text.rfind("AGO:", 0) == 0) {
            auto now = w->app->GetClock().LocalNow();
            text = DateTimeText::Format(now - std::chrono::seconds(std::stoi(text.substr(4))));
        }
        prefs.SetString(PlayerDataManager::KEY_SHOP_FREE_COIN_TIME, text);
        // The count starts at 1 and the maximum is 4, so a reset shows as 4 and no reset as 1.
        prefs.SetInt(PlayerDataManager::KEY_SHOP_FREE_COIN_COUNT, 1);
        GameOptions::SetOptionValue(GameOptions::SHOP_FREE_COIN_COUNT_MAX, 4);
        Player().CheckRemainedFreeCoinCount();
        EXPECT_EQ(prefs.GetInt(PlayerDataManager::KEY_SHOP_FREE_COIN_COUNT), c.reset ? 4 : 1);
        EXPECT_EQ(prefs.GetString(PlayerDataManager::KEY_SHOP_FREE_COIN_TIME), c.reset ? "" : text);
    }
}

// The holdings before a payment, what may be offered, and the expected outcome. The price is 25,
// so 25 coins pay and 24 fall short; freeCoins is the answer of the callback given to Pay().
struct HintPayCase {
    const char* name;
    int hints;
    int coins;
    bool starterPackOnOffer;
    bool freeCoins;
    HintPayment::Result result;
    int hintsAfter;
    int coinsAfter;
    PopupType opened;
};

TEST_F(PlayerData, HintPaymentOrder) {
    const HintPayCase cases[] = {
        {"a hint item first", 1, 100, true, true, HintPayment::Result::PaidWithItem, 0, 100,
         PopupType::PopupNone},
        {"then exactly the price", 0, 25, true, true, HintPayment::Result::PaidWithCoins, 0, 0,
         PopupType::PopupNone},
        {"short: the starter pack", 0, 24, true, true, HintPayment::Result::OfferedStarterPack, 0, 24,
         GamePopup::PopupStarterPack},
        {"short: free coins", 0, 24, false, true, HintPayment::Result::OfferedFreeCoin, 0, 24,
         GamePopup::PopupFreeCoin},
        {"short: the shop", 0, 24, false, false, HintPayment::Result::OfferedShop, 0, 24,
         GamePopup::PopupShop},
    };
    auto& popups = Plover::PopupManager::Instance();
    for (PopupType t : {GamePopup::PopupStarterPack, GamePopup::PopupFreeCoin, GamePopup::PopupShop})
        popups.m_PopupList.AddPopup(t, [](engine::Node& parent) -> engine::Node& {
            engine::Node& n = parent.CreateChild("offer");
            n.AddComponent<Popup>();
            return n;
        });
    // The level option is the same for every row, so PayCount alone decides whether the starter
    // pack is offered.
    GameOptions::SetOptionValue(GameOptions::STARTER_PACK_LEVEL, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FBAppEvent::Reset();
        // An offer left open by the previous row would otherwise be read as this row's popup.
        popups.CloseAllPopup(false);
        auto& p = Player();
        p.itemCollection.clear();
        if (c.hints) p.AddItem(ItemType::Hint, c.hints);
        // Adding the difference sets the balance exactly: the first row ends with 100 coins, so
        // the second adds 25 - 100 = -75.
        p.AddCoin(c.coins - p.Coin());
        p.PayCount = c.starterPackOnOffer ? 0 : 1;  // a paying player is not offered the starter pack

        EXPECT_EQ(HintPayment::Pay([&] { return c.freeCoins; }), c.result);
        EXPECT_EQ(p.GetItemAmount(ItemType::Hint), c.hintsAfter);
        EXPECT_EQ(p.Coin(), c.coinsAfter);
        EXPECT_EQ(popups.CurrentPopupType, c.opened);
        EXPECT_EQ(FBAppEvent::Count("COIN_CONSUMED"), c.result == HintPayment::Result::PaidWithCoins ? 1 : 0);
    }
    // The starter pack offer leads on to the shop when it closes.
    popups.CloseAllPopup(false);
    Player().AddCoin(-Player().Coin());
    Player().PayCount = 0;
    // The starter pack comes before free coins, so an empty callback does not change this result.
    ASSERT_EQ(HintPayment::Pay({}), HintPayment::Result::OfferedStarterPack);
    Popup* offer = popups.CurrentPopup.Get();
    ASSERT_NE(offer, nullptr);
    // The callback is copied while the offer is open, because the popup may not outlive Close().
    // It is then called as a close that was not cancelled and carries no data.
    PopupClosed closed = offer->onCloseCallback;
    popups.Close();
    ASSERT_TRUE(closed);
    closed(false, {});
    EXPECT_EQ(popups.CurrentPopupType, GamePopup::PopupShop);
}
