/*
 * Checks the exact content of analytics reports by putting a game into a known state, triggering
 * one report and comparing its parameters as JSON text. FBAppEvent keeps the sent events in a
 * static list, which the tests clear with Reset before and after use, and the first test compares
 * the same parameters with the last line of the events file. The other tests cover an app without
 * a session, and reports made before the layer is initialised. Since the comparison is on dumped
 * text, key order and number form count as well as the values.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "AnalyticsWorld.h"
#include "HeadlessApp.h"
#include "TempFolder.h"
#include "analytics/FBAppEvent.h"
#include "economy/HintPayment.h"
#include "economy/PlayerDataManager.h"
#include "platform/AppEvents.h"
#include "progression/PackInfo.h"
#include "progression/SessionWorld.h"
#include "server/GameOptions.h"

using namespace analyticstest;

namespace {

// Reports made during play give LEVEL_BLOCK_AMOUNT 2 for this level, while those sent after
// solving it give 0.
const std::string TWO_PIECES = "2,3,2,2,3,0,3,3";

// Uses ordered_json so that a dumped line keeps the key order it was written in. A line that does
// not parse throws and fails the test; a missing file gives an empty list.
std::vector<nlohmann::ordered_json> FileLines(const std::filesystem::path& file) {
    std::vector<nlohmann::ordered_json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::ordered_json::parse(line));
    return lines;
}

// Five equal levels, enough for a test to start at index 2; the pack id is what varies between the
// reports.
PackInfo& AddPack(SessionWorld& w, const std::string& id) {
    return w.AddPack(id, std::vector<std::string>(5, TWO_PIECES));
}

}  // namespace

// Each report carries its parameters, in order, as the game state stands at that moment; the
// events file gets the same dictionary.
TEST(FBAppEventTest, ReportsCarryTheGameStateOfTheirMoment) {
    // Taken from the code under test, so the expected texts hold on whichever platform the tests
    // run.
    const std::string platform = FBAppEvent::PlatformName();
    // One row of the table: act brings a fresh session to the moment, and the last report it
    // causes must have this event name and these parameters.
    struct Moment {
        const char* what;
        std::function<void(SessionWorld&)> act;
        const char* event;
        std::string params;
    };
    // Moves the wall clock between start and solution, so the play time is exact and nobody waits.
    // The two rows using it pin rounding to the nearest even second on a half: 12.5 gives 12.0 and
    // 13.5 gives 14.0. Cutting off would give 13 for the second, and rounding halves up would give
    // 13 for the first. The inner lambda copies ms because it runs after this call has returned.
    auto clearAfter = [](std::chrono::milliseconds ms) {
        return [ms](SessionWorld& w) {
            w.Play(AddPack(w, "1"), 0);
            w.app->GetClock().AdvanceWallClock(ms);
            w.Solve();
        };
    };
    const std::vector<Moment> moments = {
        {"second start of level 3 of pack 2",
         [](SessionWorld& w) {
             // Index 2 is level 3, and the expected number 63 fits 60 numbers for pack 1 plus 3,
             // so the five levels in this test pack do not enter into it. The level is started
             // twice because SESSION_COUNT_PLAY must reach 2, and the second report is the one
             // compared.
             PackInfo& pack = AddPack(w, "2");
             w.Play(pack, 2);
             w.Play(pack, 2);
         },
         "LEVEL_START",
         R"({"PLATFORM":")" + platform +
             R"(","LEVEL_NUMBER":63,"LEVEL_PACK_ID":"2","LEVEL_BLOCK_AMOUNT":2,"LEVEL_OBSTACLE_EXIST":"NO",)"
             R"("SESSION_COUNT_PLAY":2,"SESSION_COUNT_CLEAR":0,"SESSION_COUNT_FAIL":0,"LEVEL_PACK_MODE":"Premium"})"},
        {"start in a pack whose id is no number",
         [](SessionWorld& w) { w.Play(AddPack(w, "x1"), 0); },
         "LEVEL_START",
         R"({"PLATFORM":")" + platform +
             R"(","LEVEL_NUMBER":-1,"LEVEL_PACK_ID":"x1","LEVEL_BLOCK_AMOUNT":2,"LEVEL_OBSTACLE_EXIST":"NO",)"
             R"("SESSION_COUNT_PLAY":1,"SESSION_COUNT_CLEAR":0,"SESSION_COUNT_FAIL":0,"LEVEL_PACK_MODE":"Unknown"})"},
        {"hint in a level without a pack",
         [](SessionWorld& w) {
             // Starting normally and then dropping the pack leaves a running level with its counts
             // and two pieces, but no pack to name: the number becomes -1 and both pack fields
             // read Daily Mission.
             w.Play(AddPack(w, "7"), 0);
             w.game->ActivePackInfo = nullptr;
             FBAppEvent::SendHintUsed();
         },
         "HINT_USED",
         R"({"DID_PLAYER_EVER_PAY":"NO","LEVEL_NUMBER":-1,"LEVEL_PACK_MODE":"Daily Mission",)"
         R"("LEVEL_PACK_ID":"Daily Mission","LEVEL_BLOCK_AMOUNT":2,"BLOCK_REMAIN_COUNT":2,"LEVEL_OBSTACLE_EXIST":"NO",)"
         R"("SESSION_COUNT_PLAY":1,"SESSION_COUNT_CLEAR":0,"SESSION_COUNT_FAIL":0})"},
        {"cleared in 12.5 s", clearAfter(std::chrono::milliseconds(12500)), "LEVEL_CLEARED",
         R"({"PLATFORM":")" + platform +
             R"(","LEVEL_NUMBER":1,"LEVEL_PACK_ID":"1","LEVEL_BLOCK_AMOUNT":0,"LEVEL_OBSTACLE_EXIST":"NO",)"
             R"("PLAYTIME_IN_SECONDS":12.0,"PLAYER_USED_HINT":false,"LEVEL_PACK_MODE":"Normal"})"},
        {"cleared in 13.5 s", clearAfter(std::chrono::milliseconds(13500)), "LEVEL_CLEARED",
         R"({"PLATFORM":")" + platform +
             R"(","LEVEL_NUMBER":1,"LEVEL_PACK_ID":"1","LEVEL_BLOCK_AMOUNT":0,"LEVEL_OBSTACLE_EXIST":"NO",)"
             R"("PLAYTIME_IN_SECONDS":14.0,"PLAYER_USED_HINT":false,"LEVEL_PACK_MODE":"Normal"})"},
        {"hint bought with coins",
         [](SessionWorld& w) {
             // The report is made after the payment: 100 coins less the 25 for the hint leave the
             // expected 75. The ASSERT inside the lambda ends just the lambda, so the checks in
             // the loop still run.
             w.Play(AddPack(w, "1"), 0);
             PlayerDataManager::Instance().AddCoin(100);
             ASSERT_EQ(HintPayment::Pay({}), HintPayment::Result::PaidWithCoins);
         },
         "COIN_CONSUMED",
         R"({"DID_PLAYER_EVER_PAY":"NO","LEVEL_CLEARED_AMOUNT":0,"PLAYER_CURRENT_COIN":75,"PLAYER_CURRENT_STAR":0,)"
         R"("COIN_USED_TYPE":"Hint","COIN_USED_AMOUNT":25})"},
        {"purchase on the home screen by a paying player",
         [](SessionWorld& w) {
             // The stored value is an index, so 4 means five levels cleared, and the report
             // expects 5 for both the cleared amount and the stars. No level is started, which is
             // why WHERE is main.
             w.game->packLastCompletedLevel["1"] = 4;
             PlayerDataManager::Instance().PayCount = 2;
             FBAppEvent::SendPurchase("CoinShop", "coin_pack_1");
         },
         "PURCHASE",
         R"({"PURCHASE_COUNT":2,"LEVEL_CLEARED_AMOUNT":5,"PLAYER_CURRENT_COIN":0,"PLAYER_CURRENT_STAR":5,)"
         R"("WHERE":"main","PRODUCT_TYPE":"CoinShop","PRODUCT_NAME":"coin_pack_1"})"},
        {"daily reward box opened by itself",
         [](SessionWorld&) { FBAppEvent::SendRewardBoxOpen(ItemType::Hint, 2, 1, "Free", "Auto"); },
         "REWARD_BOX_OPEN",
         R"({"PLATFORM":")" + platform +
             R"(","DID_PLAYER_EVER_PAY":"NO","LEVEL_CLEARED_AMOUNT":0,"PLAYER_CURRENT_COIN":0,)"
             R"("PLAYER_CURRENT_STAR":0,"REWARD_TYPE":"HINT","REWARD_AMOUNT":2,"DAILY_REWARD_COUNTER":1,)"
             R"("DAILY_REWARD_GET_TYPE":"Free","DAILY_REWARD_POPUP_OPEN_TYPE":"Auto"})"},
        {"pack bought", [](SessionWorld&) { FBAppEvent::SendUnlockPack(5, 100, "Purchase"); }, "LEVEL_UNLOCK_PACK",
         R"({"PLATFORM":")" + platform +
             R"(","LEVEL_CLEARED_AMOUNT":0,"PLAYER_CURRENT_COIN":0,"DID_PLAYER_EVER_PAY":"NO",)"
             R"("OPENED_EPISODE_NAME":5,"OPENED_EPISODE_STAR":100,"LEVEL_PACK_UNLOCK_TYPE":"Purchase"})"},
    };
    for (const Moment& m : moments) {
        // Settings, options and sent events outlive a session, so each round starts them afresh;
        // otherwise one moment could change the next one's report.
        ScopedSettings settings;
        GameOptions::Clear();
        FBAppEvent::Reset();
        TempFolder tmp;
        {
            SessionWorld w(tmp.path);
            w.game->unlockAllLevels = true;  // the moments start levels out of order
            m.act(w);
            // Must stop here on an empty list, because calling back() on it is undefined.
            ASSERT_FALSE(FBAppEvent::SentEvents().empty()) << m.what;
            const auto& last = FBAppEvent::SentEvents().back();
            EXPECT_EQ(last.name, m.event) << m.what;
            EXPECT_EQ(last.params.dump(), m.params) << m.what;
            // Guards against a stray purchase report: paying for a hint with coins, for example,
            // must not count as one.
            EXPECT_EQ(FBAppEvent::Count("PURCHASE"), std::string(m.event) == "PURCHASE" ? 1 : 0) << m.what;
        }
        // The world has ended by now, but tmp was declared outside its block, so the events file
        // is still there to read.
        const auto lines = FileLines(tmp.path / platform::AppEvents::FILE_NAME);
        ASSERT_FALSE(lines.empty()) << m.what;
        EXPECT_EQ(lines.back()["event"], m.event) << m.what;
        EXPECT_EQ(lines.back()["params"].dump(), m.params) << m.what;
    }
    // Leaves no events behind in the static list for the tests that follow.
    FBAppEvent::Reset();
}

// An app with no level session (tools, the start before the session is made): the reports say
// no level is played and nothing is owned, in the same order.
TEST(FBAppEventTest, WithoutASessionReportsSayNoLevelAndNothingOwned) {
    const std::string platform = FBAppEvent::PlatformName();
    // These go through the same builders as in a game, so the fallbacks must fill all the fields:
    // -1 for the level, Daily Mission for the pack, zero for counts and play time.
    const std::vector<std::pair<std::function<void()>, std::string>> reports = {
        {[] { FBAppEvent::SendLevelStart(); },
         R"({"PLATFORM":")" + platform +
             R"(","LEVEL_NUMBER":-1,"LEVEL_PACK_ID":"Daily Mission","LEVEL_BLOCK_AMOUNT":0,)"
             R"("LEVEL_OBSTACLE_EXIST":"NO","SESSION_COUNT_PLAY":0,"SESSION_COUNT_CLEAR":0,"SESSION_COUNT_FAIL":0,)"
             R"("LEVEL_PACK_MODE":"Daily Mission"})"},
        {[] { FBAppEvent::SendLevelClear(); },
         R"({"PLATFORM":")" + platform +
             R"(","LEVEL_NUMBER":-1,"LEVEL_PACK_ID":"Daily Mission","LEVEL_BLOCK_AMOUNT":0,)"
             R"("LEVEL_OBSTACLE_EXIST":"NO","PLAYTIME_IN_SECONDS":0.0,"PLAYER_USED_HINT":false,)"
             R"("LEVEL_PACK_MODE":"Daily Mission"})"},
        {[] { FBAppEvent::SendUnlockPack(5, 100, "Purchase"); },
         R"({"PLATFORM":")" + platform +
             R"(","LEVEL_CLEARED_AMOUNT":0,"PLAYER_CURRENT_COIN":0,"DID_PLAYER_EVER_PAY":"NO",)"
             R"("OPENED_EPISODE_NAME":5,"OPENED_EPISODE_STAR":100,"LEVEL_PACK_UNLOCK_TYPE":"Purchase"})"},
    };
    ScopedSettings settings;
    FBAppEvent::Reset();
    TempFolder tmp;
    // Just an app and no SessionWorld, which is the state this test is about.
    auto app = HeadlessApp(tmp.path);
    for (const auto& [send, params] : reports) {
        send();
        ASSERT_FALSE(FBAppEvent::SentEvents().empty());
        // The three reports share one list, so back() must be the one just sent; a dropped report
        // would leave the previous one there and fail on its different text.
        EXPECT_EQ(FBAppEvent::SentEvents().back().params.dump(), params);
    }
    FBAppEvent::Reset();
}

// With the layer's own start switched off, reports made before it is initialised are dropped;
// once initialised they are logged.
TEST(FBAppEventTest, ReportsBeforeTheLayerIsInitialisedAreDropped) {
    // Has to be in place before the SessionWorld below creates its app, or the layer could start
    // by itself.
    ScopedSettings settings(SettingList{{"app_events_auto_init", "0"}});
    FBAppEvent::Reset();
    TempFolder tmp;
    SessionWorld w(tmp.path);
    // Starting a level sends LEVEL_START, as the first test shows, so this makes a real report for
    // the layer to drop.
    w.Play(AddPack(w, "1"), 0);
    EXPECT_FALSE(FBAppEvent::IsSdkInitialized());
    EXPECT_TRUE(FBAppEvent::SentEvents().empty());
    EXPECT_FALSE(std::filesystem::exists(tmp.path / platform::AppEvents::FILE_NAME));

    ASSERT_TRUE(FBAppEvent::InitSdk());
    FBAppEvent::SendLevelStart();
    // Exactly one: the report from before InitSdk was dropped, not held back and sent later. The
    // file's single line below confirms the same on disk.
    EXPECT_EQ(FBAppEvent::Count("LEVEL_START"), 1);
    EXPECT_EQ(FileLines(tmp.path / platform::AppEvents::FILE_NAME).size(), 1u);
    FBAppEvent::Reset();
}
