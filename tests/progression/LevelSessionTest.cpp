// The level session through a running game: completion and its gift values, the popup choices,
// the server reports, the rewarded-hint cadence, hint picks and the clear-time counter; and the
// session built alone from what it is given.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "ServerThread.h"
#include "SessionWorld.h"
#include "analytics/FBAppEvent.h"
#include "analytics/QAppEvent.h"
#include "board/GameArt.h"
#include "board/GamePopups.h"
#include "economy/PlayerDataManager.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/art/ArtLoader.h"
#include "monetisation/AdViewController.h"
#include "progression/ActiveLevelSession.h"
#include "progression/AutoPlayer.h"
#include "progression/PackUnlockType.h"
#include "progression/SessionPacing.h"
#include "progression/SessionProgress.h"
#include "server/GameOptions.h"
#include "shell/UiBuild.h"
#include "tables/Settings.h"

namespace {

// Solved in two drops, which is also its minimum move count, so a solve in these tests also earns
// the minimum-move event.
const std::string TWO_PIECES = "2,3,2,2,3,0,3,3";
// Gives five pieces with indexes 0 to 4, enough to leave a level unfinished while single pieces
// are placed, hinted or reset.
const std::string FIVE_PIECES = "1,5,2,3,4,5,6";

// Each level gets the same text, so the levels of a pack differ by their index alone and a test
// can start at the index it needs.
std::vector<std::string> Levels(int count, const std::string& text) {
    return std::vector<std::string>(count, text);
}

// A loopback server for the game server and the geolocation service; it records the paths and
// queries it receives and points the settings at itself while it lives.
class LoopbackServer {
public:
    // The order matters: the handlers are in place before listening starts, the address is read
    // only after Listen, and the old settings are copied before the changed ones are installed. A
    // world built before this constructor has run was built under the old settings.
    LoopbackServer() {
        // Runs on the HTTP server's threads while the test reads from its own, so the shared path
        // list and query are touched only under the mutex. The reply needs no shared state and is
        // written after the lock is released.
        auto record = [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                paths.push_back(req.path);
                // A request without "fields" leaves the stored query alone, so later game reports
                // do not overwrite the lookup's parameters. Among requests with that field, the
                // last one wins.
                if (req.has_param("fields"))
                    query = req.get_param_value("fields") + "&" + req.get_param_value("key");
            }
            if (req.path == "/json/")
                res.set_content(R"({"countryCode":"KR","status":"success"})", "application/json");
            else
                res.set_content(R"({"network_result":0})", "application/json");
        };
        // The pattern matches every path, so an unexpected request is recorded and answered as
        // well and shows up in the counts.
        server.Post(".*", record);
        server.Get(".*", record);
        listener.Listen(server);
        // Keeps a full copy of the settings, which the destructor installs again. Without it the
        // dead server's address would stay in force for the tests that follow.
        previous = tables::Settings::Instance();
        tables::Settings s = previous;
        s.Set("server_url", Url() + "/");
        s.Set("geolocation_endpoint", Url());
        s.Set("geolocation_key", "test-key");
        s.Set("offline", "0");
        tables::Settings::Install(s);
    }
    ~LoopbackServer() {
        tables::Settings::Install(previous);
    }
    [[nodiscard]] std::string Url() const { return listener.Origin(); }
    // Counts exact path matches; each comparison adds 0 or 1. The lock is needed because a request
    // may arrive while the list is read.
    int Count(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const auto& p : paths) n += p == path;
        return n;
    }
    // Returns a copy made under the lock, so the caller's string cannot change when another
    // request comes in.
    std::string Query() {
        std::lock_guard<std::mutex> lock(mutex);
        return query;
    }

private:
    httplib::Server server;
    std::mutex mutex;
    std::vector<std::string> paths;
    std::string query;
    tables::Settings previous;
    // Declared last so that it is destroyed first: the server, the mutex and the lists that the
    // request handler uses are then still alive. Moving it up would reverse that.
    ServerThread listener;
};

class LevelSession : public ::testing::Test {
protected:
    void SetUp() override {
        // Options are static and outlive a test, so they are emptied before the world is built;
        // otherwise the game could start with values from another test.
        GameOptions::Clear();
        w = std::make_unique<SessionWorld>(tmp.path);
        // The pack-5 announcement has its own test.
        w->app->GetPrefs().SetString("pue_5", "true");
        // Levels are started out of order here; the level locks have their own test.
        w->game->unlockAllLevels = true;
    }
    void TearDown() override {
        // The world goes while its folder still exists, and before the options are cleared, so the
        // game does not see them change at the end.
        w.reset();
        GameOptions::Clear();
    }
    // Declared before the world because the world is built on this path. Tests that drop and
    // rebuild the world reuse the same folder, which is how stored values carry over.
    TempFolder tmp;
    std::unique_ptr<SessionWorld> w;
};

}  // namespace

// One completion: the pack's state before it, the level played, and what the level-complete popup
// must then show.
struct GiftCase {
    int markBefore;  // -1: nothing completed in the pack
    int level;
    bool progressed;
    bool awarded;  // a gift is paid now
    // Counts of completed levels, not indexes. The start comes from the mark and the end from the
    // level played: mark 18 and level 19 give 19 to 20, while a replay of level 19 with mark 25
    // gives 26 to 20.
    int from;
    int to;
};

