// Start-up synchronisation of the spec tables under virtual time, against a real HTTP server on
// 127.0.0.1.

#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "HeadlessApp.h"
#include "ServerThread.h"
#include "TempFolder.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "server/FirstLoadObject.h"
#include "server/GameDataLoader.h"
#include "server/GameOptions.h"
#include "server/IRVManager.h"
#include "server/LocalizingStringManager.h"
#include "server/NetworkManager.h"
#include "server/ServerProtocolEncryption.h"
#include "server/SpecMaintenance.h"
#include "tables/Settings.h"

namespace fs = std::filesystem;

namespace {

// With a tick of one microsecond this is about a sixtieth of a second. 300 frames then make 5
// seconds, so the 400 frames Run allows by default, about 6.7 seconds, outlast the start-up's
// wait.
constexpr std::int64_t FRAME_TICKS = 16'667;

// A loopback game server whose answers the test sets: the version list, the rows per table, or
// silence (the handler holds the request until the test ends).
class SpecServer {
public:
    // All routes are in place before the listener starts. The handlers run on the server's own
    // threads while the test runs frames, so every answer, flag and counter is touched only under
    // the mutex.
    SpecServer() {
        // The server takes over the pool and deletes it. With several threads, a request that is
        // being held does not stop others from being answered.
        server.new_task_queue = [] { return new httplib::ThreadPool(4); };
        server.set_keep_alive_max_count(1);  // no idle connection holds up the shutdown
        server.Post("/tessara/spec/get_spec_data_version",
                    [this](const httplib::Request&, httplib::Response& res) {
                        std::unique_lock lock(mutex);
                        // Counted before the wait, so a request that is being held shows in the
                        // count as well.
                        ++versionRequests;
                        if (silent) {
                            // Waiting gives the mutex back, so the test can still set answers and
                            // read counts. The predicate also covers a release that came before
                            // the wait began. The handler then returns without a body.
                            released.wait(lock, [this] { return release; });
                            return;
                        }
                        res.set_content(versionAnswer, "application/json");
                    });
        server.Post("/tessara/spec/get_spec_all_data",
                    [this](const httplib::Request&, httplib::Response& res) {
                        std::lock_guard lock(mutex);
                        res.set_content(allAnswer, "application/json");
                    });
        server.Post(
            "/tessara/spec/get_spec_data", [this](const httplib::Request& req, httplib::Response& res) {
                std::unique_lock lock(mutex);
                // The table's name comes as the parameter "data"; a request without it is counted
                // under the empty name.
                std::string table = req.has_param("data") ? req.get_param_value("data") : "";
                ++tableRequests[table];
                // The answer is looked up only after this wait, with the mutex held again, so it
                // is the one set at the time of release.
                if (holdTables) released.wait(lock, [this] { return release; });
                auto it = tableAnswers.find(table);
                // A table the test has set no answer for gets an empty body, not an error status.
                res.set_content(it == tableAnswers.end() ? std::string() : it->second, "application/json");
            });
        listener.Listen(server);
    }
    // Handlers still waiting have to be let go before the members are destroyed, or the server's
    // threads would never finish. The inner scope gives the mutex back first, so that a woken
    // handler can take it.
    ~SpecServer() {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
    }

    // Ends in the path prefix that the routes above share; the app adds the rest, such as
    // spec/get_spec_data.
    [[nodiscard]] std::string Url() const { return listener.Origin() + "/tessara/"; }

