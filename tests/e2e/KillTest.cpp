// The game killed at random moments while it plays: every next start reads every file, keeps
// every level it had completed, and never pays a coin gift twice or loses one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ProgramRun.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;
using programrun::ReadFile;
using programrun::RunToEnd;
using programrun::Spawn;

std::vector<std::string> GameArgs(const fs::path& data, const std::vector<std::string>& more) {
    std::vector<std::string> args = {TESSARA_BIN, "--headless", "--fast", "--offline", "--data-dir",
                                     data.string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The completion marks of the "game" save file: pack id -> levels completed in it.
std::map<std::string, int> Marks(const fs::path& data) {
    std::map<std::string, int> marks;
    const fs::path file = data / "SaveFiles" / "game.json";
    if (!fs::exists(file)) return marks;
    auto doc = nlohmann::json::parse(ReadFile(file), nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << "game.json is not readable after a kill";
    if (doc.is_discarded()) return marks;
    for (const auto& mark : doc.value("last_completed", nlohmann::json::array()))
        marks[mark.value("pack_id", "")] = mark.value("last_completed_level", -1) + 1;
    return marks;
}

int CompletedLevels(const fs::path& data) {
    int total = 0;
    for (const auto& [pack, levels] : Marks(data)) total += levels;
    return total;
}

// A plain preference stored as an int ("i:<n>"), 0 when absent.
int StoredInt(const fs::path& data, const std::string& key) {
    sqlite3* db = nullptr;
    int value = 0;
    if (sqlite3_open_v2((data / "prefs.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT v FROM prefs WHERE k = ?1", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) {
                std::string v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                if (v.rfind("i:", 0) == 0) value = std::stoi(v.substr(2));
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

int StoredCoins(const fs::path& data) { return StoredInt(data, "Coin"); }

// The level gifts paid per pack (the ledger written with the coins) against the gifts its mark
// earned: one every 20 levels of a pack.
struct GiftCheck {
    std::string pack;
    int paid = 0, earned = 0;
};
std::vector<GiftCheck> Gifts(const fs::path& data) {
    std::vector<GiftCheck> gifts;
    for (const auto& [pack, levels] : Marks(data))
        gifts.push_back({pack, StoredInt(data, "level_gift_paid_" + pack), levels / 20 * 20});
    return gifts;
}

int SetAsideFiles(const fs::path& data) {
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(data))
        n += e.path().extension() == ".bad";
    return n;
}

class KillTest : public ::testing::Test {
protected:
    void SetUp() override {
    }
    TempFolder tmp;
    const fs::path root = tmp.path;
};

TEST_F(KillTest, KillsAtRandomMomentsLoseNothingAndPayNothingTwice) {
    // The coins an unbroken journey holds after each number of completed levels. A journey that is
    // killed may claim its quest and daily rewards later than this one, never earlier, so these
    // are upper bounds.
    const fs::path reference = root / "reference";
    std::map<int, int> coinsAfter;
    coinsAfter[0] = 0;
    for (int played = 0; played < 70; ++played) {
        ASSERT_EQ(RunToEnd(GameArgs(reference, {"--autoplay", "1"}), root / "ref.out"), 0);
        coinsAfter[CompletedLevels(reference)] = StoredCoins(reference);
    }
    auto expected = [&](int levels) -> std::optional<int> {
        auto it = coinsAfter.find(levels);
        if (it == coinsAfter.end()) return std::nullopt;
        return it->second;
    };

    // Kill points spread from the start-up to a few levels in, whatever this build's speed.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(RunToEnd(GameArgs(root / "timing", {"--autoplay", "3"}), root / "timing.out"), 0);
    const int threeLevelsMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count());
    std::mt19937 rng(20261224);
    std::uniform_int_distribution<int> delayMs(2, std::max(20, threeLevelsMs * 2));
    const fs::path data = root / "killed";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    int kills = 0, starts = 0, completed = 0, filesChecked = 0;
    // The sanitizer build runs the program several times slower: fewer kills there, the full
    // count in the ordinary build.
#if defined(__SANITIZE_ADDRESS__)
    const int wantedKills = 40;
#else
    const int wantedKills = 200;
#endif
    while (kills < wantedKills && std::chrono::steady_clock::now() < deadline) {
        pid_t pid = Spawn(GameArgs(data, {"--autoplay", "40"}), root / "run.out");
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
        if (::kill(pid, SIGKILL) == 0) ++kills;
        int status = 0;
        waitpid(pid, &status, 0);

        // What the kill left on disk: readable, nothing completed lost, nothing paid twice, and at
        // most the newest level gift still waiting for the next start.
        const int now = CompletedLevels(data);
        ASSERT_GE(now, completed) << "a completed level was lost at kill " << kills;
        if (auto want = expected(now)) {
            ASSERT_LE(StoredCoins(data), *want) << "coins were paid twice by kill " << kills << " at " << now << " levels";
        }
        for (const auto& g : Gifts(data)) {
            ASSERT_LE(g.paid, g.earned) << "pack " << g.pack << " gift paid ahead of its mark, kill " << kills;
            ASSERT_GE(g.paid, g.earned - 20) << "pack " << g.pack << " lost a gift, kill " << kills;
        }
        // The next start reads every file and sets nothing aside.
        ASSERT_EQ(RunToEnd(GameArgs(data, {"--frames", "3"}), root / "start.out"), 0);
        ++starts;
        ASSERT_EQ(SetAsideFiles(data), 0) << "a file was damaged by kill " << kills;
        for (const auto& g : Gifts(data))
            ASSERT_EQ(g.paid, g.earned) << "pack " << g.pack << " gift not settled at the start after kill " << kills;
        filesChecked += 2;
        completed = CompletedLevels(data);
        if (completed >= 60) {
            // Start a new player before the journey leaves what the reference covers.
            fs::remove_all(data);
            completed = 0;
        }
    }
    EXPECT_GE(kills, wantedKills);

    // One last unbroken level: every gift the marks earned has been paid exactly once.
    ASSERT_EQ(RunToEnd(GameArgs(data, {"--autoplay", "1"}), root / "end.out"), 0);
    const int final = CompletedLevels(data);
    for (const auto& g : Gifts(data)) EXPECT_EQ(g.paid, g.earned) << "pack " << g.pack;
    if (auto want = expected(final)) {
        EXPECT_LE(StoredCoins(data), *want);
    }
    std::printf("kills %d, restarts %d, files checked %d, levels kept %d\n", kills, starts, filesChecked, final);
}

}  // namespace
