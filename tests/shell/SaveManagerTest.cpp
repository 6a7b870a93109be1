/*
 * Runs the save service against real files in a temporary data folder and checks what survives a
 * restart. The usual path is to change a small notes service or the preferences, save, end the
 * application, perhaps damage what is on disk, start again and compare the state, the files,
 * stderr and the restore notices. A restart destroys every node and component, so each new run has
 * to make the services node and its SaveManager before it adds the service that is to load. The
 * last tests cover a currency balance, which takes the same path, and the JSON writer on its own.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "ShellFixture.h"
#include "engine/DataFolderNotices.h"
#include "engine/Prefs.h"
#include "tables/Settings.h"
#include "shell/CurrencyManager.h"
#include "shell/SaveManager.h"
#include "shell/SaveableManager.h"
#include "shell/Utilities.h"

namespace {

// A persisting service with a text, a number and a list.
class NotesManager : public SaveableManager<NotesManager> {
public:
    std::string note = "default";
    int count = 0;
    // Keeps the flag handed to LoadSaveData, so a test can tell a real load from defaults that
    // happen to have the same values.
    bool loadedFromFile = false;

    // The id becomes the file name, here SaveFiles/notes.json, which NotesFile() and the expected
    // messages spell out.
    [[nodiscard]] std::string SaveId() const override { return "notes"; }
    // An ordered_json keeps the order of insertion, which the round trip test relies on when it
    // expects the text to begin with the note. The list and the ratio are written just to check
    // their format; LoadSaveData does not read them back.
    [[nodiscard]] nlohmann::ordered_json Save() override {
        nlohmann::ordered_json j;
        j["note"] = note;
        j["count"] = count;
        j["list"] = {1, 2, 3};
        j["ratio"] = 0.25;
        return j;
    }

protected:
    // Without a file it returns before touching the fields, so their initial values stand. With a
    // file, a missing key falls back by itself: {"count":4} gives count 4 and leaves the note at
    // "default".
    void LoadSaveData(bool exists, const nlohmann::ordered_json& data) override {
        loadedFromFile = exists;
        if (!exists) return;
        note = data.value("note", "default");
        count = data.value("count", 0);
    }
};

class SaveTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The login time is set before the SaveManager exists, so the manager is created over
        // preferences that already hold it.
        MarkStarted();
        MakeServices();
    }
    void MarkStarted() { app->GetPrefs().SetString(SaveManager::LAST_LOGIN_PREF, "2026-12-22 10:00:00"); }
    // Must run again after each restart, because until then saves points into the application that
    // was destroyed. The flag is set here, before a service is added, since a service loads while
    // it is being added.
    void MakeServices(bool encryption = false) {
        engine::Node& n = Root("Services");
        saves = &n.AddComponent<SaveManager>();
        saves->enableEncryption = encryption;
        saves->saveInterval = 0;
    }
    // Needs MakeServices first, as the root is used without a null check. The data has been loaded
    // when this returns; tests read the fields with no frame in between. The reference ends with
    // the application.
    NotesManager& MakeNotes() { return app->GetWorld().FindRoot("Services")->AddComponent<NotesManager>(); }
    std::filesystem::path NotesFile() const { return dir / "SaveFiles" / "notes.json"; }
    std::string ReadNotes() const { return Utilities::ReadWholeFile(NotesFile()).value_or("<missing>"); }

    SaveManager* saves = nullptr;
};

TEST_F(SaveTest, RoundTripKeepsTextsWithQuotesAndIsByteIdentical) {
    auto& notes = MakeNotes();
    EXPECT_FALSE(notes.loadedFromFile);
    // The blank after \x01 matters: a hex escape takes in every hex digit that follows, so the "a"
    // of "and" would otherwise become part of it.
    notes.note = "say \"hi\" \\ back\nslash\t\x01 and ünïcode";
    notes.count = 7;
    saves->Save();
    const std::string first = ReadNotes();
    saves->Save();
    EXPECT_EQ(ReadNotes(), first);
    EXPECT_EQ(first.find('\n'), std::string::npos);  // compact, and the line break is escaped
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" check.
    EXPECT_EQ(first.rfind("{\"note\":", 0), 0u);
    EXPECT_NE(first.find("\"list\":[1,2,3],\"ratio\":0.25"), std::string::npos);

    // From here on notes refers to a destroyed component, hence the second reference below.
    RestartApp();
    MakeServices();
    auto& again = MakeNotes();
    EXPECT_TRUE(again.loadedFromFile);
    EXPECT_EQ(again.note, "say \"hi\" \\ back\nslash\t\x01 and ünïcode");
    EXPECT_EQ(again.count, 7);
}

TEST_F(SaveTest, ScrambledFileIsUnreadableOnDiskAndLoadsBack) {
    saves->enableEncryption = true;
    auto& notes = MakeNotes();
    notes.note = "secret";
    saves->Save();
    const std::string onDisk = ReadNotes();
    EXPECT_EQ(onDisk.find("secret"), std::string::npos);
    // A second pass with the same key undoes the first, so one function serves both writing and
    // reading.
    EXPECT_EQ(Utilities::EncryptDecrypt(Utilities::EncryptDecrypt(onDisk, 0x1234), 0x1234), onDisk);

    RestartApp();
    // The new manager has to know the file is scrambled before the notes service is added and
    // reads it.
    MakeServices(true);
    EXPECT_EQ(MakeNotes().note, "secret");
}

TEST_F(SaveTest, AFileIsReadEvenWhenThePreferencesWereLost) {
    MakeNotes().count = 3;
    saves->Save();
    ASSERT_TRUE(std::filesystem::exists(NotesFile()));
    EXPECT_TRUE(saves->HasStoredSaves());
    // The preferences are gone (a damaged store made afresh): the save is still the player's.
    app->GetPrefs().DeleteKey(SaveManager::LAST_LOGIN_PREF);
    // MarkStarted is not called again after this, so the new run sets no login time of its own.
    RestartApp();
    MakeServices();
    auto& again = MakeNotes();
    EXPECT_TRUE(again.loadedFromFile);
    EXPECT_EQ(again.count, 3);
    EXPECT_TRUE(saves->HasStoredSaves());
}

TEST_F(SaveTest, TemporariesOfKilledWritesAreRemovedAtStart) {
    const auto folder = dir / "SaveFiles";
    std::filesystem::create_directories(folder);
    // Temporary names come with and without a suffix after ".tmp", and for ids with no service in
    // this test, so the removal cannot depend on who is registered.
    for (const char* name : {"game.json.tmp4242_0", "notes.json.tmp17_3", "game.json.tmp"})
        std::ofstream(folder / name) << "{\"half";
    std::ofstream(folder / "notes.json") << "{\"count\":4}";
    std::ofstream(folder / "keep.txt") << "x";
    RestartApp();
    MakeServices();
    EXPECT_EQ(MakeNotes().count, 4);
    std::vector<std::string> left;
    // Files whose names start with PREFS_COPY_ID belong to the manager's own copy of the
    // preferences and are left out of the comparison.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (!e.path().filename().string().starts_with(SaveManager::PREFS_COPY_ID))
            left.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"keep.txt", "notes.json"}));
}

TEST_F(SaveTest, SettingTheWallClockBackDoesNotStopAutomaticSaves) {
    saves->saveInterval = 5;
    auto& notes = MakeNotes();
    Frame();
    app->GetClock().AdvanceWallClock(-std::chrono::hours(24));
    notes.count = 21;
    // 360 frames of 1/60 s make six seconds, just past the interval of five, although the wall
    // clock now reads a day earlier.
    Frame(60 * 6);
    EXPECT_NE(ReadNotes().find("\"count\":21"), std::string::npos);
    app->GetClock().AdvanceWallClock(std::chrono::hours(48));  // and forward: no burst of saves
    notes.count = 22;
    // One frame is far less than the interval. A timer based on the wall clock would see two days
    // gone and write 22 at once.
    Frame();
    EXPECT_EQ(ReadNotes().find("\"count\":22"), std::string::npos);
}

TEST_F(SaveTest, AFolderThatCannotBeWrittenIsSaidOnceAndPlayGoesOn) {
    auto& notes = MakeNotes();
    notes.count = 2;
    saves->Save();
    // The save folder cannot take files any more (a plain file stands where it was).
    std::filesystem::remove_all(dir / "SaveFiles");
    std::ofstream(dir / "SaveFiles") << "not a folder";
    // Capturing starts before the first failing save, because the message comes only once and
    // would otherwise be missed.
    testing::internal::CaptureStderr();
    notes.count = 3;
    saves->Save();
    saves->Save(&notes);
    Frame(3);
    const std::string err = testing::internal::GetCapturedStderr();
    // Three frames and two kinds of save, all services and a single one, together give one line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("cannot write SaveFiles/notes.json"), std::string::npos) << err;
    EXPECT_EQ(notes.count, 3);
}

TEST_F(SaveTest, AtomicWriteLeavesNoTemporaryAndKeepsTheOldFileOnFailure) {
    auto& notes = MakeNotes();
    notes.count = 1;
    saves->Save();
    const std::string good = ReadNotes();
    auto noTemporaries = [&] {
        for (const auto& e : std::filesystem::directory_iterator(dir / "SaveFiles"))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos)
                << "stray file " << e.path();
    };
    noTemporaries();

    // A write that runs out of room part way (a file size limit stands in for a full disk): the
    // old save stays as it was and the half-written temporary file is removed.
    notes.note = std::string(4096, 'x');
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it turns
    // into a failed write that the save code can report. So the signal is ignored before the limit
    // drops and restored after the limit is lifted.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = old;
    // Only the soft limit is lowered; an unprivileged process could not raise the hard one again.
    // 64 bytes is well short of the 4096 in the note.
    tight.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &tight);
    const bool written = saves->Save(&notes);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    // The result is checked only now, since the limit holds for the whole process and test output
    // sent to a file would run into it too.
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadNotes(), good);
    noTemporaries();
}

TEST_F(SaveTest, UnreadableFileIsSetAsideAndTheServiceStartsFresh) {
    std::filesystem::create_directories(dir / "SaveFiles");
    // The text stops inside a string, so it cannot be parsed. It has to be in place before
    // MakeNotes, which loads it.
    std::ofstream(NotesFile()) << "{\"note\":\"broken";
    auto& notes = MakeNotes();
    EXPECT_FALSE(notes.loadedFromFile);
    EXPECT_EQ(notes.note, "default");
    EXPECT_FALSE(std::filesystem::exists(NotesFile()));
    EXPECT_TRUE(std::filesystem::exists(dir / "SaveFiles" / "notes.json.bad"));
    saves->Save();
    EXPECT_TRUE(std::filesystem::exists(NotesFile()));
}

// Each kind of damage to the newest copy, found at the next start: the previous copy (the write
// before) is taken, the damaged one is set aside, and the restore is said once on stderr and left
// for the player's message.
TEST_F(SaveTest, ADamagedNewestCopyGivesWayToThePreviousOne) {
    namespace fs = std::filesystem;
    using Damage = std::function<void(const fs::path&)>;
    // The bytes are read in a statement of their own, because opening the stream truncates the
    // file.
    auto rewrite = [](const fs::path& f, const std::function<std::string(std::string)>& change) {
        std::string bytes = Utilities::ReadWholeFile(f).value();
        std::ofstream(f, std::ios::binary | std::ios::trunc) << change(bytes);
    };
    const std::pair<const char*, Damage> cases[] = {
        {"truncated", [&](const fs::path& f) { rewrite(f, [](std::string b) { return b.substr(0, 5); }); }},
        {"half",
         [&](const fs::path& f) { rewrite(f, [](std::string b) { return b.substr(0, b.size() / 2); }); }},
        {"flipped bit",
         [&](const fs::path& f) {
             // The text "count": with its quotes and colon is 8 characters, so index 8 is the
             // digit. '2' is 0x32 and becomes 0x33, '3': still valid JSON with a believable value,
             // which parsing alone would accept.
             rewrite(f, [](std::string b) {
                 b[b.find("\"count\":2") + 8] ^= 0x01;
                 return b;
             });  // 2 -> 3
         }},
        {"valid JSON of the wrong shape",
         [&](const fs::path& f) { rewrite(f, [](std::string) { return "{\"count\":99}"; }); }},
        {"oversized",
         [&](const fs::path& f) { rewrite(f, [](std::string b) { return b + std::string(600, ' '); }); }},
        {"symlink",
         [](const fs::path& f) {
             // The link leads to a readable file with count 77, so following it would show up as a
             // wrong count.
             fs::remove(f);
             fs::create_symlink(f.parent_path() / "elsewhere.json", f);
         }},
        {"folder in its place",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directories(f / "inner");
         }},
        {"deleted", [](const fs::path& f) { fs::remove(f); }},
    };
    // A small bound stands in for a huge file.
    const tables::Settings before = tables::Settings::Instance();
    tables::Settings small = before;
    // The oversized case appends 600 blanks, over this bound by themselves. Trailing blanks are
    // valid JSON, so parsing would not object to them.
    small.Set(Utilities::MAX_FILE_BYTES_SETTING, "512");
    tables::Settings::Install(small);
    // Puts the settings back even when an ASSERT leaves the test early. It holds a reference, so
    // before must be declared first and outlive it.
    struct Restore {
        const tables::Settings& s;
        ~Restore() { tables::Settings::Install(s); }
    } restore{before};
    for (const auto& [name, damage] : cases) {
        SCOPED_TRACE(name);
        fs::remove_all(dir / "SaveFiles");
        auto& notes = MakeNotes();
        notes.count = 1;
        saves->Save();
        notes.count = 2;
        app.reset();  // saves once more on the way out
        std::ofstream(dir / "SaveFiles" / "elsewhere.json") << "{\"count\":77}";
        // Damage is done while no application runs; otherwise the save on the way out would write
        // over it.
        damage(NotesFile());
        testing::internal::CaptureStderr();
        StartApp();
        MakeServices();
        auto& again = MakeNotes();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(again.loadedFromFile);
        // The exit save wrote the same state twice, so the previous copy is as new as the lost one.
        EXPECT_EQ(again.count, 2);
        // One line says what was found, where it went and what was taken instead.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.rfind("save files: SaveFiles/notes.json ", 0), 0u) << err;
        EXPECT_NE(err.find("; restored from its backup of "), std::string::npos) << err;
        const auto notices = engine::RestoreNotices::Take(dir);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].file, "SaveFiles/notes.json");
        EXPECT_TRUE(notices[0].backup.has_value());
        // Nothing was followed or written through the link.
        EXPECT_EQ(Utilities::ReadWholeFile(dir / "SaveFiles" / "elsewhere.json").value(), "{\"count\":77}");
        // The next save keeps the restored copy as the previous one and plays on.
        again.count = 3;
        saves->Save();
        again.count = 4;
        saves->Save();
        RestartApp();
        MakeServices();
        EXPECT_EQ(MakeNotes().count, 4);
        EXPECT_TRUE(engine::RestoreNotices::Take(dir).empty());
        // The node lives on into the next pass, which adds a notes service again, so this one has
        // to go first. The frame completes the removal, and the folder with its last save is
        // cleared at the top of the loop.
        app->GetWorld().FindRoot("Services")->GetComponent<NotesManager>()->Destroy();
        Frame();
    }
}

TEST_F(SaveTest, BothCopiesLostStartFromDefaultsWithOneNotice) {
    auto& notes = MakeNotes();
    notes.count = 5;
    saves->Save();
    app.reset();
    // These are the newest copy and the one before it. Both are cut off after the colon, so
    // neither can be parsed.
    for (const char* name : {"notes.json", "notes.json.prev"})
        std::ofstream(dir / "SaveFiles" / name, std::ios::trunc) << "{\"count\":";
    StartApp();
    MakeServices();
    EXPECT_FALSE(MakeNotes().loadedFromFile);
    const auto notices = engine::RestoreNotices::Take(dir);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_FALSE(notices[0].backup.has_value());
    EXPECT_TRUE(std::filesystem::exists(dir / "SaveFiles" / "notes.json.bad"));
    EXPECT_TRUE(std::filesystem::exists(dir / "SaveFiles" / "notes.json.prev.bad"));
}

// The preferences store opened empty (emptied, removed, set aside) while the save files hold
// its copy: every row comes back, plain and obscured; a new player's empty store stays empty.
TEST_F(SaveTest, AnEmptyPreferencesStoreIsRebuiltFromTheSaveFilesCopy) {
    namespace fs = std::filesystem;
    const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
        {"emptied",
         [](const fs::path& f) {
             // SQLite keeps recent changes in the -wal file and its index in -shm. Left beside a
             // replaced database, they could still be applied to it.
             fs::remove(fs::path(f.string() + "-wal"));
             fs::remove(fs::path(f.string() + "-shm"));
             std::ofstream(f, std::ios::trunc);
         }},
        {"removed",
         [](const fs::path& f) {
             for (const char* s : {"", "-wal", "-shm"}) fs::remove(fs::path(f.string() + s));
         }},
        {"random bytes",
         [](const fs::path& f) {
             for (const char* s : {"-wal", "-shm"}) fs::remove(fs::path(f.string() + s));
             std::ofstream(f, std::ios::trunc) << std::string(8192, '\x5c');
         }},
    };
    for (const auto& [name, damage] : cases) {
        SCOPED_TRACE(name);
        app->GetPrefs().SetInt("Coin", 830);
        app->GetObscuredPrefs().SetInt("ItemCollectionKey_Hint", 12);
        saves->Save();
        app->GetPrefs().SetInt("Coin", 840);  // saved with the rest on the way out
        // The path is fetched now because the preferences object goes away with the application.
        const fs::path file = app->GetPrefs().File();
        app.reset();
        damage(file);
        testing::internal::CaptureStderr();
        StartApp();
        // Checked before MakeServices, as the rows come back only when the SaveManager is made.
        // The 840 expected below was never saved explicitly, so it shows that the copy is also
        // refreshed at exit.
        EXPECT_TRUE(app->GetPrefs().StartedEmpty());
        MakeServices();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(app->GetPrefs().GetInt("Coin"), 840);
        EXPECT_EQ(app->GetObscuredPrefs().GetInt("ItemCollectionKey_Hint"), 12);
        EXPECT_EQ(app->GetPrefs().GetString(SaveManager::LAST_LOGIN_PREF), "2026-12-22 10:00:00");
        EXPECT_NE(err.find("restored from the save files' copy"), std::string::npos) << err;
        EXPECT_EQ(engine::RestoreNotices::Take(dir).size(), 1u);
        EXPECT_TRUE(fs::exists(fs::path(file.string() + ".bad")) || std::string(name) == "removed");
        // Otherwise the file set aside in this pass would satisfy the check in the next one.
        fs::remove(fs::path(file.string() + ".bad"));
    }
    // A new player: no copy, nothing restored, nothing said.
    app.reset();
    fs::remove_all(dir / "SaveFiles");
    for (const char* s : {"", "-wal", "-shm"}) fs::remove(fs::path((dir / "prefs.sqlite").string() + s));
    StartApp();
    MakeServices();
    EXPECT_FALSE(app->GetPrefs().HasKey("Coin"));
    EXPECT_TRUE(engine::RestoreNotices::Take(dir).empty());
}

TEST_F(SaveTest, IntervalPauseAndDestroySave) {
    saves->saveInterval = 5;
    auto& notes = MakeNotes();
    Frame();
    EXPECT_FALSE(std::filesystem::exists(NotesFile()));
    Frame(60 * 6);  // six seconds of virtual time
    EXPECT_TRUE(std::filesystem::exists(NotesFile()));

    notes.count = 11;
    // The file is read with no frame in between, so pausing has to save before it returns.
    app->GetWorld().AppPause();
    EXPECT_NE(ReadNotes().find("\"count\":11"), std::string::npos);
    app->GetWorld().AppResume();

    notes.count = 12;
    notes.Destroy();  // saved once more on its way out
    Frame();
    EXPECT_NE(ReadNotes().find("\"count\":12"), std::string::npos);
    EXPECT_TRUE(saves->Saveables().empty());
}

TEST_F(SaveTest, DeletingAllDataStopsFurtherWrites) {
    auto& notes = MakeNotes();
    saves->Save();
    saves->DeleteSaveData();
    EXPECT_FALSE(std::filesystem::exists(dir / "SaveFiles"));
    notes.count = 5;
    // The manager is still running and the service still registered, yet nothing may be written
    // again in this run.
    saves->Save();
    EXPECT_FALSE(std::filesystem::exists(NotesFile()));
}

TEST_F(SaveTest, CurrencySpendsOnlyWhatIsThereAndKeepsItsBalance) {
    auto& currency = app->GetWorld().FindRoot("Services")->AddComponent<CurrencyManager>();
    std::string asked;
    // Only "coins" is set to report a shortage; "gems" has no such setting.
    currency.currencySettings["coins"].showNotEnoughPopup = true;
    currency.showNotEnoughPopup = [&](const std::string& id) { asked = id; };
    EXPECT_FALSE(currency.TrySpend("gems", 1));
    EXPECT_FALSE(currency.TrySpend("coins", 1));
    EXPECT_EQ(asked, "coins");
    currency.Give("coins", 10);
    // Spending the exact balance is allowed and leaves 0. A negative amount is refused, since it
    // would otherwise add money.
    EXPECT_TRUE(currency.TrySpend("coins", 10));
    EXPECT_EQ(currency.GetAmount("coins"), 0);
    EXPECT_FALSE(currency.TrySpend("coins", -5));
    currency.Give("coins", 4);
    saves->Save();
    RestartApp();
    MakeServices();
    EXPECT_EQ(app->GetWorld().FindRoot("Services")->AddComponent<CurrencyManager>().GetAmount("coins"), 4);
}

TEST(UtilitiesTest, JsonWriterEscapesAndQuotes) {
    nlohmann::ordered_json j;
    j["b"] = true;
    j["t"] = "a\"b";
    j["n"] = 3;
    EXPECT_EQ(Utilities::ConvertToJsonString(j, false), R"({"b":true,"t":"a\"b","n":3})");
    // The second form can be placed inside another JSON string, so quotes and backslashes are
    // escaped once more: a"b is written a\"b and then a\\\"b.
    EXPECT_EQ(Utilities::ConvertToJsonString(j, true), R"({\"b\":true,\"t\":\"a\\\"b\",\"n\":3})");
    const double before = Utilities::SystemTimeInMilliseconds();
    // A clock counting in seconds would give a value about a thousand times smaller and fail here.
    EXPECT_GT(before, 1.7e12);
}

}  // namespace
