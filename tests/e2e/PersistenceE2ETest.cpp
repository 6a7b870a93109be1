// The program's own start on a data folder whose preferences store was destroyed between runs:
// the progress kept in the save files survives, the store is set aside and made afresh, and the
// player is not taken for a new one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "HeadlessGame.h"
#include "TempFolder.h"
#include "app/CommandLine.h"
#include "app/Game.h"
#include "economy/PlayerDataManager.h"
#include "engine/headless/HeadlessRunner.h"
#include "progression/GameManager.h"
#include "shell/ScreenManager.h"
#include "shell/Utilities.h"

namespace {

CommandLine::Options Headless(const std::filesystem::path& data) {
    auto o = HeadlessGame(data);
    o.offline = true;
    return o;
}

// pack id -> last completed level index, as written in the "game" save file.
std::map<std::string, int> MarksInFile(const std::filesystem::path& data) {
    std::map<std::string, int> marks;
    auto text = Utilities::ReadWholeFile(data / "SaveFiles" / "game.json");
    if (!text) return marks;
    auto root = nlohmann::json::parse(*text, nullptr, false);
    if (!root.is_object() || !root.contains("last_completed")) return marks;
    for (const auto& e : root["last_completed"])
        marks[e["pack_id"].get<std::string>()] = e["last_completed_level"].get<int>();
    return marks;
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct StoreDamage {
    const char* name;
    std::function<void(const std::filesystem::path&)> apply;
    bool setAside;  // a damaged file is kept as prefs.sqlite.bad
};

}  // namespace

TEST(PersistenceE2E, ADestroyedPreferencesStoreKeepsEveryCompletedLevel) {
    const StoreDamage cases[] = {
        {"random bytes",
         [](const std::filesystem::path& f) {
             std::mt19937 rnd(11);
             std::string bytes(16384, '\0');
             for (auto& c : bytes) c = static_cast<char>(rnd());
             std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
         },
         true},
        {"truncated",
         [](const std::filesystem::path& f) {
             std::string bytes = ReadAll(f);
             std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 3);
         },
         true},
        {"deleted", [](const std::filesystem::path& f) { std::filesystem::remove(f); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const auto data = tmp.path / "data";  // a new player's: not made yet
        testing::internal::CaptureStdout();
        ASSERT_EQ(Game::Run([&] {
                      auto o = Headless(data);
                      o.autoplay = 6;
                      return o;
                  }()),
                  0);
        const std::string played = testing::internal::GetCapturedStdout();
        int solved = 0;
        for (std::size_t at = played.find(" solved in "); at != std::string::npos;
             at = played.find(" solved in ", at + 1))
            ++solved;
        EXPECT_EQ(solved, 6) << played;
        EXPECT_NE(played.find("completed levels 6,"), std::string::npos) << played;
        const auto before = MarksInFile(data);
        ASSERT_FALSE(before.empty());

        ASSERT_TRUE(std::filesystem::exists(data / "prefs.sqlite"));
        c.apply(data / "prefs.sqlite");
        testing::internal::CaptureStderr();
        {
            auto app = Game::CreateApp(Headless(data));
            engine::HeadlessRunner runner(*app);
            ASSERT_TRUE(runner.StepUntil(
                [] {
                    return ScreenManager::Instance() &&
                           ScreenManager::Instance()->CurrentScreenId() == "main";
                },
                600));
            runner.Step(30);
            GameManager* game = GameManager::Instance();
            ASSERT_NE(game, nullptr);
            for (const auto& [pack, mark] : before) {
                ASSERT_TRUE(game->packLastCompletedLevel.count(pack)) << pack;
                EXPECT_EQ(game->packLastCompletedLevel.at(pack), mark) << pack;
            }
            // A player whose preferences were lost, not a new one: no first-run detour.
            EXPECT_FALSE(PlayerDataManager::Instance().IsFirstAppInstall);
            EXPECT_TRUE(app->GetPrefs().Persistent());
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::filesystem::exists(data / "prefs.sqlite.bad"), c.setAside);
        if (c.setAside) {
            EXPECT_NE(err.find("prefs.sqlite was damaged"), std::string::npos) << err;
        }
        // The file written on the way out still holds every mark.
        EXPECT_EQ(MarksInFile(data), before);

        // And the next run plays on from there.
        testing::internal::CaptureStdout();
        auto o = Headless(data);
        o.autoplay = 2;
        ASSERT_EQ(Game::Run(o), 0);
        (void)testing::internal::GetCapturedStdout();
        int total = 0, totalBefore = 0;
        for (const auto& [p, m] : MarksInFile(data)) total += m + 1;
        for (const auto& [p, m] : before) totalBefore += m + 1;
        EXPECT_EQ(total, totalBefore + 2);
    }
}
