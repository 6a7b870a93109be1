// Inputs far past any sound size: a 100 x 100 level text, a 300 MiB answer, a gzip bomb and 1 MB
// preference values. Each must cost a bounded amount of memory (the peak resident size of a
// process of its own, against the same run on sound input) and finish in bounded time.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FaultServer.h"
#include "ProgramRun.h"
#include "TempFolder.h"
#include "platform/Gzip.h"
#include "server/PackData.h"

namespace {

namespace fs = std::filesystem;
using faultserver::FaultServer;
using faultserver::Http;
using faultserver::Reply;

// What a hostile input may add to the peak resident size of a run on sound input: the answer and
// inflate limits are 4 MiB each, so this leaves room for a few copies and the allocator's slack.
constexpr long GROWTH_BOUND_KIB = 48 * 1024;
constexpr const char* NOTHING_NEW = R"({"crypt_fail":0,"network_result":1,"order":0})";
constexpr const char* VERSION_PATH = "/tessara/spec/get_spec_data_version";

long PeakKiB() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// A gzip member of `size` zero bytes, deflated in pieces so that making it costs little memory.
std::string GzipOfZeros(std::size_t size) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buf[1 << 16];
    std::size_t left = size;
    do {
        const std::size_t n = std::min(left, zeros.size());
        left -= n;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = static_cast<uInt>(n);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            out.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    } while (left > 0);
    deflateEnd(&z);
    return out;
}

class ResourceLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
    }

    programrun::Usage Game(const std::vector<std::string>& more, const std::string& folder) {
        std::vector<std::string> args = {TESSARA_BIN, "--headless", "--fast", "--data-dir", (root / folder).string()};
        args.insert(args.end(), more.begin(), more.end());
        return programrun::RunMeasured(args, {}, root / "out.txt", root / "err.txt");
    }
    // The game against a server, started and playing as in the fault server test.
    programrun::Usage AgainstServer(FaultServer& server, const std::string& folder) {
        return programrun::RunOwnTest("FaultServerChild.DISABLED_PlayAgainstTheServer",
                                      {"TESSARA_CHILD_SERVER=" + server.Base(),
                                       "TESSARA_CHILD_DATA=" + (root / folder).string()},
                                      root / "out.txt", root / "err.txt");
    }
    std::string Err() { return programrun::ReadFile(root / "err.txt"); }

    TempFolder tmp;
    const fs::path root = tmp.path;
};

// The level is shown (the command line takes any size); the game tables refuse it by its size.
TEST_F(ResourceLimitsTest, AHundredByHundredLevelTextStaysSmallAndQuick) {
    std::string big = "100,100";
    for (int i = 0; i < 100 * 100; ++i) big += i < 40 ? ",2" : ",-1";
    const auto sound = Game({"--offline", "--level", "2,3,2,2,3,0,3,3", "--frames", "120"}, "small");
    const auto huge = Game({"--offline", "--level", big, "--frames", "120"}, "big");
    ASSERT_GE(sound.exitCode, 0);
    EXPECT_GE(huge.exitCode, 0) << "the program did not end normally\n" << Err();
    EXPECT_LT(huge.peakKiB, sound.peakKiB + GROWTH_BOUND_KIB) << "peak KiB, against " << sound.peakKiB;
    EXPECT_LT(huge.seconds, 10.0);

    const auto refused = PackData::CheckLevel(big, "", 0, false, LevelLimits{});
    ASSERT_TRUE(refused.has_value());
}

