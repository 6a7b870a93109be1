// Finishing a level through a running game on real files: the coin gift and the completion mark
// that earned it survive a kill at any point of the completion exactly once, and from the final
// drop until the level-complete popup is open nothing counts the level twice.
#include <gtest/gtest.h>

#include "SessionWorld.h"
#include "analytics/FBAppEvent.h"
#include "engine/Prefs.h"
#include "progression/SessionServices.h"
#include "server/GameOptions.h"

namespace {

const std::string TWO_PIECES = "2,3,2,2,3,0,3,3";

PackInfo& AddTwentyLevelPack(SessionWorld& w) {
    return w.AddPack("1", std::vector<std::string>(60, TWO_PIECES));
}

// Coins and the pack's mark as a fresh start on the folder sees them.
struct Stored {
    int coins;
    int mark;
};
Stored Read(SessionWorld& w) {
    auto it = w.game->packLastCompletedLevel.find("1");
    return {PlayerDataManager::Instance().Coin(),
            it == w.game->packLastCompletedLevel.end() ? -1 : it->second};
}

enum class KillAt {
    BeforeTheSaveFile,  // the completion's write of the save file never happened
    FinalDrop,          // right after the final drop, before the popup
    PopupOpen,          // with the popup (and its gift) on screen
    AfterIntervalSave,  // after the next automatic save
    NormalQuit,         // not a kill: the app ends and saves
};

struct KillCase {
    KillAt at;
    Stored afterRestart;
};

}  // namespace

TEST(LevelFinish, AKillNeverPaysTheGiftTwiceNorLosesItsMark) {
    GameOptions::Clear();
    const KillCase cases[] = {
        {KillAt::BeforeTheSaveFile, {0, 18}},  // nothing reached the file: the level is still to do
        {KillAt::FinalDrop, {20, 19}},         // the gift due is paid at the start
        {KillAt::PopupOpen, {20, 19}},        {KillAt::AfterIntervalSave, {20, 19}},
        {KillAt::NormalQuit, {20, 19}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.at));
        TempFolder tmp;
        auto w = std::make_unique<SessionWorld>(tmp.path);
        {
            PackInfo& pack = AddTwentyLevelPack(*w);
            w->game->packLastCompletedLevel["1"] = 18;
            ASSERT_TRUE(SaveManager::Instance()->Save(w->game));
            w->Play(pack, 19);
            if (c.at == KillAt::BeforeTheSaveFile) SaveManager::Instance()->haveDeletedData = true;
            w->Solve();
            if (c.at != KillAt::BeforeTheSaveFile && c.at != KillAt::FinalDrop) {
                w->runner->StepSeconds(1.1);
                ASSERT_NE(w->LevelCompletePopup(), nullptr);
                EXPECT_EQ(PlayerDataManager::Instance().Coin(), 20);
            }
            if (c.at == KillAt::AfterIntervalSave) w->runner->StepSeconds(11.0);
            if (c.at == KillAt::NormalQuit)
                w->Stop();
            else
                w->Kill();
        }

        w->Start();
        AddTwentyLevelPack(*w);
        Stored s = Read(*w);
        EXPECT_EQ(s.coins, c.afterRestart.coins);
        EXPECT_EQ(s.mark, c.afterRestart.mark);

        // Playing the level again (the first completion where it was lost, a replay otherwise)
        // and restarting twice: the gift has been paid exactly once.
        PackInfo& pack = *w->game->GetPackDataById("1");
        w->Play(pack, 19);
        w->game->ResetActiveLevel();
        w->Solve();
        w->runner->StepSeconds(1.1);
        ASSERT_NE(w->LevelCompletePopup(), nullptr);
        w->LevelCompletePopup()->Choose("back_to_level_list");
        w->runner->Step();
        for (int restart = 0; restart < 2; ++restart) {
            w->Kill();
            w->Start();
            AddTwentyLevelPack(*w);
            s = Read(*w);
            EXPECT_EQ(s.coins, 20);
            EXPECT_EQ(s.mark, 19);
        }
        EXPECT_FALSE(w->app->GetPrefs().HasKey(LevelGifts::DUE_PREF));
    }
}

TEST(LevelFinish, ADamagedGiftNoteIsDroppedWithoutPaying) {
    TempFolder tmp;
    auto w = std::make_unique<SessionWorld>(tmp.path);
    w->game->packLastCompletedLevel["1"] = 19;
    w->Stop();
    for (const char* note :
         {"{", R"({"pack_id":"1","levels":20,"coins":-5})", R"({"pack_id":"1","levels":"20","coins":20})",
          R"({"pack_id":"1","levels":20,"coins":1e300})"}) {
        SCOPED_TRACE(note);
        {
            engine::Prefs prefs(tmp.path / "prefs.sqlite");
            prefs.SetString(LevelGifts::DUE_PREF, note);
        }
        w->Start();
        EXPECT_EQ(PlayerDataManager::Instance().Coin(), 0);
        EXPECT_FALSE(w->app->GetPrefs().HasKey(LevelGifts::DUE_PREF));
        w->Stop();
    }
}

