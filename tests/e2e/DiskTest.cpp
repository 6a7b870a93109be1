// The data folder on a full disk and on a read-only one: the game plays on, says once per store
// what it cannot write, and keeps whole everything it had stored; once there is room again the next
// start reads every file.
//
// The full disk is a small tmpfs filled up (as root, where mounting works); elsewhere a file size
// limit of 0 on the program (RLIMIT_FSIZE) stands in for it. The read-only folder is that tmpfs
// remounted read-only, or, for a user that is not root, a folder without write permission.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ProgramRun.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;
using programrun::ReadFile;
using Json = nlohmann::json;

int CompletedLevels(const fs::path& data) {
    auto doc = Json::parse(ReadFile(data / "SaveFiles" / "game.json"), nullptr, false);
    if (doc.is_discarded()) return -1;
    int total = 0;
    for (const auto& mark : doc.value("last_completed", Json::array()))
        total += mark.value("last_completed_level", -1) + 1;
    return total;
}

// The stored preferences, or none when the file does not open or fails its check.
std::optional<std::map<std::string, std::string>> StoredPrefs(const fs::path& data) {
    sqlite3* db = nullptr;
    std::optional<std::map<std::string, std::string>> prefs;
    if (sqlite3_open_v2((data / "prefs.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        bool sound = false;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            sound = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
        sqlite3_finalize(st);
        if (sound && sqlite3_prepare_v2(db, "SELECT k, v FROM prefs", -1, &st, nullptr) == SQLITE_OK) {
            prefs.emplace();
            while (sqlite3_step(st) == SQLITE_ROW)
                (*prefs)[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
                    reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return prefs;
}

int SetAsideFiles(const fs::path& data) {
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(data)) n += e.path().extension() == ".bad";
    return n;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Fills the file system of `folder` and then frees about `room` bytes of it.
void FillLeaving(const fs::path& folder, std::size_t room) {
    const fs::path filler = folder / "filler";
    int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(64 * 1024, 'x');
    std::size_t written = 0;
    for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;) written += static_cast<std::size_t>(n);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(written > room ? written - room : 0)), 0);
    ::close(fd);
}

class DiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A data folder that holds some progress.
        ASSERT_EQ(Play(root / "base", 2).exitCode, 0) << ReadFile(root / "err.txt");
        baseLevels = CompletedLevels(root / "base");
        ASSERT_GT(baseLevels, 0);
        basePrefs = StoredPrefs(root / "base");
        ASSERT_TRUE(basePrefs.has_value());
    }
    void TearDown() override {
        for (const auto& m : mounts) ::umount2(m.c_str(), MNT_DETACH);
    }

    programrun::Usage Play(const fs::path& data, int levels) {
        return programrun::RunMeasured({TESSARA_BIN, "--headless", "--fast", "--offline", "--autoplay",
                                        std::to_string(levels), "--data-dir", data.string()},
                                       {}, root / "out.txt", root / "err.txt");
    }

    // A tmpfs at `at` of `bytes`, or false when mounting is not possible here.
    bool MountTmpfs(const fs::path& at, std::size_t bytes) {
        fs::create_directories(at);
        if (::geteuid() != 0) return false;
        const std::string size = "size=" + std::to_string(bytes);
        if (::mount("tessara-test", at.c_str(), "tmpfs", 0, size.c_str()) != 0) return false;
        mounts.push_back(at);
        return true;
    }

    // One run on a folder that cannot take writes; checks what it said, then that what the folder
    // had is whole and that a start with room again reads every file and plays on.
    void PlayWithoutRoom(const fs::path& data, const std::string& label, bool everyWriteFails,
                         const std::function<programrun::Usage()>& run, const std::function<void()>& makeRoom) {
        const auto usage = run();
        const std::string err = ReadFile(root / "err.txt");
        EXPECT_EQ(usage.exitCode, 0) << label << ": the game did not play on\n" << err;
        EXPECT_LT(usage.seconds, 30.0) << label;
        int cannot = 0;
        std::map<std::string, int> said;
        for (const auto& line : Lines(err)) {
            EXPECT_EQ(++said[line], 1) << label << ": said more than once: " << line;
            cannot += line.find("cannot write") != std::string::npos;
        }
        if (everyWriteFails) {
            EXPECT_GE(cannot, 1) << label << ": never said what it cannot write\n" << err;
        }

        // Nothing it had is lost or damaged.
        EXPECT_GE(CompletedLevels(data), baseLevels) << label;
        const auto prefs = StoredPrefs(data);
        ASSERT_TRUE(prefs.has_value()) << label << ": the preferences no longer open";
        for (const auto& [key, value] : *basePrefs) {
            EXPECT_EQ(prefs->count(key), 1u) << label << ": lost " << key;
            if (key == "spec" || key == "version") {
                EXPECT_TRUE(prefs->count(key) && prefs->at(key) == value) << label << ": changed " << key;
            }
        }

        makeRoom();
        const auto next = Play(data, 1);
        EXPECT_EQ(next.exitCode, 0) << label << ": the start after\n" << ReadFile(root / "err.txt");
        EXPECT_GT(CompletedLevels(data), baseLevels) << label << ": the start after";
        EXPECT_EQ(SetAsideFiles(data), 0) << label << ": a file was damaged";
    }

    TempFolder tmp;
    const fs::path root = tmp.path;
    std::vector<fs::path> mounts;
    int baseLevels = 0;
    std::optional<std::map<std::string, std::string>> basePrefs;
};