    // Wraps the list in the envelope of a good answer, with the payload under "data". The text is
    // built before the mutex is taken, which keeps the handlers' wait short.
    void SetVersions(const PacketSpecDataVersion& versions) {
        SpecJson answer = {{"crypt_fail", 0}, {"network_result", 0}, {"order", 0}};
        SpecJson data;
        to_json(data, versions);
        answer["data"] = data;
        std::lock_guard lock(mutex);
        versionAnswer = answer.dump();
    }
    void SetAllTables(const GameSpec& spec) {
        SpecJson answer = {{"crypt_fail", 0}, {"network_result", 0}, {"order", 0}};
        SpecJson data;
        to_json(data, spec);
        answer["data"] = data;
        std::lock_guard lock(mutex);
        allAnswer = answer.dump();
    }
    // Takes the body as it is, without the envelope, so a test can answer with text that is
    // malformed or incomplete.
    void SetVersionAnswer(std::string body) {
        std::lock_guard lock(mutex);
        versionAnswer = std::move(body);
    }
    // The rows are not checked, so a test may pass values that are no rows at all.
    void SetTable(const std::string& name, const SpecJson& rows) {
        std::lock_guard lock(mutex);
        tableAnswers[name] =
            SpecJson{{"crypt_fail", 0}, {"network_result", 0}, {"order", 0}, {"data", rows}}.dump();
    }
    // Table answers wait until ReleaseHeld.
    void HoldTables() {
        std::lock_guard lock(mutex);
        holdTables = true;
    }
    // The flag is never cleared: after this call later requests pass straight through, even with
    // holding or silence still turned on.
    void ReleaseHeld() {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
    }
    void SetSilent() {
        std::lock_guard lock(mutex);
        silent = true;
    }
    // Locked because a handler may be counting on another thread at the same moment.
    int VersionRequests() {
        std::lock_guard lock(mutex);
        return versionRequests;
    }
    // Returns a copy made under the mutex, so the caller can compare it while requests are still
    // coming in.
    std::map<std::string, int> TableRequests() {
        std::lock_guard lock(mutex);
        return tableRequests;
    }

private:
    httplib::Server server;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    bool silent = false;
    bool holdTables = false;
    std::string versionAnswer;
    std::string allAnswer;
    std::map<std::string, std::string> tableAnswers;
    int versionRequests = 0;
    std::map<std::string, int> tableRequests;
    // Declared last so that it is destroyed first, while the server, the mutex and the answers its
    // handlers use still exist.
    ServerThread listener;
};

struct Packaged {
    GameSpec spec;
    PacketSpecDataVersion versions;
};

// Each result is dereferenced without a check, so the packaged texts have to load, decipher and
// parse before a test in this group can run.
Packaged ReadPackaged() {
    engine::Resources resources{fs::path(TESSARA_RESOURCES_DIR)};
    auto spec = GameSpec::FromJsonText(*FirstLoadObject::Decipher(*resources.LoadText("LocalSpec")));
    auto versions =
        PacketSpecDataVersion::FromJsonText(*FirstLoadObject::Decipher(*resources.LoadText("TableVersions")));
    return {*spec, *versions};
}

// A test usually prepares a server or a stored copy, calls StartApp, then Run, and compares the
// preferences and the live tables with the packaged ones read in SetUp. One test may do this
// several times on the same data folder.
class FirstLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        packaged = ReadPackaged();
        // Starts the test with no parsed tables or options, so what it finds later was loaded by
        // its own start-up.
        GameDataLoader::Clear();
        GameOptions::Clear();
    }
    void TearDown() override {
        // The app ends before the settings are replaced. Blank settings then keep a server
        // address, a lowered bound or another cipher key from reaching the next test.
        app.reset();
        tables::Settings::Install(tables::Settings());
    }

    // A fresh application pointed at the server (or offline when url is empty).
    void StartApp(const std::string& url) {
        tables::Settings settings;
        if (url.empty())
            settings.Set("offline", "1");
        else
            settings.Set("server_url", url);
        // Installed before the app is built, so it starts with them. A test that needs one more
        // setting changes the shared instance after this call, since each call replaces the
        // settings whole.
        tables::Settings::Install(std::move(settings));
        engine::AppConfig config = HeadlessConfig(dataDir, std::nullopt);
        // The packaged tables come from the project's real resources, while everything written
        // goes to the temporary data folder.
        config.resourcesDir = fs::path(TESSARA_RESOURCES_DIR);
        app = std::make_unique<engine::App>(config);
        // Set by hand so that a run with a server does not hang on the outcome of a real
        // connection check.
        if (!url.empty()) IRVManager::Instance().Checker().SetStatus(platform::NetStatus::Verified);
    }

    // Enciphers with the key in force now, so a copy has to be stored before a test changes the
    // key. The app must already be running.
    void Store(const std::string& key, const std::string& plain) {
        app->GetPrefs().SetString(key, ServerProtocolEncryption::EncryptString(plain));
    }

    // Text that cannot be deciphered comes back as "", so comparing with the expected JSON also
    // proves the stored copy readable.
    [[nodiscard]] std::string StoredPlain(const std::string& key) const {
        return ServerProtocolEncryption::DecryptString(app->GetPrefs().GetString(key));
    }

    // Adds the start-up object and runs frames until it has finished (or maxFrames have run).
    // With realPause, each frame also gives the loopback server a moment of real time.
    FirstLoadObject& Run(bool editMode = false, int maxFrames = 400, bool realPause = true) {
        // The mode and the hooks are set before the first frame runs, in time for the start-up's
        // steps.
        auto& first = FirstLoadObject::Build(app->GetWorld().CreateRoot("FirstLoad"));
        first.editMode = editMode;
        // The hooks only note their names, in order. The list is not emptied here, so a test that
        // starts twice and compares it clears it in between.
        first.hooks.gameManagerInit = [this] { calls.push_back("GameManager"); };
        first.hooks.screenManagerInit = [this] { calls.push_back("ScreenManager"); };
        first.hooks.levelCreatorInit = [this] { calls.push_back("LevelCreator"); };
        // Reaching maxFrames is not reported, so callers have to check Finished themselves.
        for (int i = 0; i < maxFrames && !first.Finished(); ++i) {
            app->Frame(FRAME_TICKS);
            // Frames cost almost no real time, so without this pause the 5 virtual seconds could
            // be over before a loopback answer arrives.
            if (realPause) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return first;
    }

    // Declared before the app, so the folder outlives it.
    TempFolder tmp;
    const fs::path dataDir = tmp.path;
    Packaged packaged;
    std::unique_ptr<engine::App> app;
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(FirstLoadTest, OfflineFirstStartRunsOnThePackagedTablesAndStoresThem) {
    for (bool editMode : {false, true}) {
        calls.clear();
        // Emptied while no app is running, so the second mode meets a first start too.
        fs::remove_all(dataDir);
        StartApp("");
        // Offline there is no answer to wait for, so three frames are plenty and the waited time
        // has to stay exactly 0.
        auto& first = Run(editMode, 3);
        ASSERT_TRUE(first.Finished());
        EXPECT_EQ(first.WaitedSeconds(), 0.0);
        const std::vector<std::string> expected =
            editMode ? std::vector<std::string>{"LevelCreator"}
                     : std::vector<std::string>{"GameManager", "ScreenManager"};
        EXPECT_EQ(calls, expected);
        // Compared as JSON text, so a difference in any table would show, not only in the ones
        // checked below.
        EXPECT_EQ(StoredPlain("spec"), packaged.spec.ToJsonText());
        EXPECT_EQ(StoredPlain("version"), packaged.versions.ToJsonText());
        EXPECT_EQ(GameDataLoader::GetBundleTable().size(), packaged.spec.spec_bundle.size());
        EXPECT_EQ(GameDataLoader::specGame().size(), packaged.spec.spec_game.size());
        EXPECT_EQ(LocalizingStringManager::Instance().GetLangValue("BUTTON_OK"), "OK");
        if (!editMode) {
            // The loading screen fades out over a second, then goes away.
            EXPECT_TRUE(first.GetNode().ActiveSelf());
            // 70 frames are about 1.17 seconds, a little more than the fade takes.
            for (int i = 0; i < 70; ++i) app->Frame(FRAME_TICKS);
            EXPECT_FALSE(first.GetNode().ActiveSelf());
        }
        app.reset();
    }
}

TEST_F(FirstLoadTest, NewerLangOnTheServerIsTheOnlyTableFetched) {
    SpecServer server;
    auto serverVersions = packaged.versions;
    // Only this copy of the versions is raised. All other tables equal the packaged ones, so there
    // is no reason to fetch them.
    serverVersions.GetTableByName("lang").table_version += 3;
    server.SetVersions(serverVersions);
    // A single row, without BUTTON_OK, so a table that is merged and not replaced would still give
    // the packaged text for that key.
    server.SetTable(
        "lang",
        SpecJson::array({{{"lid", 1}, {"key", "BUNDLE_NAME_1"}, {"ko", ""}, {"en", "Server Classic"}}}));

    StartApp(server.Url());
    auto& first = Run();
    ASSERT_TRUE(first.Finished());
    EXPECT_LT(first.WaitedSeconds(), 1.0);  // every answer in: no waiting out the limit
    EXPECT_EQ(server.VersionRequests(), 1);
    // Comparing the whole map catches a request for any other table as well as a repeated one.
    EXPECT_EQ(server.TableRequests(), (std::map<std::string, int>{{"lang", 1}}));

    auto stored = PacketSpecDataVersion::FromJsonText(StoredPlain("version"));
    ASSERT_TRUE(stored);
    // The version moves up only for the table that was fetched; pack keeps its packaged number.
    EXPECT_EQ(stored->GetTableByName("lang").table_version,
              serverVersions.GetTableByName("lang").table_version);
    EXPECT_EQ(stored->GetTableByName("pack").table_version,
              packaged.versions.GetTableByName("pack").table_version);
    EXPECT_EQ(LocalizingStringManager::Instance().GetLangValue("BUNDLE_NAME_1"), "Server Classic");
    EXPECT_EQ(LocalizingStringManager::Instance().GetLangValue("BUTTON_OK"), "");  // the whole table replaced
    EXPECT_EQ(calls, (std::vector<std::string>{"GameManager", "ScreenManager"}));

    // The next start keeps the downloaded table and asks for nothing more.
    app.reset();
    calls.clear();
    StartApp(server.Url());
    ASSERT_TRUE(Run().Finished());
    // The version list is asked for at every start, but the stored lang version now equals the
    // server's, so its count stays at 1.
    EXPECT_EQ(server.VersionRequests(), 2);
    EXPECT_EQ(server.TableRequests().at("lang"), 1);
    EXPECT_EQ(LocalizingStringManager::Instance().GetLangValue("BUNDLE_NAME_1"), "Server Classic");
}

TEST_F(FirstLoadTest, StoredTableNewerThanThePackagedOneIsTaken) {
    StartApp("");
    auto storedVersions = packaged.versions;
    // One step above the packaged version is enough for the device's pack table to win. Every
    // other table ties, and a tie goes to the packaged copy.
    storedVersions.GetTableByName("pack").table_version += 1;
    auto storedSpec = packaged.spec;
    storedSpec.spec_pack.resize(1);
    // A name that is not packaged shows which copy the live table came from.
    storedSpec.spec_pack[0].key_name = "STORED_PACK";
    storedSpec.spec_lang.clear();  // same version as packaged: not taken
    // Versions and rows lie under two keys and are both written before the start-up object exists,
    // since it reads them when it runs.
    Store("version", storedVersions.ToJsonText());
    Store("spec", storedSpec.ToJsonText());

    ASSERT_TRUE(Run().Finished());
    ASSERT_EQ(GameDataLoader::GetPackTable().size(), 1u);
    EXPECT_EQ(GameDataLoader::GetPackTable()[0].keyName, "STORED_PACK");
    EXPECT_EQ(LocalizingStringManager::Instance().GetLangValue("BUTTON_OK"), "OK");
    // The choice is stored back with the higher pack version, so a later start would not fall back
    // to the packaged pack.
    auto stored = PacketSpecDataVersion::FromJsonText(StoredPlain("version"));
    EXPECT_EQ(stored->GetTableByName("pack").table_version,
              storedVersions.GetTableByName("pack").table_version);
}

// A stored copy that cannot be deciphered or parsed is ignored: the packaged tables are used and
// the device copy is rewritten whole.
TEST_F(FirstLoadTest, BrokenStoredCopyFallsBackToThePackagedOne) {
    auto higher = packaged.versions;
    // Versions far above the packaged ones would win if they were believed, so a result equal to
    // the packaged copy shows that the broken pair was dropped as a whole.
    for (auto& v : higher.spec_data_version) v.table_version += 10;
    // The first spec is not enciphered, the second deciphers to JSON that breaks off, and the
    // third is sound but empty beside a version list that cannot be deciphered.
    const std::vector<std::pair<std::string, std::string>> broken = {
        {"not enciphered at all", ServerProtocolEncryption::EncryptString(higher.ToJsonText())},
        {ServerProtocolEncryption::EncryptString("{\"spec_game\":[{\"gid\":1"),
         ServerProtocolEncryption::EncryptString(higher.ToJsonText())},
        {ServerProtocolEncryption::EncryptString(GameSpec().ToJsonText()), "QUJD"},
    };
    for (const auto& [spec, version] : broken) {
        fs::remove_all(dataDir);
        StartApp("");
        app->GetPrefs().SetString("spec", spec);
        app->GetPrefs().SetString("version", version);
        ASSERT_TRUE(Run().Finished());
        EXPECT_EQ(GameDataLoader::specGame().size(), packaged.spec.spec_game.size());
        // Both keys are written anew, including the half of the pair that was still readable.
        EXPECT_EQ(StoredPlain("spec"), packaged.spec.ToJsonText());
        EXPECT_EQ(StoredPlain("version"), packaged.versions.ToJsonText());
        app.reset();
    }
}

// Without a usable answer the labels stay and the wait runs out its 5 seconds of game time; the
// game then starts on the local copy.
TEST_F(FirstLoadTest, ServerWithoutUsableAnswerEndsTheWaitAtFiveSeconds) {
    // "silent" is a marker for this loop and never sent. The last answer is valid JSON but has no
    // "data".
    const std::vector<std::string> answers = {"silent", "", "not json", "{\"crypt_fail\":0}"};
    for (const auto& answer : answers) {
        // A new server each round starts its request count at 0. The app is ended before the round
        // closes, so it never outlives its server.
        SpecServer server;
        if (answer == "silent")
            server.SetSilent();
        else
            server.SetVersionAnswer(answer);
        fs::remove_all(dataDir);
        calls.clear();
        StartApp(server.Url());
        // Answers get real time to arrive; the silence needs none.
        auto& first = Run(false, 400, answer != "silent");
        ASSERT_TRUE(first.Finished()) << answer;
        // The silent round runs without real pauses, so its request may not have reached the
        // server when the frames are over; its count is therefore left unchecked.
        if (answer != "silent") {
            EXPECT_EQ(server.VersionRequests(), 1) << answer;
        }
        EXPECT_GE(first.WaitedSeconds(), 5.0) << answer;
        // The wait ends on a whole frame, so it may overshoot by about 0.017 seconds; 0.1 leaves
        // room for that.
        EXPECT_LT(first.WaitedSeconds(), 5.1) << answer;
        EXPECT_EQ(calls, (std::vector<std::string>{"GameManager", "ScreenManager"})) << answer;
        EXPECT_EQ(StoredPlain("spec"), packaged.spec.ToJsonText()) << answer;
        app.reset();
    }
}

TEST_F(FirstLoadTest, VersionListNamingAnUnknownTable) {
    SpecServer server;
    auto serverVersions = packaged.versions;
    serverVersions.spec_data_version.push_back({99, "achievements", 2, ""});
    server.SetVersions(serverVersions);

    StartApp(server.Url());
    auto& first = Run(false, 400, true);
    ASSERT_TRUE(first.Finished());
    EXPECT_GE(first.WaitedSeconds(), 5.0);  // its label is never popped
    // Nothing is fetched at all: the other versions are equal, and the unknown name leads to no
    // request either.
    EXPECT_TRUE(server.TableRequests().empty());
    auto stored = PacketSpecDataVersion::FromJsonText(StoredPlain("version"));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->spec_data_version.size(), packaged.versions.spec_data_version.size() + 1);
    const auto& added = stored->spec_data_version.back();
    EXPECT_EQ(added.table_name, "achievements");
    // The entry is added with version 0, not the server's 2, since no rows of that table have come
    // in.
    EXPECT_EQ(added.table_version, 0);
    // The new entry continues the numbering of the local list.
    EXPECT_EQ(added.seq, packaged.versions.spec_data_version.back().seq + 1);
}