// An answer of 300 MiB, once without a length and once with it declared, to the first request the
// game waits for: the transport stops at its limit and the game plays on.
TEST_F(ResourceLimitsTest, AThreeHundredMebibyteAnswerStaysSmallAndQuick) {
    const std::size_t size = std::size_t(300) << 20;
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
    FaultServer plain([](const std::string&) { return Reply{Reply::Mode::Whole, Http(200, NOTHING_NEW)}; });
    const auto sound = AgainstServer(plain, "sound");
    ASSERT_EQ(sound.exitCode, 0) << Err();
    for (const std::string& declared : {std::string(), "Content-Length: " + std::to_string(size) + "\r\n"}) {
        const std::string label = declared.empty() ? "without a length" : "with its length";
        FaultServer server([&](const std::string& path) {
            if (path == VERSION_PATH) return Reply{Reply::Mode::Endless, head + declared + "\r\n", 0, size, ' '};
            return Reply{Reply::Mode::Whole, Http(200, NOTHING_NEW)};
        });
        const auto huge = AgainstServer(server, declared.empty() ? "unsized" : "sized");
        EXPECT_EQ(huge.exitCode, 0) << label << "\n" << Err();
        EXPECT_LT(huge.peakKiB, sound.peakKiB + GROWTH_BOUND_KIB) << label << ": peak KiB, against " << sound.peakKiB;
        EXPECT_LT(huge.seconds, sound.seconds + 15.0) << label;
        const auto paths = server.Paths();
        EXPECT_GT(std::count(paths.begin(), paths.end(), "/tessara/game/game_start"), 0) << label;
    }
}

// In a process of its own, so that its peak is its own: 256 MiB of zeros in one member, and 600 MiB
// in 200 members of 3 MiB each (every one under the limit, together far past it).
TEST(ResourceLimitsChild, DISABLED_GzipBombs) {
    const std::string one = GzipOfZeros(std::size_t(256) << 20);
    const std::string member = GzipOfZeros(std::size_t(3) << 20);
    std::string many;
    for (int i = 0; i < 200; ++i) many += member;
    const long before = PeakKiB();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::Gzip::Decompress(one).has_value());
    EXPECT_FALSE(platform::Gzip::Decompress(many).has_value());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(PeakKiB() - before, GROWTH_BOUND_KIB) << "peak KiB grew from " << before;
    EXPECT_LT(seconds, 10.0);
    std::printf("gzip bombs: the peak grew %ld KiB in %.2f s\n", PeakKiB() - before, seconds);
    std::fflush(stdout);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST_F(ResourceLimitsTest, GzipBombsAreRefusedSmallAndQuick) {
    const auto run = programrun::RunOwnTest("ResourceLimitsChild.DISABLED_GzipBombs", {}, root / "out.txt");
    EXPECT_EQ(run.exitCode, 0) << programrun::ReadFile(root / "out.txt");
    EXPECT_LT(run.seconds, 30.0);
}

// Every stored preference, the stored tables' copy among them, replaced by 1 MB of junk of its
// own kind: the game starts, plays and stays small.
TEST_F(ResourceLimitsTest, OneMegabytePreferenceValuesStaySmallAndQuick) {
    ASSERT_EQ(Game({"--offline", "--autoplay", "1"}, "base").exitCode, 0) << Err();
    fs::copy(root / "base", root / "sound", fs::copy_options::recursive);
    fs::copy(root / "base", root / "junk", fs::copy_options::recursive);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((root / "junk" / "prefs.sqlite").c_str(), &db), SQLITE_OK);
        std::vector<std::string> keys;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT k FROM prefs", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        keys.emplace_back("Coin");
        const std::size_t mb = 1 << 20;
        const std::vector<std::string> junk = {"s:" + std::string(mb, 'Q'), "i:" + std::string(mb, '7'),
                                               "f:" + std::string(mb, '9'), std::string(mb, '{')};
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (k, v) VALUES (?1, ?2)", -1, &st, nullptr);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            sqlite3_bind_text(st, 1, keys[i].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, junk[i % junk.size()].c_str(), -1, SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    const auto sound = Game({"--offline", "--autoplay", "1"}, "sound");
    ASSERT_EQ(sound.exitCode, 0) << Err();
    const auto junk = Game({"--offline", "--autoplay", "1"}, "junk");
    EXPECT_EQ(junk.exitCode, 0) << Err();
#ifndef __SANITIZE_ADDRESS__
    // The address sanitizer keeps freed blocks aside for a while, so its peaks say little about
    // what a value costs; elsewhere the figure holds.
    EXPECT_LT(junk.peakKiB, sound.peakKiB + GROWTH_BOUND_KIB) << "peak KiB, against " << sound.peakKiB;
#endif
    EXPECT_LT(junk.seconds, sound.seconds + 10.0);
}

}  // namespace
