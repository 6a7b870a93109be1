// The lock rules of packs and levels and the progress counts, on a running app with fresh stored
// data: Star thresholds and the announcement preference, rotate packs, level locks, coin unlocks.
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "HeadlessApp.h"
#include "TempFolder.h"
#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "engine/headless/HeadlessRunner.h"
#include "level/LevelData.h"
#include "progression/GameManager.h"
#include "progression/PackInfo.h"
#include "progression/PackLocks.h"
#include "shell/CurrencyManager.h"
#include "shell/SaveManager.h"

namespace {

// Checks the lock and progress rules by writing state straight into the managers and then asking
// PackLocks for its answer. SetUp builds an app with four manager components under one root and
// steps it before a test body runs; TearDown takes it down again. Completed levels come from
// GameManager's map of last completed indexes, while the announcement is a stored preference and
// the unlock-all and rotate switches go through PlayerDataManager. A switch turned on stays on for
// the rest of its test, so cases that need it off come first.
class PackLocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = HeadlessApp(dir, std::nullopt);
        runner = std::make_unique<engine::HeadlessRunner>(*app);
        engine::Node& root = app->GetWorld().CreateRoot("FirstLoad");
        root.CreateChild("SaveManager").AddComponent<SaveManager>();
        currency = &root.CreateChild("CurrencyManager").AddComponent<CurrencyManager>();
        root.CreateChild("PlayerDataManager").AddComponent<PlayerDataManager>();
        game = &root.CreateChild("GameManager").AddComponent<GameManager>();
        runner->Step(2);
    }
    void TearDown() override {
        // The runner was built on a reference to the app, so it goes first. The game and currency
        // pointers are left dangling from here on, since their components lived in the app's
        // world.
        runner.reset();
        app.reset();
    }
    // All levels share one text, as these tests look at counts and indexes and not at boards. For
    // a Star pack the coins value is also the number of completed levels that opens it.
    static PackInfo Pack(const std::string& id, PackUnlockType type, int coins = 0, int levels = 60) {
        PackInfo pack;
        pack.packId = id;
        pack.unlockType = type;
        pack.unlockCoinsAmount = coins;
        pack.SetLevelTexts(std::vector<std::string>(static_cast<std::size_t>(levels), "2,3,2,2,3,0,3,3"), {});
        return pack;
    }
    // Completed levels spread over packs other than the one tested.
    void Complete(int total) {
        // Marks from an earlier call or from the test itself are dropped, so the total is exact
        // and Complete(0) leaves none.
        game->packLastCompletedLevel.clear();
        // Ids start at 100 to stay clear of the packs under test. A mark is the zero-based index
        // of the last completed level, so n levels are stored as n - 1: a total of 85 gives pack
        // 100 the mark 59 and pack 101 the mark 24.
        for (int pack = 100; total > 0; ++pack) {
            const int n = std::min(total, 60);
            game->packLastCompletedLevel[std::to_string(pack)] = n - 1;
            total -= n;
        }
    }

    TempFolder tmp;
    // Initialised from tmp, so tmp has to stay declared above it.
    const std::filesystem::path dir = tmp.path;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
    // Not owned: both point to components in the app's world and are valid between SetUp and
    // TearDown.
    GameManager* game = nullptr;
    CurrencyManager* currency = nullptr;
};

TEST_F(PackLocksTest, StarPackOpensAtItsCountOrOnceAnnounced) {
    PackInfo star = Pack("3", PackUnlockType::Star, 20);
    struct Case {
        int completed;
        bool announced;
        bool locked;
    };
    // 19 and 20 sit on either side of the threshold of 20. The last two cases show that an
    // announced pack stays open even when the count is below it.
    for (const Case c : {Case{0, false, true}, Case{19, false, true}, Case{20, false, false},
                         Case{85, false, false}, Case{0, true, false}, Case{19, true, false}}) {
        Complete(c.completed);
        // The key is "pue_" followed by the pack id. It is written for each case so that no case
        // inherits the preference of the one before.
        app->GetPrefs().SetString("pue_3", c.announced ? "true" : "");
        EXPECT_EQ(PackLocks::IsPackLocked(*game, star), c.locked)
            << c.completed << " announced " << c.announced;
        // Also proves the helper: 85 has to be summed over two packs.
        EXPECT_EQ(game->GetNumTotalCompletedLevels(), c.completed);
    }
    // Any other preference text does not count as announced.
    Complete(5);
    app->GetPrefs().SetString("pue_3", "yes");
    EXPECT_TRUE(PackLocks::IsPackLocked(*game, star));
    // Opens the pack although 5 of 20 levels are done and the preference does not count. It comes
    // last because the test has no way back from it.
    PlayerDataManager::Instance().SetUnlockAllPacks();
    EXPECT_FALSE(PackLocks::IsPackLocked(*game, star));
}