TEST(LevelFinish, NothingTakesInputUntilThePopupIsOpen) {
    GameOptions::Clear();
    TempFolder tmp;
    SessionWorld w(tmp.path, /*withBoard=*/true);
    w.app->GetPrefs().SetString("pue_5", "true");
    PackInfo& pack = w.AddPack("1", std::vector<std::string>(3, TWO_PIECES));
    ScreenManager& screens = *ScreenManager::Instance();
    // The navigator's hooks as the game connects them (the back key asks the session).
    PlayerDataManager::Instance().IsFirstAppInstall = false;
    SessionServices::Install(w.app->GetWorld().Root(0), screens);
    screens.Show("pack_levels");
    w.Play(pack, 0);
    w.runner->Step(2);
    ASSERT_EQ(screens.CurrentScreenId(), "game");
    PlayerDataManager::Instance().AddCoin(100);
    EventLog log;
    w.Listen(log, {"LevelCompleteCount", "ActiveLevelCompleted", "LevelStarted", "LevelReset"});

    w.Solve();  // the final drop
    // During the wait: the bar's reset, hint and back buttons, then a second solve and the
    // session's own reset and hint.
    for (engine::Node* button :
         {w.bar->buttonReset.Get(), w.bar->buttonHint.Get(), w.bar->backButton.Get()}) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->ActiveInHierarchy());
        const auto p = w.runner->ScreenPointOf(*button);
        w.runner->Tap(p.x, p.y);
        w.runner->Step(2);
    }
    w.runner->Back();  // the device back key
    w.runner->Step(2);
    EXPECT_EQ(screens.CurrentScreenId(), "game");
    w.Solve();
    w.game->ResetActiveLevel();
    int hint = -1;
    EXPECT_FALSE(w.game->TryUseHint(hint));
    w.runner->StepSeconds(1.1);

    ASSERT_NE(w.LevelCompletePopup(), nullptr);
    EXPECT_EQ(screens.CurrentScreenId(), "game");
    EXPECT_EQ(w.game->GamePlayCount, 1);
    EXPECT_EQ(w.game->sessionLevelClearCount["1_0"], 1);
    EXPECT_TRUE(w.game->sessionLevelFailCount.empty());
    EXPECT_EQ(log.Count("LevelCompleteCount"), 2);  // once for the completion, once for the progress
    EXPECT_EQ(log.Count("ActiveLevelCompleted"), 1);
    EXPECT_EQ(log.Count("LevelStarted") + log.Count("LevelReset"), 0);
    EXPECT_EQ(PlayerDataManager::Instance().Coin(), 100);
    EXPECT_TRUE(w.game->ActiveLevelSaveData->hintsPlaced.empty());
    EXPECT_TRUE(w.game->CheckActiveLevelCompleted());

    // Once the popup has led on, the bar works again.
    w.LevelCompletePopup()->Choose("next_level");
    w.runner->Step(2);
    ASSERT_EQ(w.game->ActiveLevelData->LevelIndex(), 1);
    const auto p = w.runner->ScreenPointOf(*w.bar->backButton.Get());
    w.runner->Tap(p.x, p.y);
    w.runner->Step(2);
    EXPECT_EQ(screens.CurrentScreenId(), "pack_levels");
}

TEST(LevelFinish, LeavingASolvedLevelIsNoFailure) {
    GameOptions::Clear();
    FBAppEvent::Reset();
    TempFolder tmp;
    SessionWorld w(tmp.path);
    w.app->GetPrefs().SetString("pue_5", "true");
    PlayerDataManager::Instance().IsFirstAppInstall = false;
    ScreenManager& screens = *ScreenManager::Instance();
    SessionServices::Install(w.app->GetWorld().Root(0), screens);
    PackInfo& pack = w.AddPack("1", std::vector<std::string>(3, TWO_PIECES));
    screens.Show("pack_levels");

    // The device back key while the solved level waits for its popup.
    w.Play(pack, 0);
    w.Solve();
    w.runner->Back();
    w.runner->StepSeconds(1.1);
    EXPECT_TRUE(w.game->sessionLevelFailCount.empty());
    EXPECT_EQ(FBAppEvent::Count("LEVEL_FAILED"), 0);
    ASSERT_NE(w.LevelCompletePopup(), nullptr);
    EXPECT_EQ(screens.CurrentScreenId(), "game");  // the key waited for the popup
    // Leaving through the popup is no failure either.
    w.LevelCompletePopup()->Choose("back_to_level_list");
    w.runner->Step(2);
    EXPECT_EQ(screens.CurrentScreenId(), "pack_levels");
    EXPECT_TRUE(w.game->sessionLevelFailCount.empty());
    EXPECT_EQ(FBAppEvent::Count("LEVEL_FAILED"), 0);

    // Leaving a level before it is solved is one; the app events send no failure event at all.
    w.Play(pack, 1);
    w.runner->Back();
    w.runner->Step(2);
    EXPECT_EQ(w.game->sessionLevelFailCount["1_1"], 1);
    EXPECT_EQ(FBAppEvent::Count("LEVEL_FAILED"), 0);
}

TEST(LevelFinish, APaidHintIsSavedWithItsPayment) {
    GameOptions::Clear();
    TempFolder tmp;
    auto w = std::make_unique<SessionWorld>(tmp.path, /*withBoard=*/true);
    PackInfo& pack = w->AddPack("1", std::vector<std::string>(1, TWO_PIECES));
    ScreenManager::Instance()->Show("pack_levels");
    w->Play(pack, 0);
    w->runner->Step(2);
    PlayerDataManager::Instance().AddCoin(100);
    w->gameScreen->OnHintClicked(false);
    ASSERT_EQ(PlayerDataManager::Instance().Coin(), 75);
    const std::vector<int> hinted = w->game->ActiveLevelSaveData->hintsPlaced;
    ASSERT_EQ(hinted.size(), 1u);

    w->Kill();  // long before the next interval save
    w->Start();
    PackInfo& again = w->AddPack("1", std::vector<std::string>(1, TWO_PIECES));
    w->Play(again, 0);
    EXPECT_EQ(PlayerDataManager::Instance().Coin(), 75);
    EXPECT_EQ(w->game->ActiveLevelSaveData->hintsPlaced, hinted);
}
