// The state of one application run (the option table, the parsed game tables, the lent settings,
// the run's flags and counters, the hooks the wiring installs) belongs to the running app: the
// next app starts without it, with no reset in between.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "HeadlessApp.h"
#include "TempFolder.h"
#include "analytics/PopupPloverGoogleFamiliesPolicy.h"
#include "board/BackgroundPattern.h"
#include "board/GameBackground.h"
#include "board/RewardHintUI.h"
#include "economy/PopupItemCollect.h"
#include "engine/App.h"
#include "engine/DataFolderNotices.h"
#include "monetisation/IAPManager.h"
#include "monetisation/PopupShop.h"
#include "monetisation/PopupStarterPack.h"
#include "monetisation/SubscriptionHelper.h"
#include "platform/Clipboard.h"
#include "progression/PackLocks.h"
#include "server/GameDataLoader.h"
#include "server/GameOptions.h"
#include "server/GameServerLogManager.h"
#include "tables/Settings.h"

namespace {

TEST(AppOwnedTables, ANewAppStartsWithoutTheLastOnesState) {
    // Both apps get this one config and so the same data folder; what tells them apart is only
    // that the first is destroyed before the second is built.
    TempFolder dir;
    const engine::AppConfig config = HeadlessConfig(dir.path, std::nullopt);
    {
        // The braces end the first app before the next check runs, so that check happens while no
        // app is alive.
        engine::App first(config);
        GameOptions::SetOptionValue("HINT_PRICE", 7);
        GameDataLoader::LevelData().datas.emplace_back("1");
        tables::Settings own;
        own.Set("server_url", "http://127.0.0.1:1/");
        // The settings object is emplaced in the app and lent by pointer, so it lives no longer
        // than the app; after the brace the shared instance has to have let go of it.
        tables::Settings::Lend(&first.Emplace<tables::Settings>(own));
        EXPECT_EQ(GameOptions::GetOptionValue("HINT_PRICE"), 7);
        EXPECT_EQ(tables::Settings::Instance().Get("server_url"), "http://127.0.0.1:1/");
    }
    // The fallback "none" comes back only when the key is absent, which tells a forgotten setting
    // from one that was merely emptied.
    EXPECT_EQ(tables::Settings::Instance().Get("server_url", "none"), "none");
    {
        engine::App second(config);
        // An option nobody has set reads as -1, so the 7 from the first app would show up here.
        EXPECT_EQ(GameOptions::GetOptionValue("HINT_PRICE"), -1);
        EXPECT_TRUE(GameDataLoader::LevelData().datas.empty());
    }
}

// One value a run changes: how the first app changes it and whether an app has it as new.
struct RunState {
    // Printed with each failed check, since all the rows share the same few assertions.
    const char* name;
    // Has to leave the value in a state that isFresh rejects, or the row proves nothing.
    std::function<void()> change;
    // True for the value a new app has; it is asked before the change, after it, and again in the
    // next app.
    std::function<bool()> isFresh;
};

// Each row is checked in both directions in the first app, so a check that cannot see its own
// change fails there and does not pass unnoticed in the second.
TEST(AppOwnedTables, EveryRunValueStartsFreshInTheNextApp) {
    TempFolder dir;
    const engine::AppConfig config = HeadlessConfig(dir.path, std::nullopt);
    // The table is built before an app exists. Its lambdas call the accessors only when run, so
    // the same row acts on whichever app is running at that moment.
    const RunState states[] = {
        {"starter pack offered", [] { PopupStarterPack::ShowOnSession() = true; },
         [] { return !PopupStarterPack::ShowOnSession(); }},
        {"reward path", [] { PopupItemCollect::GetPath() = ITEM_GET_PATH::Shop; },
         [] { return PopupItemCollect::GetPath() == ITEM_GET_PATH::Other; }},
        {"reward hint offer showing", [] { RewardHintUI::State() = true; }, [] { return !RewardHintUI::State(); }},
        {"background patterns alive", [] { GameBackground::SpawnCount() = 12; },
         [] { return GameBackground::SpawnCount() == 0; }},
        {"first batch left", [] { BackgroundPattern::firstCount() = 30; },
         [] { return BackgroundPattern::firstCount() == 0; }},
        {"advertising id", [] { GameServerLogManager::AdvertisingID() = "ad-42"; },
         [] { return GameServerLogManager::AdvertisingID().empty(); }},
        {"age gate answers",
         [] {
             // Two values share this row: the fresh state needs both the age back at 0 and the
             // popup flag off.
             PopupPloverGoogleFamiliesPolicy::age() = 31;
             PopupPloverGoogleFamiliesPolicy::ShowPopup() = true;
         },
         [] { return PopupPloverGoogleFamiliesPolicy::age() == 0 && !PopupPloverGoogleFamiliesPolicy::ShowPopup(); }},
        {"rewarded advert hook", [] { PopupShop::ShowRewardedAd() = [](std::function<void()>) {}; },
         [] { return !PopupShop::ShowRewardedAd(); }},
        {"banner hook", [] { SubscriptionHelper::SetBannerVisible() = [](bool) {}; },
         [] { return !SubscriptionHelper::SetBannerVisible(); }},
        {"store factory", [] { IAPManager::storeFactory() = [](platform::StoreEnvironment) { return nullptr; }; },
         [] { return !IAPManager::storeFactory(); }},
        {"open-all switch", [] { PackLocks::OpenAll() = [] { return true; }; }, [] { return !PackLocks::OpenAll(); }},
        {"installed clipboard",
         [] {
             // A clipboard held in memory takes the place of the installed one, so the text set
             // next stays out of the system clipboard. The check looks only for that text, and
             // other content or none counts as fresh.
             platform::Clipboard::Install(std::make_unique<platform::MemoryClipboard>());
             platform::Clipboard::Instance().SetText("copied");
         },
         [] { return platform::Clipboard::Instance().GetText() != std::optional<std::string>("copied"); }},
        {"restore notices", [&dir] { engine::RestoreNotices::Add(dir.path, {"SaveFiles/game.json", std::nullopt}); },
         [&dir] { return engine::RestoreNotices::Take(dir.path).empty(); }},
    };
    {
        // All rows are changed in the same app before it ends, so the second app has to drop every
        // change at once.
        engine::App first(config);
        for (const RunState& state : states) {
            // A value already changed before its row runs stops the test here, as the later checks
            // would mean nothing.
            ASSERT_TRUE(state.isFresh()) << state.name;
            state.change();
            EXPECT_FALSE(state.isFresh()) << state.name << " did not change";
        }
    }
    // Built only after the first app's scope has closed, and without any reset call between the
    // two.
    engine::App second(config);
    for (const RunState& state : states) EXPECT_TRUE(state.isFresh()) << state.name << " survived its app";
}

}  // namespace