TEST_F(LevelSession, CompletionGiftValues) {
    // In this order on one pack: each gift is paid once, whatever happens to the marks.
    const GiftCase cases[] = {
        {-1, 19, true, true, 0, 20},     // the 20th level of the pack: a gift
        {18, 19, true, false, 19, 20},   // the same progress again (a lost mark): paid already
        {19, 20, true, false, 20, 21},   // the 21st: none
        {25, 19, false, false, 26, 20},  // a replay: nothing new
        {-1, 59, true, true, 0, 60},     // the pack's last level, first time
        {59, 59, false, false, 60, 60},  // and replayed: no second pack gift
    };
    PackInfo& pack = w->AddPack("1", Levels(60, TWO_PIECES));
    // The cases share one world and one pack, so they cannot be reordered. The second pays nothing
    // only because the first has already paid for the 20th level, although the mark has been set
    // back to 18.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // No completed level is expressed by a missing entry rather than a stored -1, so the entry
        // is erased. The popup's count then starts at 0.
        if (c.markBefore < 0)
            w->game->packLastCompletedLevel.erase("1");
        else
            w->game->packLastCompletedLevel["1"] = c.markBefore;
        int coinsBefore = PlayerDataManager::Instance().Coin();
        // Drops the level records of earlier cases, so a solution from one case does not carry
        // over into the next.
        w->game->levelSaveDatas.clear();
        w->Play(pack, c.level);
        w->game->ResetActiveLevel();  // a replay starts from the saved solution
        w->Solve();
        // Solving only starts the completion; the popup follows later in game time. That is why
        // 1.1 seconds are stepped before it is looked up.
        EXPECT_TRUE(w->game->IsCompletionRunning());
        w->runner->StepSeconds(1.1);
        PopupLevelComplete* popup = w->LevelCompletePopup();
        // Stops the test here if no popup opened, since the lines below read through the pointer.
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->shown.isLastLevelOfPack, c.level == 59);
        EXPECT_EQ(popup->shown.giftProgressed, c.progressed);
        EXPECT_EQ(popup->shown.giftAwarded, c.awarded);
        EXPECT_EQ(popup->shown.from, c.from);
        EXPECT_EQ(popup->shown.to, c.to);
        EXPECT_EQ(popup->shown.giftAmount, 20);
        EXPECT_EQ(PlayerDataManager::Instance().Coin(), coinsBefore + (c.awarded ? 20 : 0));
        // The mark never moves back: replaying level 19 with mark 25 leaves 25, while a first
        // completion of level 19 stores 19.
        EXPECT_EQ(w->game->packLastCompletedLevel.at("1"), std::max(c.markBefore, c.level));
        popup->Choose("back_to_level_list");
        w->runner->Step();
    }
    // Six cases give six plays. The reset that follows each start adds nothing to the count.
    EXPECT_EQ(w->game->GamePlayCount, 6);

    // A pack whose length is no multiple of 20 pays for its last level on the first completion,
    // and its progress is a share of its own length.
    PackInfo& shortPack = w->AddPack("2", Levels(3, TWO_PIECES));
    // The same level is completed twice: the first pass pays 20 coins, and the second finds the
    // pack's last level already done and pays none.
    for (bool first : {true, false}) {
        const int coinsBefore = PlayerDataManager::Instance().Coin();
        w->Play(shortPack, 2);
        w->game->ResetActiveLevel();
        w->Solve();
        w->runner->StepSeconds(1.1);
        ASSERT_NE(w->LevelCompletePopup(), nullptr);
        EXPECT_EQ(w->LevelCompletePopup()->shown.giftAwarded, first);
        EXPECT_EQ(w->LevelCompletePopup()->shown.levelsInPack, 3);
        // Gives the popup time to bring its progress text to the final value. Three of three
        // levels make 100.0%; measured against 20 levels, the same progress would be 15%.
        w->runner->StepSeconds(6.0);
        EXPECT_EQ(w->LevelCompletePopup()->progressText->GetText(), "100.0%");
        EXPECT_EQ(PlayerDataManager::Instance().Coin(), coinsBefore + (first ? 20 : 0));
        w->LevelCompletePopup()->Choose("back_to_level_list");
        w->runner->Step();
    }
}

TEST_F(LevelSession, CompletionEventsInOrder) {
    // Sixty levels, so that index 59 is the last one and its completion also sends the two pack
    // events.
    PackInfo& pack = w->AddPack("1", Levels(60, TWO_PIECES));
    EventLog log;
    w->Listen(log, {"LevelStarted", "LevelCompleteCount", "TargetLevelComplete",
                    "TargetLevelCompleteInMinimumMoveCount", "TargetPackComplete", "PackCompleteCount",
                    "LevelCompleteCountInTime60", "LevelCompleteCountInTime30", "ActiveLevelCompleted"});
    w->Play(pack, 59);
    // Half a second of play is short enough for both of the timed completion events to be sent.
    w->runner->StepSeconds(0.5);
    w->Solve();  // two pieces, two moves: the minimum
    // The whole list is compared, so order and repeats count. LevelCompleteCount comes twice, once
    // ahead of the target events and once after the timed ones, and ActiveLevelCompleted closes
    // the sequence.
    EXPECT_EQ(log.ids, (std::vector<std::string>{"LevelStarted", "LevelCompleteCount", "TargetLevelComplete",
                                                 "TargetLevelCompleteInMinimumMoveCount",
                                                 "TargetPackComplete", "PackCompleteCount",
                                                 "LevelCompleteCountInTime60", "LevelCompleteCountInTime30",
                                                 "LevelCompleteCount", "ActiveLevelCompleted"}));
    EXPECT_EQ(w->game->ActiveLevelSaveData->moveCount, 2);
}