TEST_F(PackLocksTest, RotatePacksWaitForRotateModeWhateverTheCount) {
    PackInfo rotate = Pack("11", PackUnlockType::Rotate);
    PackInfo open = Pack("1", PackUnlockType::None);
    PackInfo sold = Pack("4", PackUnlockType::IAP);
    // Five full packs, far more than a count rule would ask for, so a lock that remains cannot be
    // a matter of count.
    Complete(300);
    EXPECT_TRUE(PackLocks::IsPackLocked(*game, rotate));
    EXPECT_FALSE(PackLocks::IsPackLocked(*game, open));
    EXPECT_FALSE(PackLocks::IsPackLocked(*game, sold));
    PlayerDataManager::Instance().SetRotateModeEnabled();
    EXPECT_FALSE(PackLocks::IsPackLocked(*game, rotate));
}

TEST_F(PackLocksTest, LevelsOpenUpToOneBeyondTheLastCompleted) {
    PackInfo pack = Pack("1", PackUnlockType::None);
    const auto& levels = pack.LevelDatas();
    // Without a mark for the pack, index 0 is open and index 1 is not.
    EXPECT_FALSE(PackLocks::IsLevelLocked(*game, *levels[0]));
    EXPECT_TRUE(PackLocks::IsLevelLocked(*game, *levels[1]));
    // Mark 4 means indexes 0 to 4 are done: 5 is the next one to play and 6 is the first locked
    // one.
    game->packLastCompletedLevel["1"] = 4;
    EXPECT_FALSE(PackLocks::IsLevelLocked(*game, *levels[4]));
    EXPECT_FALSE(PackLocks::IsLevelLocked(*game, *levels[5]));
    EXPECT_TRUE(PackLocks::IsLevelLocked(*game, *levels[6]));
    EXPECT_TRUE(PackLocks::IsLevelLocked(*game, *levels[59]));
    game->unlockAllLevels = true;
    EXPECT_FALSE(PackLocks::IsLevelLocked(*game, *levels[59]));
}

TEST_F(PackLocksTest, PadlockIsDrawnExactlyWhenThePackCannotBeOpened) {
    // Open by count but not yet announced, sold, never played: all open, so none has a padlock.
    struct Case {
        const char* name;
        PackInfo pack;
        int completed;
        bool rotateMode;
        bool shownLocked;
    };
    // The case with rotate mode has to stay last, since the mode is not switched off again and
    // would open the rotate pack of the case before it.
    Case cases[] = {
        {"star open by count, unannounced", Pack("3", PackUnlockType::Star, 10), 12, false, false},
        {"star short of its count", Pack("3", PackUnlockType::Star, 10), 9, false, true},
        {"sold pack never played", Pack("4", PackUnlockType::IAP), 0, false, false},
        {"rotate pack without rotate mode", Pack("11", PackUnlockType::Rotate), 40, false, true},
        {"rotate pack with rotate mode", Pack("11", PackUnlockType::Rotate), 0, true, false},
    };
    for (Case& c : cases) {
        Complete(c.completed);
        if (c.rotateMode) PlayerDataManager::Instance().SetRotateModeEnabled();
        EXPECT_EQ(PackLocks::IsPackShownLocked(*game, c.pack), c.shownLocked) << c.name;
        EXPECT_EQ(PackLocks::IsPackShownLocked(*game, c.pack), PackLocks::IsPackLocked(*game, c.pack)) << c.name;
    }
}

TEST_F(PackLocksTest, CountsProgressAndCoinUnlock) {
    PackInfo pack = Pack("2", PackUnlockType::Star, 30, 40);
    EXPECT_EQ(game->GetNumCompletedLevels(pack), 0);
    EXPECT_FLOAT_EQ(PackLocks::GetPackProgress(*game, pack), 0.0f);
    // Index 9 means ten levels done, and 10 of 40 is 0.25.
    game->packLastCompletedLevel["2"] = 9;
    EXPECT_EQ(game->GetNumCompletedLevels(pack), 10);
    EXPECT_FLOAT_EQ(PackLocks::GetPackProgress(*game, pack), 0.25f);
    // A pack without levels must report 0 and not the result of dividing by its level count.
    PackInfo empty;
    empty.packId = "77";
    empty.SetLevelTexts({}, {});
    EXPECT_FLOAT_EQ(PackLocks::GetPackProgress(*game, empty), 0.0f);

    // One coin short of the price of 30. The refused attempt must not take coins: the single coin
    // given next completes the price and the purchase leaves exactly 0.
    currency->Give("coins", 29);
    EXPECT_FALSE(PackLocks::TryUnlockPackWithCoins(*game, pack));
    EXPECT_EQ(game->unlockedPacks.count("2"), 0u);
    currency->Give("coins", 1);
    EXPECT_TRUE(PackLocks::TryUnlockPackWithCoins(*game, pack));
    EXPECT_EQ(game->unlockedPacks.count("2"), 1u);
    EXPECT_EQ(currency->GetAmount("coins"), 0);
    // The lock test does not consult the unlocked packs.
    Complete(0);
    // Pack "2" is in unlockedPacks by now, but 0 completed levels are below its 30, so it still
    // counts as locked.
    EXPECT_TRUE(PackLocks::IsPackLocked(*game, pack));
}

}  // namespace