// With no room, and with a little room (so that a write may fail half-way).
TEST_F(DiskTest, AFullDiskCostsNothingStored) {
    const std::size_t folderBytes = [&] {
        std::size_t n = 0;
        for (const auto& e : fs::recursive_directory_iterator(root / "base"))
            if (e.is_regular_file()) n += e.file_size();
        return n;
    }();
    int n = 0;
    bool mounted = false;
    for (std::size_t room : {std::size_t(0), std::size_t(8) << 10, std::size_t(64) << 10, std::size_t(256) << 10}) {
        const fs::path at = root / ("full" + std::to_string(n++));
        if (!MountTmpfs(at, folderBytes + (std::size_t(4) << 20))) break;
        mounted = true;
        const fs::path data = at / "data";
        fs::copy(root / "base", data, fs::copy_options::recursive);
        FillLeaving(at, room);
        PlayWithoutRoom(data, "room " + std::to_string(room), room == 0, [&] { return Play(data, 3); },
                        [&] { fs::remove(at / "filler"); });
    }
    if (mounted) return;

    // No tmpfs here: no file of the program may grow past 0 bytes. Its output goes through a pipe,
    // which the limit does not touch, and lands in the file after it ended.
    const fs::path data = root / "limited";
    fs::copy(root / "base", data, fs::copy_options::recursive);
    PlayWithoutRoom(data, "file size limit", true, [&] {
        const fs::path fifo = root / "err.fifo";
        fs::remove(fifo);
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::string said;
        std::thread reader([&] {
            std::ifstream in(fifo, std::ios::binary);
            said.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        });
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit none = old;
        none.rlim_cur = 0;
        // A write past the limit then fails with EFBIG instead of ending the program.
        auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &none);
        auto usage = programrun::RunMeasured({TESSARA_BIN, "--headless", "--fast", "--offline", "--autoplay", "3",
                                              "--data-dir", data.string()},
                                             {}, "/dev/null", fifo);
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldSignal);
        reader.join();
        std::ofstream(root / "err.txt", std::ios::binary) << said;
        return usage;
    }, [] {});
}

TEST_F(DiskTest, AReadOnlyDataFolderCostsNothingStored) {
    const fs::path at = root / "ro";
    const fs::path data = at / "data";
    if (MountTmpfs(at, std::size_t(64) << 20)) {
        fs::copy(root / "base", data, fs::copy_options::recursive);
        ASSERT_EQ(::mount("tessara-test", at.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
        // A data folder that cannot even be made: the game starts fresh and plays.
        const auto fresh = Play(at / "fresh", 1);
        EXPECT_EQ(fresh.exitCode, 0) << ReadFile(root / "err.txt");
        EXPECT_NE(ReadFile(root / "err.txt").find("cannot write"), std::string::npos);
        PlayWithoutRoom(data, "read-only tmpfs", true, [&] { return Play(data, 3); }, [&] {
            ASSERT_EQ(::mount("tessara-test", at.c_str(), "tmpfs", MS_REMOUNT, nullptr), 0);
        });
        return;
    }
    if (::geteuid() == 0) GTEST_SKIP() << "running as root without mount: a folder's permissions cannot stop root's writes";
    fs::copy(root / "base", data, fs::copy_options::recursive);
    auto setWritable = [&](bool writable) {
        const auto perms = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        for (const auto& e : fs::recursive_directory_iterator(data))
            fs::permissions(e.path(), perms, writable ? fs::perm_options::add : fs::perm_options::remove);
        fs::permissions(data, perms, writable ? fs::perm_options::add : fs::perm_options::remove);
    };
    setWritable(false);
    PlayWithoutRoom(data, "read-only folder", true, [&] { return Play(data, 3); }, [&] { setWritable(true); });
}

}  // namespace