// The maintenance operations write the server's tables in the packaged form (UTF-16 LE with a
// byte-order mark), and the start-up reads that form back.
TEST_F(FirstLoadTest, MaintenanceWritesPackagedCopiesTheStartUpReads) {
    SpecServer server;
    auto serverVersions = packaged.versions;
    // The version 42 and the single bundle 7 below serve as marks: finding them after the second
    // start shows that the tables came from the written files.
    serverVersions.GetTableByName("game").table_version = 42;
    auto serverSpec = packaged.spec;
    serverSpec.spec_bundle = {{7, "BUNDLE_NAME_7"}};
    server.SetVersions(serverVersions);
    server.SetAllTables(serverSpec);
    StartApp(server.Url());

    // Counts only the callbacks that report success, so a failed write leaves it below 2 and the
    // check after the loop stops the test.
    int written = 0;
    SpecMaintenance::SaveTableVersionToLocal([&](bool ok) { written += ok; });
    SpecMaintenance::SaveGameSpecToLocal([&](bool ok) { written += ok; });
    // The answers arrive through the app's frames, so frames have to run until both callbacks have
    // come; the limit keeps a lost answer from hanging the test.
    for (int i = 0; i < 300 && written < 2; ++i) {
        app->Frame(FRAME_TICKS);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(written, 2);

    auto fileBytes = [](const fs::path& file) {
        // Binary mode keeps the byte-order mark and the zero bytes of UTF-16 as they are.
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto versionsFile = fileBytes(SpecMaintenance::ResourceFile("TableVersions"));
    EXPECT_EQ(versionsFile.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(SpecMaintenance::ResourceFile("LocalSpec"), dataDir / "Resources" / "LocalSpec.txt");

    // A start-up given those files as its packaged copy runs on them.
    app.reset();
    // Offline, so the server cannot supply the same values a second time. No start-up ran in the
    // first app, so no device copy stands in the way either.
    StartApp("");
    auto& node = app->GetWorld().CreateRoot("FirstLoad");
    // The component is added directly, and the two texts are given to it before its first frame,
    // when it reads them.
    auto& first = node.AddComponent<FirstLoadObject>();
    first.localSpecText = fileBytes(dataDir / "Resources" / "LocalSpec.txt");
    first.localSpecVersionText = versionsFile;
    app->Frame(FRAME_TICKS);
    ASSERT_TRUE(first.Finished());
    EXPECT_EQ(first.localSpecVersion.GetTableByName("game").table_version, 42);
    ASSERT_EQ(GameDataLoader::GetBundleTable().size(), 1u);
    EXPECT_EQ(GameDataLoader::GetBundleTable()[0].bid, 7);
}

TEST_F(FirstLoadTest, TableArrivingAfterTheLimitChangesNothing) {
    SpecServer server;
    auto serverVersions = packaged.versions;
    // One step newer is enough to have lang asked for; the answer is then held back past the
    // limit.
    serverVersions.GetTableByName("lang").table_version += 1;
    server.SetVersions(serverVersions);
    server.SetTable("lang",
                    SpecJson::array({{{"lid", 1}, {"key", "BUTTON_OK"}, {"ko", ""}, {"en", "Too late"}}}));
    server.HoldTables();

    StartApp(server.Url());
    auto& first = Run();
    ASSERT_TRUE(first.Finished());
    EXPECT_GE(first.WaitedSeconds(), 5.0);
    // The table had been asked for, so the wait ended with a request under way and not for want of
    // one.
    EXPECT_EQ(server.TableRequests().at("lang"), 1);
    // Kept in enciphered form, so even a rewrite that differs in a single byte would be noticed.
    const auto storedVersion = app->GetPrefs().GetString("version");
    const auto storedSpec = app->GetPrefs().GetString("spec");

    // Released only after the start-up has finished, which makes the answer surely late.
    server.ReleaseHeld();
    // Runs frames until the request is off the books; otherwise the checks below could pass simply
    // because the answer had not come in yet.
    for (int i = 0; i < 300 && NetworkManager::Instance().InFlightCount() > 0; ++i) {
        app->Frame(FRAME_TICKS);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(NetworkManager::Instance().InFlightCount(), 0u);  // the late answer came in
    EXPECT_EQ(LocalizingStringManager::Instance().GetLangValue("BUTTON_OK"), "OK");
    EXPECT_EQ(app->GetPrefs().GetString("version"), storedVersion);
    EXPECT_EQ(app->GetPrefs().GetString("spec"), storedSpec);
    // The version in memory has to stay too, since a raised number without its rows would claim a
    // table the game does not have.
    EXPECT_EQ(first.localSpecVersion.GetTableByName("lang").table_version,
              packaged.versions.GetTableByName("lang").table_version);
}

// A table answer that does not hold rows of its table is no answer: nothing of it is stored, the
// table keeps its local version, and it is asked for again at the next start.
TEST_F(FirstLoadTest, ATableAnswerOfTheWrongTypesChangesNothingStored) {
    SpecServer server;
    auto serverVersions = packaged.versions;
    // Every table is made newer, so each of them is a candidate for fetching and meets a wrong
    // answer.
    for (auto& v : serverVersions.spec_data_version) v.table_version += 1;
    server.SetVersions(serverVersions);
    // Puts a plain string where a list of rows belongs.
    for (const auto& name : FirstLoadObject::tableNames) server.SetTable(std::string(name), SpecJson("types"));
    // Replaces the string for lang with a real list whose items are not row objects, so checking
    // the outer type alone would let it through.
    server.SetTable("lang", SpecJson::array({SpecJson::array({SpecJson::array()}), "row"}));

    StartApp(server.Url());
    ASSERT_TRUE(Run().Finished());
    // Makes sure tables were really asked for; without a request the unchanged copies below would
    // prove nothing.
    EXPECT_FALSE(server.TableRequests().empty());
    EXPECT_EQ(StoredPlain("spec"), packaged.spec.ToJsonText());
    EXPECT_EQ(StoredPlain("version"), packaged.versions.ToJsonText());
    EXPECT_EQ(LocalizingStringManager::Instance().GetLangValue("BUTTON_OK"), "OK");
    EXPECT_EQ(GameDataLoader::GetBundleTable().size(), packaged.spec.spec_bundle.size());
}

// A version wider than 32 bits counts as absent: it is neither cut to a small number nor taken as
// newer, so nothing is fetched on its account.
TEST_F(FirstLoadTest, AVersionNumberWiderThanAnIntIsNotCutDown) {
    SpecServer server;
    const int langVersion = packaged.versions.GetTableByName("lang").table_version;
    SpecJson data;
    to_json(data, packaged.versions);
    // The number is chosen so that its low 32 bits are the local version plus one. With a local
    // version of 5 it is 4294967302, which would be cut to 6 and look newer. It is put into the
    // JSON directly because the versions are handled as int elsewhere.
    for (auto& entry : data["spec_data_version"])
        if (entry["table_name"] == "lang") entry["table_version"] = (std::int64_t(1) << 32) + langVersion + 1;
    server.SetVersionAnswer(SpecJson{{"crypt_fail", 0}, {"data", data}}.dump());
    // Served only to reveal a mistake: if the table were fetched after all, the label would read
    // "Cut".
    server.SetTable("lang", SpecJson::array({{{"lid", 1}, {"key", "BUTTON_OK"}, {"en", "Cut"}}}));

    StartApp(server.Url());
    ASSERT_TRUE(Run().Finished());
    // Shows that the list was asked for, so the empty table requests below come from judging the
    // version and not from a start without a server.
    EXPECT_EQ(server.VersionRequests(), 1);
    EXPECT_TRUE(server.TableRequests().empty());
    auto stored = PacketSpecDataVersion::FromJsonText(StoredPlain("version"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->GetTableByName("lang").table_version, langVersion);
    EXPECT_EQ(LocalizingStringManager::Instance().GetLangValue("BUTTON_OK"), "OK");
}

// The device copy is written only with a key the cipher takes: a refused key leaves it as it was.
TEST_F(FirstLoadTest, AKeyTheCipherRefusesLeavesTheStoredCopyAlone) {
    StartApp("");
    Store("spec", packaged.spec.ToJsonText());
    Store("version", packaged.versions.ToJsonText());
    // Taken as raw text because the key is about to change, after which the stored copy can no
    // longer be read back through StoredPlain.
    const auto spec = app->GetPrefs().GetString("spec");
    const auto version = app->GetPrefs().GetString("version");
    // Changed only now, since the copies above had to be enciphered with a working key. The
    // start-up still has to finish with the refused one.
    tables::Settings::Instance().Set("spec_cipher_key", "short");
    ASSERT_TRUE(Run().Finished());
    EXPECT_EQ(app->GetPrefs().GetString("spec"), spec);
    EXPECT_EQ(app->GetPrefs().GetString("version"), version);
}

// A device copy stored by an earlier run that took answers of any size is set aside instead of
// costing every start: one past the table bounds, or too large to have come in table answers.
TEST_F(FirstLoadTest, AStoredCopyPastTheBoundsGivesWayToThePackagedOne) {
    // Each round lowers one bound: the text in the stored copy is 65 characters against 64, and
    // the copy as a whole is far more than 100 bytes.
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"spec_max_text_length", "64"},
        {"http_max_answer_bytes", "100"},
    };
    for (const auto& [key, value] : settings) {
        fs::remove_all(dataDir);
        StartApp("");
        // StartApp installs new settings, so the bound is set after it, and the one from the round
        // before is gone.
        tables::Settings::Instance().Set(key, value);
        auto storedVersions = packaged.versions;
        // The newer version would let the stored lang table win if its size were not looked at.
        storedVersions.GetTableByName("lang").table_version += 1;
        auto storedSpec = packaged.spec;
        storedSpec.spec_lang = {{1, "BUTTON_OK", "", std::string(65, 'k')}};
        Store("version", storedVersions.ToJsonText());
        Store("spec", storedSpec.ToJsonText());
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(Run().Finished()) << key;
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The copy is not dropped silently: a line on the error output has to mention the stored
        // tables.
        EXPECT_NE(err.find("stored tables"), std::string::npos) << key << err;
        EXPECT_EQ(LocalizingStringManager::Instance().GetLangValue("BUTTON_OK"), "OK") << key;
        // The device copy is overwritten with the packaged one, so the next start does not meet
        // the oversized copy again.
        EXPECT_EQ(StoredPlain("spec"), packaged.spec.ToJsonText()) << key;
        app.reset();
    }
}