TEST_F(LevelSession, PopupChoicesLeadOn) {
    PackInfo& pack = w->AddPack("1", Levels(60, TWO_PIECES));
    ScreenManager& screens = *ScreenManager::Instance();
    // Puts the level list on the screen history first, so that there is a screen to go back to
    // once the last level is done.
    screens.Show("pack_levels");
    EventLog log;
    w->Listen(log, {"LevelReset"});

    // "next_level" starts the next level of the pack.
    w->Play(pack, 3);
    w->Solve();
    w->runner->StepSeconds(1.1);
    w->LevelCompletePopup()->Choose("next_level");
    EXPECT_EQ(w->game->ActiveLevelData->LevelIndex(), 4);
    EXPECT_EQ(screens.CurrentScreenId(), "game");

    // "retry_level" plays the same level again on a working copy.
    w->Solve();
    w->runner->StepSeconds(1.1);
    w->LevelCompletePopup()->Choose("retry_level");
    EXPECT_EQ(w->game->ActiveLevelData->LevelIndex(), 4);
    EXPECT_TRUE(w->game->ActiveLevelSaveData->isClone);
    // A retry sends exactly one reset event, and the earlier move to the next level sends none.
    EXPECT_EQ(log.Count("LevelReset"), 1);

    // After the last level, "next_level" goes back to the level list.
    w->Play(pack, 59);
    w->Solve();
    w->runner->StepSeconds(1.1);
    w->LevelCompletePopup()->Choose("next_level");
    EXPECT_EQ(screens.CurrentScreenId(), "pack_levels");
    // Going back to the list does not clear or change the active level; it stays at the last one.
    EXPECT_EQ(w->game->ActiveLevelData->LevelIndex(), 59);
    w->game->NextLevel();  // nothing after the last level
    EXPECT_EQ(w->game->ActiveLevelData->LevelIndex(), 59);
}

TEST_F(LevelSession, PackFiveAnnouncementOncePerInstall) {
    // Undoes the fixture's setting, which marks the announcement as already made.
    w->app->GetPrefs().SetString("pue_5", "");
    PackInfo& pack = w->AddPack("1", Levels(60, TWO_PIECES));
    PackInfo& five = w->AddPack("5", Levels(1, TWO_PIECES));
    // The number of completed levels that opens this pack. Mark 18 stands for 19 completed levels,
    // so solving index 19 makes 20 and reaches it exactly.
    five.unlockCoinsAmount = 20;
    w->game->packLastCompletedLevel["1"] = 18;
    ScreenManager::Instance()->Show("pack_levels");
    w->Play(pack, 19);  // the 20th completed level
    w->Solve();
    w->runner->StepSeconds(1.1);
    // The announcement takes the place of the next level here: the player lands on the level list
    // and index 19 stays active, where 20 would otherwise have started.
    w->LevelCompletePopup()->Choose("next_level");
    EXPECT_EQ(w->app->GetPrefs().GetString("pue_5"), "true");
    EXPECT_EQ(ScreenManager::Instance()->CurrentScreenId(), "pack_levels");
    EXPECT_EQ(w->game->ActiveLevelData->LevelIndex(), 19);

    w->Play(pack, 20);
    w->Solve();
    w->runner->StepSeconds(1.1);
    w->LevelCompletePopup()->Choose("next_level");
    EXPECT_EQ(w->game->ActiveLevelData->LevelIndex(), 21);  // no second announcement
}

TEST_F(LevelSession, LevelReportsOnlyForNewProgress) {
    // The fixture's world was built with the old settings. It is dropped, the server installs its
    // address, and only then is a new world built.
    w.reset();
    LoopbackServer server;
    w = std::make_unique<SessionWorld>(tmp.path);
    PackInfo& pack = w->AddPack("2", Levels(3, TWO_PIECES));
    // Steps the game until both counts match exactly or the limit runs out, as requests arrive
    // some time after the action that causes them. The counts can only grow, so one report too
    // many makes this fail.
    auto reported = [&](int starts, int ends) {
        return w->runner->StepUntil(
            [&] {
                return server.Count("/game/game_start") == starts && server.Count("/game/game_end") == ends;
            },
            3000);
    };
    w->Play(pack, 0);
    w->Solve();
    w->runner->StepSeconds(1.1);
    EXPECT_TRUE(reported(1, 1));
    w->LevelCompletePopup()->Choose("retry_level");  // a completed level: no reports at all
    w->Solve();
    w->runner->StepSeconds(1.1);
    // The counts already match at this point, so the check would pass at once. These extra steps
    // give an unwanted report time to arrive first.
    w->runner->Step(30);
    EXPECT_TRUE(reported(1, 1));
    // The game ends before its server, so that no kept-alive connection holds the server's
    // shutdown until its idle timeout (seconds of real time).
    w.reset();
}

