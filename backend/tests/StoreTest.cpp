// The embedded store: migrations, group commit under concurrent writers, and publishing.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <map>
#include <thread>

#include "ServerFixture.h"

namespace backendtest {
namespace {

// Runs the SQLite store on real files in a temporary folder, declared before the store so that the
// store closes before the folder is deleted. At supplies options with full sync off, and the
// concurrency test turns it back on. The publishing tests edit a copy of the content, load it with
// LoadContent, hand the result to Publish and compare VersionsOf snapshots taken before and after.
backend::SqliteStore::Options At(const fs::path& file) {
    backend::SqliteStore::Options o;
    o.path = file.string();
    o.fullSync = false;
    return o;
}

void WriteText(const fs::path& p, const std::string& text) {
    // The unnamed stream is closed at the end of this statement, so a LoadContent that follows
    // reads the complete file.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// The map sorts by table name, so two snapshots compare equal whatever order the store lists them
// in. Order has to be checked on Versions() itself.
std::map<std::string, int> VersionsOf(backend::Store& store) {
    std::map<std::string, int> out;
    for (const auto& v : store.Versions()) out[v.table_name] = v.table_version;
    return out;
}

TEST(StoreTest, MigrationsRunOnceAndRefuseANewerSchema) {
    TempFolder folder;
    auto file = folder.path / "s.sqlite";
    {
        backend::SqliteStore store(At(file));
        EXPECT_EQ(store.SchemaVersion(), 3);
        // This row is the evidence for the second opening: a count of 1 there shows the tables
        // were not created afresh.
        store.RecordSession({"d", "resume", "resume", "{}"});
    }
    {
        backend::SqliteStore again(At(file));  // opening again changes nothing and keeps the data
        EXPECT_EQ(again.SchemaVersion(), 3);
        EXPECT_EQ(again.Count("session_event"), 1);
    }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // A plain SQLite connection plants migration 99, above the 3 the store reports, as if a later
    // program had already upgraded the file. The connection is closed before the store tries to
    // open it.
    sqlite3_exec(db, "INSERT INTO schema_migrations VALUES(99, 'later')", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_THROW(backend::SqliteStore{At(file)}, backend::SqliteError);
}

TEST(StoreTest, ConcurrentWritesShareCommitsAndAllLand) {
    TempFolder folder;
    auto options = At(folder.path / "s.sqlite");
    // A fully synced commit takes longer, which gives the other threads' writes time to queue up
    // and share the next one.
    options.fullSync = true;
    backend::SqliteStore store(options);
    constexpr int THREADS = 32, EACH = 40;
    std::vector<std::thread> writers;
    for (int t = 0; t < THREADS; ++t)
        writers.emplace_back([&, t] {
            // t is captured by value because the loop changes it while threads start; the store is
            // captured by reference and outlives them through the joins.
            for (int i = 0; i < EACH; ++i) store.RecordLevelEvent({"dev-" + std::to_string(t), "aos", "1", "end", i + 1});
        });
    for (auto& w : writers) w.join();
    // Every write returned only after its commit, so all are there now.
    EXPECT_EQ(store.Count("level_event"), THREADS * EACH);
    auto [commits, writes] = store.CommitStats();
    EXPECT_EQ(writes, THREADS * EACH);
    // There are 32 x 40 = 1280 writes, so 1279 commits would already pass. The test asks for some
    // sharing, not for a certain group size, which depends on timing.
    EXPECT_LT(commits, writes) << "no two writes shared a commit";
}

TEST(StoreTest, PublishRaisesOnlyChangedTables) {
    TempFolder folder;
    auto content = CopyContent(folder.path / "content");
    backend::SqliteStore store(At(folder.path / "s.sqlite"));

    auto first = store.Publish(backend::LoadContent(content));
    for (const auto& c : first) EXPECT_TRUE(c.changed) << c.name;
    auto v1 = VersionsOf(store);
    EXPECT_EQ(v1.size(), 7u);

    // Publishing the same content again changes nothing.
    for (const auto& c : store.Publish(backend::LoadContent(content))) EXPECT_FALSE(c.changed) << c.name;
    EXPECT_EQ(VersionsOf(store), v1);

    // One changed row raises that table alone; reformatting a file does not count as a change.
    auto lang = Json::parse(std::ifstream(content / "tables" / "lang.json"));
    lang[0]["en"] = "Changed";
    WriteText(content / "tables" / "lang.json", lang.dump(2));
    // Parsing and dumping without indentation changes the bytes of the file but none of its
    // values, so bundle must keep its version while lang goes up by one.
    WriteText(content / "tables" / "bundle.json", Json::parse(std::ifstream(content / "tables" / "bundle.json")).dump());
    store.Publish(backend::LoadContent(content));
    auto v2 = VersionsOf(store);
    for (const auto& [name, version] : v1) EXPECT_EQ(v2[name], version + (name == "lang" ? 1 : 0)) << name;
    EXPECT_NE(store.TableRows("lang")->find("Changed"), std::string::npos);

    // The version list keeps its order across publishes.
    std::vector<std::string> names;
    for (const auto& v : store.Versions()) names.push_back(v.table_name);
    // This order is not alphabetical, so the names are collected from the list and not from the
    // sorted map.
    EXPECT_EQ(names, (std::vector<std::string>{"bundle", "game", "lang", "option", "pack", "shop", "quest"}));
}

TEST(StoreTest, DamagedContentIsRefusedWithItsFileNamed) {
    TempFolder folder;
    auto content = CopyContent(folder.path / "content");
    backend::SqliteStore store(At(folder.path / "s.sqlite"));
    store.Publish(backend::LoadContent(content));
    auto before = VersionsOf(store);

    struct Damage {
        const char* file;
        const char* text;
        const char* named;
    };
    // Four kinds of damage: JSON cut off midway, an object where an array is expected, numbers
    // where rows are expected, and a version row for an unknown table. The last three are valid
    // JSON, so a parser alone would not catch them.
    const Damage damages[] = {
        {"tables/shop.json", "[{\"sid\": 1,", "tables/shop.json"},
        {"tables/quest.json", "{\"rows\": []}", "tables/quest.json"},
        {"levels/levels.json", "[1, 2]", "levels/levels.json"},
        {"tables/versions.json", "[{\"table_name\": \"nope\"}]", "tables/versions.json"},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.file);
        // The backup lies beside the content folder, not in it, so the loader does not meet it.
        auto saved = folder.path / "saved";
        fs::copy_file(content / d.file, saved, fs::copy_options::overwrite_existing);
        WriteText(content / d.file, d.text);
        try {
            (void)backend::LoadContent(content);
            // This records the failure without leaving the test, so the file is still restored
            // below.
            ADD_FAILURE() << "damaged content was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(d.named), std::string::npos) << e.what();
        }
        // Without the restore, the next round would have two damaged files and the error could
        // name the wrong one.
        fs::copy_file(saved, content / d.file, fs::copy_options::overwrite_existing);
    }
    fs::remove(content / "tables" / "pack.json");
    EXPECT_THROW((void)backend::LoadContent(content), std::runtime_error);
    // LoadContent throws before there is anything to hand to Publish, so the store still holds the
    // versions of the first publish.
    EXPECT_EQ(VersionsOf(store), before);
}

TEST(StoreTest, AnEmptyPictureIsKeptAsEmptyBytesNotNull) {
    TempFolder folder;
    backend::SqliteStore store(At(folder.path / "s.sqlite"));
    // A view without a pointer: the column is NOT NULL, so binding it as NULL would fail the write.
    store.PutPicture("blank.png", std::string_view());
    EXPECT_EQ(store.Picture("blank.png"), std::optional<std::string>(""));
}

}  // namespace
}  // namespace backendtest
