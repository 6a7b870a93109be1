/*
 * Checks that the two preference stores, plain and obscured, keep their values in a SQLite file,
 * and what they do when that file is damaged, foreign, unwritable or replaced by something else.
 * The usual path is to write through one store object, let its scope end so the file is closed,
 * then open a second object on the same path; without the close and reopen a value could come from
 * memory and prove nothing. Damage is made behind the stores' back, with raw bytes or direct
 * SQLite calls, while no store is open. Captured stderr shows how often a problem is reported.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "TempFolder.h"
#include "engine/ObscuredPrefs.h"
#include "engine/Prefs.h"

using namespace engine;

namespace {

// The members are initialised in the order they are declared, each path built from the one before,
// so the order must stay.
struct TempFile {
    TempFolder folder;
    // Not made yet: the preferences make their own folder.
    const std::filesystem::path dir = folder.path / "prefs";
    const std::filesystem::path file = dir / "prefs.sqlite";
    [[nodiscard]] std::string Bytes() const {
        std::string all;
        // Recent writes may still sit in SQLite's write-ahead log, so a search of the main file
        // alone could miss them. A file that is absent adds nothing.
        for (const char* suffix : {"", "-wal"}) {
            std::ifstream in(file.string() + suffix, std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        return all;
    }
};

// The extra arguments go on to the store's constructor after the path, so one sample serves both
// kinds of store: none for the plain one, the secret for the obscured one.
template <class P, class... A>
void WriteSample(const std::filesystem::path& file, A... extra) {
    P p(file, extra...);
    p.SetInt("coins", 1250);
    p.SetFloat("volume", 0.75f);
    p.SetString("LastLoginDateTime", "2026-12-23 01:02:03");
    // Written and then deleted, so that ExpectSample can tell a deletion that reached the file
    // from a key that was merely not set.
    p.SetString("gone", "x");
    p.DeleteKey("gone");
}

template <class P, class... A>
void ExpectSample(const std::filesystem::path& file, A... extra) {
    P p(file, extra...);
    EXPECT_TRUE(p.Persistent());
    EXPECT_EQ(p.GetInt("coins"), 1250);
    EXPECT_FLOAT_EQ(p.GetFloat("volume"), 0.75f);
    EXPECT_EQ(p.GetString("LastLoginDateTime"), "2026-12-23 01:02:03");
    EXPECT_FALSE(p.HasKey("gone"));
    EXPECT_EQ(p.GetInt("missing", -7), -7);
    EXPECT_EQ(p.GetInt("volume", 3), 3);  // wrong type reads as the default
}

}  // namespace

TEST(PrefsTest, ValuesSurviveReopeningTheFile) {
    TempFile t;
    WriteSample<Prefs>(t.file);
    ExpectSample<Prefs>(t.file);
    {
        // This scope closes the emptied store, so the one opened after it has to learn of the
        // deletion from the file.
        Prefs p(t.file);
        p.DeleteAll();
    }
    Prefs p(t.file);
    EXPECT_FALSE(p.HasKey("coins"));
}

TEST(PrefsTest, ObscuredValuesSurviveAndAreUnreadableInTheFile) {
    TempFile t;
    WriteSample<ObscuredPrefs>(t.file, std::string("secret-one"));
    ExpectSample<ObscuredPrefs>(t.file, std::string("secret-one"));
    // Names and values are both searched for. A plain store keeps a number as readable text, such
    // as i:1250, so the search for 1250 would find a value stored unobscured.
    std::string bytes = t.Bytes();
    EXPECT_EQ(bytes.find("coins"), std::string::npos);
    EXPECT_EQ(bytes.find("1250"), std::string::npos);
    EXPECT_EQ(bytes.find("LastLoginDateTime"), std::string::npos);
    EXPECT_EQ(bytes.find("2026-12-23"), std::string::npos);

    // Another secret reads nothing; plain prefs in the same file are a separate table.
    ObscuredPrefs other(t.file, std::string("secret-two"));
    EXPECT_FALSE(other.HasKey("coins"));
    Prefs plain(t.file);
    EXPECT_FALSE(plain.HasKey("coins"));
}

namespace {

// A file that is missing or cannot be opened reads as an empty string, not as an error; callers
// that need content must check for it.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Overwrite(const std::filesystem::path& file, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before a store opens it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A store with enough rows to span many pages, closed (so its journal is folded in).
void WriteMany(const std::filesystem::path& file) {
    // The values alone come to 400 x 200 = 80000 characters. That also puts the file over the 64
    // KiB (65536 byte) bound used in a later test, so fewer or shorter rows would break that case.
    Prefs p(file);
    for (int i = 0; i < 400; ++i) p.SetString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
}

// One way to spoil the store's place. The function is given the store's path, with its folder made
// and nothing yet at the path itself; the name marks the case in a failure message.
struct DamageCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
};

}  // namespace

TEST(PrefsTest, ADamagedStoreIsSetAsideAndAFreshOneWorks) {
    const DamageCase cases[] = {
        {"random bytes",
         [](const std::filesystem::path& f) {
             // The fixed seed gives the same bytes on each run, so a failure can be repeated.
             std::mt19937 rnd(5);
             std::string bytes(8192, '\0');
             for (auto& c : bytes) c = static_cast<char>(rnd());
             Overwrite(f, bytes);
         }},
        {"truncated",
         [](const std::filesystem::path& f) {
             WriteMany(f);
             std::string bytes = ReadAll(f);
             Overwrite(f, bytes.substr(0, bytes.size() / 2));
         }},
        {"pages overwritten",
         [](const std::filesystem::path& f) {
             WriteMany(f);
             std::string bytes = ReadAll(f);
             // Overwrites bytes 12288 to 20479 and leaves the start of the file, SQLite's header
             // included, intact. The damage can therefore be noticed only by looking further than
             // the header.
             for (std::size_t i = 4096 * 3; i < 4096 * 5 && i < bytes.size(); ++i) bytes[i] = '\x5a';
             Overwrite(f, bytes);
         }},
        {"another program's database",
         [](const std::filesystem::path& f) {
             // The temporary store is closed at the end of this statement. The file is then a
             // sound database that has the store's own table, and the extra table added below is
             // what must mark it as foreign.
             Prefs(f).SetInt("coins", 1);
             sqlite3* db = nullptr;
             sqlite3_open(f.string().c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE songs (title TEXT, length INT)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"the store's table with other columns",
         [](const std::filesystem::path& f) {
             sqlite3* db = nullptr;
             sqlite3_open(f.string().c_str(), &db);
             // The table has the right name but its first column is k, so finding a table called
             // prefs is not enough to accept the file.
             sqlite3_exec(db, "CREATE TABLE prefs (k TEXT, value BLOB)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile t;
        // The damage functions write straight to the path and do not make its folder.
        std::filesystem::create_directories(t.dir);
        c.damage(t.file);
        // Read before any store opens the file, to compare with the set-aside copy later.
        const std::string damaged = ReadAll(t.file);
        {
            testing::internal::CaptureStderr();
            Prefs plain(t.file);
            ObscuredPrefs obscured(t.file, "s");
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_TRUE(plain.WasSetAside());
            EXPECT_FALSE(obscured.WasSetAside());  // the second store finds the fresh file
            // Both stores were opened under this capture, so a single line break means one message
            // for the pair.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find("prefs.sqlite.bad"), std::string::npos) << err;
            EXPECT_TRUE(plain.Persistent());
            EXPECT_TRUE(obscured.Persistent());
            plain.SetString("LastLoginDateTime", "2026-12-24 08:00:00");
            obscured.SetInt("ItemCollectionKey_Hint", 3);
        }
        // The damaged bytes are kept as they were; the fresh store keeps what was written to it.
        EXPECT_TRUE(ReadAll(t.dir / "prefs.sqlite.bad") == damaged);
        // A second opening must be silent: the fresh file is accepted as it stands and nothing is
        // moved again.
        testing::internal::CaptureStderr();
        Prefs plain(t.file);
        ObscuredPrefs obscured(t.file, "s");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(plain.WasSetAside());
        EXPECT_EQ(plain.GetString("LastLoginDateTime"), "2026-12-24 08:00:00");
        EXPECT_EQ(obscured.GetInt("ItemCollectionKey_Hint"), 3);
    }
}

TEST(PrefsTest, ASetAsideStoreTakesItsJournalAlong) {
    TempFile t;
    std::filesystem::create_directories(t.dir);
    // A foreign database left with a journal that still holds its last rows (killed program).
    sqlite3* db = nullptr;
    sqlite3_open(t.file.string().c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; CREATE TABLE songs (title TEXT); INSERT INTO songs VALUES ('a');",
                 nullptr, nullptr, nullptr);
    const std::string wal = ReadAll(t.file.string() + "-wal");
    // ReadAll gives an empty string for a missing file, so this makes sure there is a journal to
    // carry along before the rest is tried.
    ASSERT_FALSE(wal.empty());
    // The copies are taken while the database is open, because closing its last connection folds
    // the journal in and deletes it. Renamed back after the close, they leave the pair as a killed
    // program would.
    std::filesystem::copy_file(t.file, t.dir / "copy", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(t.file.string() + "-wal", t.dir / "copy-wal");
    sqlite3_close(db);
    std::filesystem::rename(t.dir / "copy", t.file);
    std::filesystem::rename(t.dir / "copy-wal", t.file.string() + "-wal");

    testing::internal::CaptureStderr();
    {
        Prefs p(t.file);
        EXPECT_TRUE(p.WasSetAside());
    }
    (void)testing::internal::GetCapturedStderr();
    // The set-aside copy opens with its journal: the row is still there.
    sqlite3_open((t.dir / "prefs.sqlite.bad").string().c_str(), &db);
    sqlite3_stmt* st = nullptr;
    // The table and its row were both written after the switch to WAL, so they exist in the
    // journal alone. SQLite looks for it under the database's name plus -wal; had it not been
    // renamed to match, this statement would fail for want of the table.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM songs", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST(PrefsTest, AStoreThatCannotBeWrittenIsReadAndChangesStayInMemory) {
    TempFile t;
    WriteSample<Prefs>(t.file);
    // The journal index cannot be made (as in a read-only folder).
    std::filesystem::create_directories(t.file.string() + "-shm");
    {
        testing::internal::CaptureStderr();
        Prefs p(t.file);
        ObscuredPrefs o(t.file, "s");
        p.SetInt("coins", 5);
        p.SetInt("more", 6);
        p.RunInTransaction([&] { p.SetInt("coins", 7); });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(p.WasSetAside());
        // Two stores were opened and three changes made, yet the problem is reported once.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("cannot write"), std::string::npos);
        EXPECT_EQ(p.GetInt("coins"), 7);
        EXPECT_EQ(p.GetString("LastLoginDateTime"), "2026-12-23 01:02:03");
    }
    // The folder in the journal index's place has to go first, since ExpectSample requires a store
    // that can write. It then finds 1250 coins, not the 7 held in memory.
    std::filesystem::remove(t.file.string() + "-shm");
    ExpectSample<Prefs>(t.file);  // untouched
}

TEST(PrefsTest, NumbersBeyondTheirTypeReadAsAbsent) {
    TempFile t;
    { Prefs(t.file).SetInt("seed", 1); }
    // The store opened above has made the table and is closed again, so rows can be put in by hand
    // in their stored form: a type letter, a colon and the value as text.
    sqlite3* db = nullptr;
    sqlite3_open(t.file.string().c_str(), &db);
    sqlite3_exec(db,
                 "INSERT OR REPLACE INTO prefs VALUES ('big', 'i:2147483648'), ('neg', 'i:-99999999999'),"
                 "('junk', 'i:12x'), ('inf', 'f:inf'), ('nan', 'f:nan'), ('ok', 'i:-2147483648')",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    Prefs p(t.file);
    // 2147483648 is one more than a 32-bit int holds, and 12x has a character left over after the
    // number; neither is cut down to a partial value.
    for (const char* key : {"big", "neg", "junk"}) EXPECT_EQ(p.GetInt(key, 42), 42) << key;
    for (const char* key : {"inf", "nan"}) EXPECT_EQ(p.GetFloat(key, 0.5f), 0.5f) << key;
    // The lowest int is written as a difference because 2147483648 does not fit an int, so its
    // negation would have a wider type.
    EXPECT_EQ(p.GetInt("ok"), -2147483647 - 1);
}

TEST(PrefsTest, AGroupOfWritesReachesTheFileTogetherOrNotAtAll) {
    TempFile t;
    {
        Prefs p(t.file);
        p.SetInt("coins", 10);
        p.RunInTransaction([&] {
            p.SetInt("coins", 60);
            p.RunInTransaction([&] { p.SetString("gift_paid", "20"); });  // joins the outer group
        });
        // The exception has to pass out to the caller and undo the group: coins goes from 10 to 60
        // in the first group, to 110 here, and back to 60.
        EXPECT_THROW(p.RunInTransaction([&] {
            p.SetInt("coins", 110);
            throw std::runtime_error("killed half way");
        }),
                     std::runtime_error);
        EXPECT_EQ(p.GetInt("coins"), 60);  // memory follows the file
    }
    Prefs p(t.file);
    EXPECT_EQ(p.GetInt("coins"), 60);
    EXPECT_EQ(p.GetString("gift_paid"), "20");
}

// What stands in the store's place is never opened through: a link is moved aside (its target
// untouched), as are a folder and a file over the size bound; each is said in one line.
TEST(PrefsTest, ALinkAFolderOrAnOversizedFileInTheStoresPlaceIsSetAside) {
    namespace fs = std::filesystem;
    const DamageCase cases[] = {
        {"link", [](const fs::path& f) { fs::create_symlink(f.parent_path() / "target.sqlite", f); }},
        {"folder", [](const fs::path& f) { fs::create_directories(f / "inner"); }},
        {"over the bound", [](const fs::path& f) { WriteMany(f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile t;
        fs::create_directories(t.dir);
        // The link's target is a valid store with 1250 coins. Opening through the link would make
        // that key visible, which the HasKey check below would catch.
        WriteSample<Prefs>(t.dir / "target.sqlite");
        const std::string target = ReadAll(t.dir / "target.sqlite");
        c.damage(t.file);
        testing::internal::CaptureStderr();
        {
            // The third argument is the size bound, 65536 bytes, which the file from WriteMany
            // exceeds.
            Prefs plain(t.file, "prefs", 64 * 1024);
            EXPECT_TRUE(plain.WasSetAside());
            EXPECT_TRUE(plain.StartedEmpty());
            EXPECT_FALSE(plain.HasKey("coins"));
            plain.SetInt("coins", 5);
            EXPECT_TRUE(plain.Persistent());
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // symlink_status looks at the entry itself and does not follow a link, so a moved link
        // counts as present and a link still in the store's place would not pass as a regular
        // file.
        EXPECT_TRUE(fs::exists(fs::symlink_status(t.dir / "prefs.sqlite.bad")));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t.file)));
        EXPECT_EQ(ReadAll(t.dir / "target.sqlite"), target);
        EXPECT_EQ(Prefs(t.file).GetInt("coins"), 5);
    }
}

// The rows copied out of a store and put back into an empty one read as before, obscured ones
// included; rows over the size asked for are left out of the copy.
TEST(PrefsTest, StoredRowsPutBackIntoAnEmptyStoreReadAsBefore) {
    TempFile t;
    Prefs::Rows plainRows, obscuredRows;
    {
        WriteSample<Prefs>(t.file);
        WriteSample<ObscuredPrefs>(t.file, std::string("s"));
        Prefs plain(t.file);
        plain.SetString("big", std::string(5000, 'b'));
        EXPECT_FALSE(plain.StartedEmpty());
        // The 5000 character value is over the 4096 asked for and is left out, while the sample's
        // short rows are kept.
        plainRows = plain.StoredRows(4096);
        obscuredRows = ObscuredPrefs(t.file, "s").StoredRows(4096);
    }
    EXPECT_EQ(plainRows.count("big"), 0u);
    TempFile fresh;
    {
        Prefs plain(fresh.file);
        // Opened with the same secret as the store its rows were copied from.
        ObscuredPrefs obscured(fresh.file, "s");
        EXPECT_TRUE(plain.StartedEmpty());
        EXPECT_FALSE(plain.FoundWithoutRows());  // nothing was there: a new store
        plain.RestoreStoredRows(plainRows);
        obscured.RestoreStoredRows(obscuredRows);
    }
    ExpectSample<Prefs>(fresh.file);
    ExpectSample<ObscuredPrefs>(fresh.file, std::string("s"));
    // An existing file without the store's rows (emptied) is told apart from a new one.
    std::filesystem::remove(fresh.file.string() + "-wal");
    // Any journal files must go before the database is emptied, or old rows could come back from
    // them. Removing a file that is not there is no error.
    std::filesystem::remove(fresh.file.string() + "-shm");
    Overwrite(fresh.file, "");
    EXPECT_TRUE(Prefs(fresh.file).FoundWithoutRows());
}