struct RewardHintCase {
    int missCount;  // 0: option missing
    // The move counts as read just before the drops that brought an offer, not after them.
    std::vector<int> offeredAtMoveCount;
};

TEST_F(LevelSession, RewardedHintOfferCadence) {
    const RewardHintCase cases[] = {
        {3, {8, 11, 14}}, {1, {6, 7, 8, 9, 10, 11, 12, 13, 14}}, {0, {}},  // missing option: never offered
    };
    EventLog log;
    w->Listen(log, {"ShowRewardHint"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missCount);
        // The option of the previous case must be gone, or the case with a missing option would
        // still see it.
        GameOptions::Clear();
        if (c.missCount > 0) GameOptions::SetOptionValue(GameOptions::AD_HINT_MISS_COUNT, c.missCount);
        w->game->Init();  // reads the option (and rebuilds the bundles)
        // A fresh record starts the move count at 0, so the fifteen drops below see the values 0
        // to 14.
        w->game->levelSaveDatas.clear();
        PackInfo& pack = w->AddPack("1", Levels(1, FIVE_PIECES));
        w->Play(pack, 0);
        const auto& shape = w->game->ActiveLevelData->Shapes()[0];
        std::vector<int> offered;
        // The same piece dropped again and again: placements that never win the level.
        for (int i = 0; i < 15; ++i) {
            // Both values are taken before the drop, because the drop itself raises the move count
            // and may send the event.
            int before = log.Count("ShowRewardHint");
            int moveCount = w->game->ActiveLevelSaveData->moveCount;
            w->game->SetShapePlaced(shape, CellPos(0, 0));
            if (log.Count("ShowRewardHint") > before) offered.push_back(moveCount);
        }
        // The first offer comes at the five pieces plus the miss count, and the next ones follow
        // at that interval: 3 gives 5 + 3 = 8, then 11 and 14, while 1 gives 6 and each move after
        // it.
        EXPECT_EQ(offered, c.offeredAtMoveCount);
    }
}

TEST_F(LevelSession, HintsSkipSolvedAndHintedPieces) {
    PackInfo& pack = w->AddPack("1", Levels(1, FIVE_PIECES));
    w->Play(pack, 0);
    auto& shapes = w->game->ActiveLevelData->Shapes();
    w->game->SetShapePlaced(shapes[0], shapes[0].originCellPositions[0]);  // solved
    w->game->SetShapePlaced(shapes[1], CellPos(4, 0));                     // misplaced
    // Pieces 2 and 3 already have hints and piece 0 is solved. That leaves the misplaced piece 1
    // and piece 4, which was never placed.
    w->game->ActiveLevelSaveData->hintsPlaced = {2, 3};
    std::set<int> picked;
    // The pick varies between calls, so it is repeated until both candidates can be expected to
    // have appeared. Picking does not mark the piece as hinted; otherwise the calls would run out
    // of pieces after two.
    for (int i = 0; i < 40; ++i) {
        int index = -1;
        ASSERT_TRUE(w->game->TryUseHint(index));
        picked.insert(index);
    }
    EXPECT_EQ(picked, (std::set<int>{1, 4}));

    w->game->ActiveLevelSaveData->hintsPlaced = {};
    // Writes the solution straight into the record instead of dropping the pieces, so the level is
    // not completed through the normal path while the empty case is tested.
    for (const auto& s : shapes)
        w->game->ActiveLevelSaveData->placedCellPositions[static_cast<std::size_t>(s.index)] =
            s.originCellPositions[0];
    // Starts at a value that is neither a valid piece nor -1, to show that a failed pick
    // overwrites it.
    int index = 7;
    EXPECT_FALSE(w->game->TryUseHint(index));
    EXPECT_EQ(index, -1);
}

TEST_F(LevelSession, ClearTimeCountsOnTheGameScreenOnly) {
    PackInfo& pack = w->AddPack("1", Levels(2, TWO_PIECES));
    w->Play(pack, 0);
    w->runner->StepSeconds(2.0);
    float counted = w->game->ActiveLevelSaveData->timeToSolve;
    EXPECT_NEAR(counted, 2.0f, 0.1f);
    // Leaves the game screen with the level still active; the next two seconds must add nothing to
    // its time.
    ScreenManager::Instance()->Show("main");
    w->runner->StepSeconds(2.0);
    EXPECT_FLOAT_EQ(w->game->ActiveLevelSaveData->timeToSolve, counted);
}

TEST_F(LevelSession, ResetUnplacesAndRestoresStartTurns) {
    PackInfo& pack = w->AddPack("9", Levels(6, FIVE_PIECES), /*rotate=*/true);
    w->Play(pack, 5);
    auto& shapes = w->game->ActiveLevelData->Shapes();
    // Turns the piece away from its starting value, so the reset has something to restore: the
    // list below expects 4 for this piece.
    shapes[2].SetRotateCount(0);
    w->game->SetShapePlaced(shapes[2], CellPos(2, 0));
    w->game->ActiveLevelSaveData->hintsPlaced = {1};
    w->game->ResetActiveLevel();
    const LevelSaveData& r = *w->game->ActiveLevelSaveData;
    for (const auto& p : r.placedCellPositions) EXPECT_FALSE(p);
    EXPECT_EQ(r.rotateCounts, (std::vector<int>{0, 5, 4, 3, 2}));
    // A reset returns pieces and turns to the start but keeps what was used up: the given hint
    // stays, and so does the one move from the drop above.
    EXPECT_EQ(r.hintsPlaced, (std::vector<int>{1}));
    EXPECT_EQ(r.moveCount, 1);
}

