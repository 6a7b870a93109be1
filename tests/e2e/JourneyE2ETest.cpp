// The program's journey through the shipped game (--autoplay): from a data folder whose every
// pack has its last levels left, it passes each pack's lock the way a player does (a level
// count, a shop pack that plays unbought, rotate mode bought in the store) in the order of the
// bundle list, says how, and ends with all 720 levels completed.
//
// The whole game from a new player's start is the same run without the prepared folder:
//   tessara --headless --fast --offline --autoplay 720
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ProgramRun.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int PACKS = 12;
constexpr int LEVELS_PER_PACK = 60;

class JourneyE2E : public ::testing::Test {
protected:
    programrun::Usage Play(int levels) {
        return programrun::RunMeasured({TESSARA_BIN, "--headless", "--fast", "--offline", "--autoplay",
                                        std::to_string(levels), "--data-dir", data.string()},
                                       {}, folder.path / "out.txt", folder.path / "err.txt");
    }
    [[nodiscard]] std::string Out() const { return programrun::ReadFile(folder.path / "out.txt"); }
    [[nodiscard]] std::string Err() const { return programrun::ReadFile(folder.path / "err.txt"); }

    // Sets the completion marks of the "game" save file; answers the levels left in all.
    int LeaveLastLevels(const std::vector<int>& leftPerPack) {
        const fs::path file = data / "SaveFiles" / "game.json";
        nlohmann::json root = nlohmann::json::parse(programrun::ReadFile(file));
        root["last_completed"] = nlohmann::json::array();
        int left = 0;
        for (int p = 0; p < PACKS; ++p) {
            const int n = leftPerPack[static_cast<std::size_t>(p)];
            root["last_completed"].push_back(
                {{"pack_id", std::to_string(p + 1)}, {"last_completed_level", LEVELS_PER_PACK - 1 - n}});
            left += n;
        }
        std::ofstream(file, std::ios::trunc) << root.dump();
        // Written by hand, without the save service's digest: the copy before it would win.
        fs::remove(fs::path(file.string() + ".prev"));
        return left;
    }

    TempFolder folder;
    fs::path data = folder.path / "data";
};

TEST_F(JourneyE2E, PassesEveryPacksLockInBundleOrderAndCompletesTheGame) {
    // A first run makes the player (level 1 straight from the start).
    ASSERT_EQ(Play(1).exitCode, 0) << Err();
    // The last level of every pack: the largest of each.
    const int levels = LeaveLastLevels(std::vector<int>(PACKS, 1));

    const programrun::Usage run = Play(levels);
    const std::string out = Out();
    ASSERT_EQ(run.exitCode, 0) << Err() << out;
    EXPECT_NE(out.find("completed levels 720,"), std::string::npos) << out;

    // Each lock is passed as a player passes it, and said once, when the pack is first entered, in
    // the bundle list's order; pack 5 comes when the level flow takes the player there.
    struct Lock {
        std::string line;
        bool inOrder;
    };
    const std::vector<Lock> locks = {
        {"pack 1 is open from the start", true},
        {"pack 2 is open from the start", true},
        {"pack 3 opened after 10 completed levels", true},
        {"pack 4 is a shop pack that plays without buying it", true},
        {"pack 5 opened after 20 completed levels", false},
        {"pack 6 opened after 60 completed levels", true},
        {"pack 7 is a shop pack that plays without buying it", true},
        {"pack 8 opened after 120 completed levels", true},
        {"pack 9 is a shop pack that plays without buying it", true},
        {"pack 10 opened after 200 completed levels", true},
        {"pack 11 opened with rotate mode, bought in the store", true},
        {"pack 12 opened with rotate mode", true},
    };
    std::size_t last = 0;
    for (const Lock& lock : locks) {
        const std::size_t found = out.find(lock.line);
        ASSERT_NE(found, std::string::npos) << lock.line << "\n" << out;
        EXPECT_EQ(out.find(lock.line, found + 1), std::string::npos) << "said twice: " << lock.line;
        if (!lock.inOrder) continue;
        EXPECT_GE(found, last) << "out of the bundle list's order: " << lock.line << "\n" << out;
        last = found;
    }
    // Every pack's last level was played.
    for (int p = 1; p <= PACKS; ++p)
        EXPECT_NE(out.find("pack " + std::to_string(p) + " level 60 solved"), std::string::npos) << p;
    EXPECT_EQ(Err(), "");
}

// With nothing left to play, the run does not wait for ever: one line says why.
TEST_F(JourneyE2E, AskingForMoreLevelsThanAreLeftEndsWithOneLine) {
    ASSERT_EQ(Play(1).exitCode, 0) << Err();
    LeaveLastLevels(std::vector<int>(PACKS, 0));
    const programrun::Usage run = Play(1);
    EXPECT_EQ(run.exitCode, 1);
    const std::string err = Err();
    EXPECT_EQ(err, "journey: every level of every pack is completed already\n");
    EXPECT_NE(Out().find("completed levels 720,"), std::string::npos) << Out();
}

}  // namespace
