// The option table, the parsed game tables and the lent settings belong to one application run:
// the next app starts without them, with no reset in between.
#include <gtest/gtest.h>

#include "HeadlessApp.h"
#include "TempFolder.h"
#include "engine/App.h"
#include "server/GameDataLoader.h"
#include "server/GameOptions.h"
#include "tables/Settings.h"

namespace {

TEST(AppOwnedTables, ANewAppStartsWithoutTheLastOnesState) {
    TempFolder dir;
    const engine::AppConfig config = HeadlessConfig(dir.path, std::nullopt);
    {
        engine::App first(config);
        GameOptions::SetOptionValue("HINT_PRICE", 7);
        GameDataLoader::LevelData().datas.emplace_back("1");
        tables::Settings own;
        own.Set("server_url", "http://127.0.0.1:1/");
        tables::Settings::Lend(&first.Emplace<tables::Settings>(own));
        EXPECT_EQ(GameOptions::GetOptionValue("HINT_PRICE"), 7);
        EXPECT_EQ(tables::Settings::Instance().Get("server_url"), "http://127.0.0.1:1/");
    }
    EXPECT_EQ(tables::Settings::Instance().Get("server_url", "none"), "none");
    {
        engine::App second(config);
        EXPECT_EQ(GameOptions::GetOptionValue("HINT_PRICE"), -1);
        EXPECT_TRUE(GameDataLoader::LevelData().datas.empty());
    }
}

}  // namespace