TEST_F(LevelSession, CountryCodeIsLookedUpOnceAndKept) {
    w.reset();
    LoopbackServer server;
    w = std::make_unique<SessionWorld>(tmp.path);
    // The general value and the one for the country differ, so the start level read later shows
    // which was used: 10 without a country, 3 for KR.
    GameOptions::SetOptionValue("INTERSTITIAL_START_LEVEL", 10);
    GameOptions::SetOptionValue("INTERSTITIAL_START_LEVEL_KR", 3);
    w->game->Init();
    // The reply comes in while the game is running, so the code is still empty right after Init
    // and has to be waited for.
    ASSERT_TRUE(w->runner->StepUntil([&] { return !w->game->countryCode.empty(); }, 3000));
    EXPECT_EQ(w->game->countryCode, "KR");
    EXPECT_EQ(server.Query(), "49155&test-key");
    EXPECT_EQ(w->app->GetPrefs().GetString("country-code"), "KR");
    EXPECT_EQ(w->game->adViewController->startLevel, 3);

    // The stored code is used from then on; no second lookup. A new app starts without options
    // until its tables are read again.
    w->Restart();
    // -1 is the answer for a missing option. It shows that the restart really dropped the options,
    // which are therefore set again before Init.
    EXPECT_EQ(GameOptions::GetOptionValue("INTERSTITIAL_START_LEVEL_KR"), -1);
    GameOptions::SetOptionValue("INTERSTITIAL_START_LEVEL", 10);
    GameOptions::SetOptionValue("INTERSTITIAL_START_LEVEL_KR", 3);
    w->game->Init();
    // Leaves time for a second lookup to reach the server before its requests are counted.
    w->runner->Step(30);
    EXPECT_EQ(w->game->countryCode, "KR");
    EXPECT_EQ(w->game->adViewController->startLevel, 3);
    EXPECT_EQ(server.Count("/json/"), 1);
}

TEST_F(LevelSession, ALevelWithoutPackEndsWithOneHint) {
    LevelData daily(TWO_PIECES, "0", 0);
    ScreenManager::Instance()->Show("pack_levels");
    // With no pack there is no place to record progress, so the completion takes another path: an
    // item popup with one hint, and the map of completed levels stays empty.
    w->game->StartLevel(nullptr, &daily, nullptr);
    w->Solve();
    w->runner->StepSeconds(1.1);
    auto& popups = Plover::PopupManager::Instance();
    ASSERT_EQ(popups.CurrentPopupType, GamePopup::PopupItemCollect);
    EXPECT_EQ(PopupItemCollect::GetPath(), ITEM_GET_PATH::Other);
    EXPECT_EQ(PlayerDataManager::Instance().GetItemAmount(ItemType::Hint), 1);
    EXPECT_TRUE(w->game->packLastCompletedLevel.empty());
    popups.CurrentPopup.Get()->OnEventClose();  // closing leads back
    EXPECT_EQ(ScreenManager::Instance()->CurrentScreenId(), "pack_levels");
}

TEST_F(LevelSession, ReturningFromALongPauseForcesTheInterstitialCheck) {
    // Puts the other interstitial and reward counters out of reach, so an ad shown in this test
    // can only come from the pause.
    for (auto key :
         {GameOptions::INTERSTITIAL_COUNT_LOBBY_TO_GAME, GameOptions::INTERSTITIAL_COUNT_GAME_TO_LOBBY,
          GameOptions::INTERSTITIAL_COUNT_PER_GAME, GameOptions::INTERSTITIAL_COUNT_PER_SEC,
          GameOptions::INTERSTITIAL_COUNT_PER_RESTART_GAME, GameOptions::REWARD_COUNT_PER_MISS})
        GameOptions::SetOptionValue(key, 100000);
    GameOptions::SetOptionValue(GameOptions::INTERSTITIAL_START_LEVEL, 0);
    GameOptions::SetOptionValue(GameOptions::INTERSTITIAL_SLEEP_STAY, 60);
    w->game->Init();
    AdViewController& ads = *w->game->adViewController;
    int shown = ads.interstitialsShown;

    w->runner->Pause();
    // Moves the wall clock alone, without stepping the game. 30 seconds stay below the limit of 60
    // and show nothing; the later pause of 61 passes it and shows one ad.
    w->app->GetClock().AdvanceWallClock(std::chrono::seconds(30));
    w->runner->Resume();
    w->runner->Step();
    EXPECT_EQ(ads.interstitialsShown, shown);

    w->runner->Pause();
    w->app->GetClock().AdvanceWallClock(std::chrono::seconds(61));
    w->runner->Resume();
    w->runner->Step();
    EXPECT_EQ(ads.interstitialsShown, shown + 1);
}

TEST_F(LevelSession, FirstLevelAndRunProgressSteps) {
    // The reported steps are static, so they are cleared before the run and again at its end to
    // keep tests apart.
    Quillmor::Analytics::QAppEvent::Reset();
    Quillmor::Analytics::QAppEvent::Initialize("0123456789abcdef0123456789abcdef", "");
    PackInfo& pack = w->AddPack("1", Levels(10, TWO_PIECES));
    EventLog log;
    w->Listen(log, {"LevelStarted"});
    ScreenManager::Instance()->Show("main");
    w->game->StartFirstLevel();
    EXPECT_EQ(w->game->ActivePackInfo, &pack);
    EXPECT_EQ(w->game->ActiveLevelData->LevelIndex(), 0);
    EXPECT_EQ(log.Count("LevelStarted"), 1);
    EXPECT_EQ(ScreenManager::Instance()->CurrentScreenId(), "main");  // the caller switches

    ScreenManager::Instance()->Show("game");
    // Starting at index 0, seven completions with "next_level" end at index 7. Each popup must be
    // open before the choice is made, hence the stepping.
    for (int i = 0; i < 7; ++i) {
        w->Solve();
        w->runner->StepSeconds(1.1);
        w->LevelCompletePopup()->Choose("next_level");
    }
    EXPECT_EQ(w->game->ActiveLevelData->LevelIndex(), 7);
    // Steps 3..7 for the first five completions of the run, none for the sixth, 8 for the seventh.
    EXPECT_EQ(Quillmor::Analytics::QAppEvent::ReportedSteps(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
    Quillmor::Analytics::QAppEvent::Reset();
}

TEST_F(LevelSession, LeaderboardSignInAndScore) {
    // Settings are shared by the whole process; this copy is put back on the last line.
    tables::Settings previous = tables::Settings::Instance();
    tables::Settings s = previous;
    s.Set("leaderboard_id", "board-1");
    tables::Settings::Install(s);
    FBAppEvent::Reset();
    int loggedIn = 0;
    w->game->OnLogin([&] { ++loggedIn; });
    w->game->OnLogin([&] { ++loggedIn; });  // already signed in: no second run
    EXPECT_EQ(loggedIn, 1);
    // Each call counts as an attempt, although the callback ran only for the first.
    EXPECT_EQ(FBAppEvent::Count("TRY_GPGS"), 2);

    // Marks are indexes of the last completed level, so each pack adds its mark plus one: 9 + 1
    // and 4 + 1 give the score of 15.
    w->game->packLastCompletedLevel = {{"1", 9}, {"2", 4}};
    w->game->OnShowLeaderBoard();
    EXPECT_EQ(w->game->gameServices.scores.at("board-1"), 15);
    EXPECT_EQ(w->game->gameServices.leaderboardViewsOpened, 1);
    ASSERT_FALSE(FBAppEvent::SentEvents().empty());
    EXPECT_EQ(FBAppEvent::SentEvents().back().param, "Completed");
    tables::Settings::Install(previous);
}

TEST_F(LevelSession, InterstitialPacingFollowsLevelStarts) {
    for (auto key : {GameOptions::INTERSTITIAL_COUNT_LOBBY_TO_GAME,
                     GameOptions::INTERSTITIAL_COUNT_GAME_TO_LOBBY, GameOptions::INTERSTITIAL_COUNT_PER_SEC,
                     GameOptions::INTERSTITIAL_COUNT_PER_RESTART_GAME, GameOptions::REWARD_COUNT_PER_MISS})
        GameOptions::SetOptionValue(key, 100000);
    // The one counter within reach. Two level starts pass, the third shows an ad and the count
    // begins again, which gives ads at the third and sixth start.
    GameOptions::SetOptionValue(GameOptions::INTERSTITIAL_COUNT_PER_GAME, 2);
    GameOptions::SetOptionValue(GameOptions::INTERSTITIAL_START_LEVEL, 0);
    // Turned on so that the missing offer below is not simply the result of a disabled option.
    GameOptions::SetOptionValue(GameOptions::SHOP_SUBS_ON, 1);
    w->game->Init();
    PackInfo& pack = w->AddPack("1", Levels(6, TWO_PIECES));
    AdViewController& ads = *w->game->adViewController;
    std::vector<int> shownAfter;
    for (int i = 0; i < 6; ++i) {
        w->Play(pack, i);
        shownAfter.push_back(ads.interstitialsShown);
    }
    EXPECT_EQ(shownAfter, (std::vector<int>{0, 0, 1, 1, 1, 2}));  // the third start after each one

    // A closed interstitial never brings the subscription offer (it would open under a tap meant
    // for the game).
    auto& popups = Plover::PopupManager::Instance();
    int offers = 0;
    // Registers a stand-alone popup builder that counts its calls, so even an offer that is opened
    // and closed again would be noticed.
    popups.m_PopupList.AddPopup(GamePopup::PopupSubscribe, [&offers](engine::Node& parent) -> engine::Node& {
        ++offers;
        engine::Node& n = parent.CreateChild("subscribe");
        n.AddComponent<Popup>();
        return n;
    });
    ads.OnInterstitialDismissed();
    // Clears the popups between the two calls, so the second one is tried with nothing open.
    popups.CloseAllPopup(false);
    ads.OnInterstitialDismissed();
    EXPECT_EQ(offers, 0);
}

TEST(LevelStart, DamagedAndLockedLevelsAreRefused) {
    GameOptions::Clear();
    TempFolder tmp;
    // Built without the fixture, which unlocks all levels; here the locks have to work.
    SessionWorld w(tmp.path);
    ScreenManager& screens = *ScreenManager::Instance();
    PackInfo& pack = w.AddPack("1", Levels(3, TWO_PIECES));
    PackInfo& starred = w.AddPack("2", Levels(1, TWO_PIECES));
    starred.unlockType = PackUnlockType::Star;
    starred.unlockCoinsAmount = 10;  // completed levels needed
    // Gives the session a valid active level to keep. The log is attached only afterwards, so this
    // start is not counted.
    w.Play(pack, 0);
    LevelData* first = w.game->ActiveLevelData;
    EventLog log;
    w.Listen(log, {"LevelStarted"});

    // Serves as the intact level in the obstacle case, so that only the obstacle layout can be the
    // cause of the refusal.
    LevelData good(TWO_PIECES, "9", 0);
    LevelData brokenLevel("1,3,2,3,-4", "9", 0);
    LevelData brokenObstacle("3,3,x", "9", 0);
    struct Case {
        const char* what;
        PackInfo* pack;
        LevelData* level;
        LevelData* obstacle;
    };
    const Case cases[] = {
        {"damaged level", nullptr, &brokenLevel, nullptr},
        {"damaged obstacle layout", nullptr, &good, &brokenObstacle},
        {"locked level", &pack, pack.LevelDatas()[2].get(), pack.ObstacleDatas()[2].get()},
        {"locked pack", &starred, starred.LevelDatas()[0].get(), starred.ObstacleDatas()[0].get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screens.Show("pack_levels");
        // Captures what a refused start prints and drops it, to keep the test output readable.
        testing::internal::CaptureStderr();
        w.game->StartLevel(c.pack, c.level, c.obstacle);
        // Two steps let a delayed start or screen change happen before the checks.
        w.runner->Step(2);
        (void)testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.Count("LevelStarted"), 0);
        EXPECT_EQ(screens.CurrentScreenId(), "pack_levels");
        // A refusal must leave the earlier level active, not clear it or half replace it.
        EXPECT_EQ(w.game->ActiveLevelData, first);
    }

    // The next-level path asks the same locks: level 1 opens once level 0 is complete.
    w.game->NextLevel();
    EXPECT_EQ(w.game->ActiveLevelData, first);
    // Mark 0 means that index 0 is complete, which is different from no entry at all. It opens
    // index 1 and nothing beyond.
    w.game->packLastCompletedLevel["1"] = 0;
    w.game->NextLevel();
    EXPECT_EQ(w.game->ActiveLevelData, pack.LevelDatas()[1].get());
    EXPECT_EQ(log.Count("LevelStarted"), 1);
}

TEST(LevelStart, TheBoardReportsEachDropOnce) {
    GameOptions::Clear();
    TempFolder tmp;
    SessionWorld w(tmp.path, /*withBoard=*/true);
    // The art is loaded before the level starts, so the board has its images when it builds the
    // pieces.
    engine::art::LoadInto(*w.app, GameArt::Request());
    PackInfo& pack = w.AddPack("1", Levels(1, "1,5,2,3,4,5,6"));
    ScreenManager::Instance()->Show("pack_levels");
    w.Play(pack, 0);
    w.runner->Step(2);
    auto& player = w.app->GetWorld().Root(0).CreateChild("AutoPlayer").AddComponent<AutoPlayer>();
    player.gameArea = w.gameScreen->gameArea;
    // Two of the five pieces, so the player stops while the level is still unfinished and its
    // record can be read.
    player.maxPieces = 2;
    ASSERT_TRUE(w.runner->StepUntil([&] { return player.Finished(); }, 3000));
    ASSERT_EQ(player.Failure(), "");
    const LevelSaveData& record = *w.game->ActiveLevelSaveData;
    // Two drops must make two moves: a drop reported twice would raise this count while the number
    // of placed pieces stayed at two.
    EXPECT_EQ(record.moveCount, 2);
    EXPECT_EQ(std::count_if(record.placedCellPositions.begin(), record.placedCellPositions.end(),
                            [](const auto& p) { return p.has_value(); }),
              2);
}

// A piece out of the player's reach (its home under a bar or a button) is never pressed: the
// player gives up at once and says which piece and what covers it.
TEST(LevelStart, APieceUnderAButtonIsNotPressedAndTheFailureNamesIt) {
    GameOptions::Clear();
    TempFolder tmp;
    SessionWorld w(tmp.path, /*withBoard=*/true);
    engine::art::LoadInto(*w.app, GameArt::Request());
    PackInfo& pack = w.AddPack("1", Levels(1, TWO_PIECES));
    ScreenManager::Instance()->Show("pack_levels");
    w.Play(pack, 0);
    w.runner->Step(2);
    // A bar over the whole window, above the board.
    engine::Node& bar = w.app->GetWorld().CreateRoot("ButtonCover");
    bar.Stretch();
    bar.AddComponent<engine::Image>();
    // Counts presses that reach the covering button, to show that the player did not try to press
    // through it.
    int clicks = 0;
    UiBuild::MakeButton(bar, [&clicks] { ++clicks; });
    auto& player = w.app->GetWorld().Root(0).CreateChild("AutoPlayer").AddComponent<AutoPlayer>();
    player.gameArea = w.gameScreen->gameArea;
    ASSERT_TRUE(w.runner->StepUntil([&] { return player.Finished(); }, 600));
    const std::string& failure = player.Failure();
    // Without this check a missing " lies" would make substr throw below. The text before it names
    // the piece and is not compared.
    ASSERT_NE(failure.find(" lies"), std::string::npos) << failure;
    EXPECT_EQ(failure.substr(failure.find(" lies")), " lies under \"ButtonCover\", out of reach");
    EXPECT_EQ(player.PiecesPlaced(), 0);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(w.game->ActiveLevelSaveData->moveCount, 0);
}

// --- the session on its own -----------------------------------------------------------------------

namespace {

// One pack, listed, with a lock the test sets.
class OnePackList final : public SessionPackList {
public:
    explicit OnePackList(PackInfo& pack_) : pack(pack_) {}
    // Any other id gives null, so a lookup for an unknown pack fails instead of returning this
    // one.
    [[nodiscard]] PackInfo* FindPack(const std::string& packId) const override {
        return pack.packId == packId ? &pack : nullptr;
    }
    [[nodiscard]] PackInfo* FirstPack() const override { return &pack; }
    // Null means open and any text means locked. The same answer is given for each level, whatever
    // its index.
    [[nodiscard]] const char* LockReason(const PackInfo&, const LevelData&) const override { return lock; }
    // A reference that is not owned: the pack must outlive this list.
    PackInfo& pack;
    const char* lock = nullptr;
};

// An empty behaviour on a node of the world, handed to the session as its owner.
struct RoutineOwner : engine::Behaviour {};

}  // namespace

// Built from its links alone, with no front, bus, navigator or popup manager: a locked level
// touches nothing; the first solve writes the progress at once and opens the level-complete
// popup; a replay of the solved level opens it again and writes nothing.
TEST(LevelSessionAlone, SavesOnlyNewProgressAndRefusesLockedLevelsUntouched) {
    GameOptions::Clear();
    TempFolder tmp;
    auto app = HeadlessApp(tmp.path);
    engine::HeadlessRunner runner(*app);
    auto& owner = app->GetWorld().CreateRoot("Session").AddComponent<RoutineOwner>();
    runner.Step(1);

    PackInfo pack;
    pack.packId = "1";
    pack.SetLevelTexts(Levels(3, TWO_PIECES), {});
    OnePackList packs(pack);
    SessionProgress progress;
    SessionPacing pacing([&app] { return app->GetClock().LocalNow(); },
                         [&progress] { return progress.GetNumTotalCompletedLevels(); });
    LevelGifts gifts(&app->GetPrefs(), {});
    int saves = 0;
    std::vector<std::pair<PopupType, EventData>> popups;
    // Declared after everything it is given, so it is destroyed first. Its callbacks capture
    // locals of this test by reference.
    ActiveLevelSession session({progress, pacing, gifts, packs, owner, [&app] { return app->GetClock().LocalNow(); },
                                [&saves] { ++saves; },
                                [&popups](PopupType type, const EventData& data, PopupClosed) {
                                    popups.emplace_back(type, data);
                                    return true;
                                }});
    auto play = [&](int index) {
        session.StartLevel(&pack, pack.LevelDatas()[static_cast<std::size_t>(index)].get(),
                           pack.ObstacleDatas()[static_cast<std::size_t>(index)].get());
    };
    // Waits for one more popup than before rather than for any popup, so the second solve cannot
    // pass on the entry left by the first.
    auto solve = [&] {
        const std::size_t before = popups.size();
        for (const auto& shape : session.ActiveLevelData->Shapes())
            session.SetShapePlaced(shape, shape.originCellPositions[0]);
        return runner.StepUntil([&] { return popups.size() > before; }, 600);
    };

    packs.lock = "its pack is locked";
    play(0);
    EXPECT_EQ(session.ActiveLevelData, nullptr);
    // Still at its initial 0, whereas a start that goes through lowers it to -1, as checked
    // further down.
    EXPECT_EQ(progress.NumLevelsTillAd, 0);
    EXPECT_TRUE(session.sessionLevelPlayCount.empty());

    packs.lock = nullptr;
    play(0);
    ASSERT_EQ(session.ActiveLevelData, pack.LevelDatas()[0].get());
    EXPECT_EQ(progress.NumLevelsTillAd, -1);
    ASSERT_TRUE(solve());
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(progress.IsLevelCompleted(*pack.LevelDatas()[0]));
    ASSERT_EQ(popups.back().first, GamePopup::PopupLevelComplete);
    EXPECT_TRUE(popups.back().second[1].Get<bool>());  // progressed

    play(0);
    ASSERT_TRUE(solve());
    // The replay opens its popup with the progress flag off and asks for no second save.
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(popups.back().second[1].Get<bool>());
    // The two starts that went through; the refused one is not counted.
    EXPECT_EQ(session.GamePlayCount, 2);
}
