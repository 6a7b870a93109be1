// The program against a server that answers with one fault after another: error pages, cut and
// reset answers, wrong types, rows that are not records, huge, endless, dribbled and late answers,
// redirects. After each the game must have played on its own tables, kept its stored copy of the
// tables as it was, and gone on sending its requests.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FaultServer.h"
#include "HeadlessGame.h"
#include "ProgramRun.h"
#include "TempFolder.h"
#include "app/CommandLine.h"
#include "app/Game.h"
#include "engine/Resources.h"
#include "engine/headless/HeadlessRunner.h"
#include "progression/JourneyAutoPlayer.h"
#include "server/FirstLoadObject.h"
#include "server/LocalizingStringManager.h"
#include "server/NetworkManager.h"
#include "shell/ScreenManager.h"
#include "tables/GameSpec.h"

namespace {

namespace fs = std::filesystem;
using faultserver::FaultServer;
using faultserver::Http;
using faultserver::Reply;
using Json = nlohmann::json;

constexpr const char* VERSION_PATH = "/tessara/spec/get_spec_data_version";
constexpr const char* TABLE_PATH = "/tessara/spec/get_spec_data";
constexpr const char* ELSEWHERE = "/tessara/elsewhere";
constexpr const char* NOTHING_NEW = R"({"crypt_fail":0,"network_result":1,"order":0})";

std::optional<std::string> StoredPref(const fs::path& data, const std::string& key) {
    sqlite3* db = nullptr;
    std::optional<std::string> value;
    if (sqlite3_open_v2((data / "prefs.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT v FROM prefs WHERE k = ?1", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
                value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

int CompletedLevels(const fs::path& data) {
    auto doc = Json::parse(programrun::ReadFile(data / "SaveFiles" / "game.json"), nullptr, false);
    if (doc.is_discarded()) return -1;
    int total = 0;
    for (const auto& mark : doc.value("last_completed", Json::array()))
        total += mark.value("last_completed_level", -1) + 1;
    return total;
}

// Sound answers that would change the stored tables: a higher version of the text table, and that
// table with one text changed.
struct NewerTables {
    static constexpr const char* CHANGED = "Changed by the server";
    std::string versions, lang;
    NewerTables() {
        engine::Resources resources{fs::path(TESSARA_RESOURCES_DIR)};
        auto v = PacketSpecDataVersion::FromJsonText(*FirstLoadObject::Decipher(*resources.LoadText("TableVersions")));
        auto spec = GameSpec::FromJsonText(*FirstLoadObject::Decipher(*resources.LoadText("LocalSpec")));
        v->GetTableByName("lang").table_version += 1;
        Json rows = Json::array();
        for (const auto& row : spec->spec_lang) {
            SpecJson r;
            to_json(r, row);
            if (r["key"] == "HOME_PLAY") r["en"] = CHANGED;
            rows.push_back(Json::parse(r.dump()));
        }
        SpecJson versionData;
        to_json(versionData, *v);
        versions = Json{{"crypt_fail", 0}, {"network_result", 0}, {"order", 0}, {"data", Json::parse(versionData.dump())}}.dump();
        lang = Json{{"crypt_fail", 0}, {"network_result", 0}, {"order", 0}, {"data", rows}}.dump();
    }
};

struct FaultCase {
    std::string name;
    Reply reply;
};

// Every fault, given the sound answer it stands in for (so that a fault the game took for an
// answer shows as a changed stored copy). The status of an answer is not looked at (the server's
// own refusals come as JSON under a 4xx), so an answer's body is what counts.
std::vector<FaultCase> Faults(const std::string& sound) {
    const std::string html = "<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>";
    auto whole = [](std::string bytes) { return Reply{Reply::Mode::Whole, std::move(bytes)}; };
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
    return {
        {"html error page", whole(Http(502, html, "text/html"))},
        {"html page with 200", whole(Http(200, html, "text/html"))},
        {"error status with a refusal", whole(Http(503, R"({"crypt_fail":0,"network_result":503,"order":0})"))},
        // Where it points, the sound answer waits: a redirect followed would show.
        {"redirect", whole(Http(302, "", "text/html", std::string("Location: ") + ELSEWHERE + "\r\n"))},
        {"truncated body", whole(head + "Content-Length: " + std::to_string(sound.size()) + "\r\n\r\n" +
                                 sound.substr(0, sound.size() / 2))},
        {"truncated without a length", whole(head + "\r\n" + sound.substr(0, sound.size() / 2))},
        {"empty body", whole(Http(200, ""))},
        {"wrong types", whole(Http(200, R"({"crypt_fail":"0","network_result":[0],"order":{},"data":"rows"})"))},
        {"rows that are not records",
         whole(Http(200, R"({"crypt_fail":0,"network_result":0,"order":0,"data":[1,"two",null,[3],true]})"))},
        {"record fields of wrong types",
         whole(Http(200, R"({"crypt_fail":0,"network_result":0,"order":0,"data":[{"key":7,"en":[],"table_version":"x"}]})"))},
        {"json nested past reason", whole(Http(200, std::string(100000, '[') + std::string(100000, ']')))},
        {"huge declared length", whole(head + "Content-Length: 5000000000\r\n\r\n" + sound)},
        {"huge body", Reply{Reply::Mode::Endless, head + "\r\n", 0, 12u << 20, ' '}},
        {"endless", Reply{Reply::Mode::Endless, head + "\r\n", 0, 0, '['}},
        {"reset", Reply{Reply::Mode::Reset, ""}},
        {"one byte a second", Reply{Reply::Mode::Drip, Http(200, sound)}},
        {"answer after 8 s", Reply{Reply::Mode::Late, Http(200, sound), 8.0}},
    };
}

// Whether a request to a path other than `faulted` arrived after the first request to it.
bool SentAfter(const std::vector<std::string>& paths, const std::string& faulted) {
    auto at = std::find(paths.begin(), paths.end(), faulted);
    return at != paths.end() && std::any_of(at + 1, paths.end(), [&](const auto& p) { return p != faulted; });
}

class FaultServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A data folder that already holds a stored copy of the tables.
        ASSERT_EQ(programrun::RunToEnd({TESSARA_BIN, "--headless", "--fast", "--offline", "--autoplay", "1",
                                        "--data-dir", (root / "base").string()},
                                       root / "out.txt", root / "err.txt"),
                  0)
            << programrun::ReadFile(root / "err.txt");
        storedSpec = StoredPref(root / "base", "spec");
        storedVersion = StoredPref(root / "base", "version");
        ASSERT_TRUE(storedSpec && storedVersion);
        levelsBefore = CompletedLevels(root / "base");
    }

    // One run against the server on a copy of the base folder, in a process of its own; the paths
    // the server saw.
    std::vector<std::string> RunAgainst(FaultServer& server, const fs::path& data, const std::string& label) {
        fs::copy(root / "base", data, fs::copy_options::recursive);
        auto usage = programrun::RunOwnTest("FaultServerChild.DISABLED_PlayAgainstTheServer",
                                            {"TESSARA_CHILD_SERVER=" + server.Base(),
                                             "TESSARA_CHILD_DATA=" + data.string()},
                                            root / "out.txt", root / "err.txt");
        EXPECT_EQ(usage.exitCode, 0) << label << "\n" << programrun::ReadFile(root / "err.txt");
        EXPECT_LT(usage.seconds, 20.0) << label;
        EXPECT_EQ(CompletedLevels(data), levelsBefore + 2) << label << ": the game did not play on";
        const std::string out = programrun::ReadFile(root / "out.txt");
        const auto at = out.find("home text: ");
        EXPECT_NE(at, std::string::npos) << label;
        homeText = at == std::string::npos ? "" : out.substr(at + 11, out.find('\n', at) - at - 11);
        return server.Paths();
    }

    void CheckEveryFault(const std::string& faulted);

    TempFolder tmp;
    const fs::path root = tmp.path;
    std::optional<std::string> storedSpec, storedVersion;
    int levelsBefore = 0;
    std::string homeText;  // what the last run's home screen showed
    NewerTables newer;
};

// The game against the server of the running case: the start-up, paced so that a loopback answer
// always comes within the start-up's wait for the server (the frames' clock is virtual, so a bare
// fast run may end the wait before any answer arrived), then two levels played.
TEST(FaultServerChild, DISABLED_PlayAgainstTheServer) {
    const char* server = std::getenv("TESSARA_CHILD_SERVER");
    const char* data = std::getenv("TESSARA_CHILD_DATA");
    if (!server || !data) GTEST_SKIP();
    auto o = HeadlessGame(data);
    o.server = server;
    auto app = Game::CreateApp(o);
    {
        engine::HeadlessRunner runner(*app);
        for (int frame = 0; frame < 60 * 30; ++frame) {
            if (ScreenManager::Instance() && ScreenManager::Instance()->CurrentScreenId() == "main") break;
            runner.Step(1);
            if (NetworkManager::Instance().InFlightCount() > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The text the home screen shows, to tell which tables the game runs on.
    std::printf("home text: %s\n", LocalizingStringManager::Instance().GetLangValue("HOME_PLAY").c_str());
    const int rc = RunJourneyAutoplay(*app, 2);
    app.reset();
    std::fflush(stdout);
    std::_Exit(rc);
}

// The sound answers do change the stored copy: what the fault cases check can see a change.
TEST_F(FaultServerTest, SoundAnswersChangeTheStoredTables) {
    FaultServer server([&](const std::string& path) {
        if (path == VERSION_PATH) return Reply{Reply::Mode::Whole, Http(200, newer.versions)};
        if (path == TABLE_PATH) return Reply{Reply::Mode::Whole, Http(200, newer.lang)};
        return Reply{Reply::Mode::Whole, Http(200, NOTHING_NEW)};
    });
    auto paths = RunAgainst(server, root / "sound", "sound answers");
    EXPECT_TRUE(SentAfter(paths, TABLE_PATH));
    EXPECT_EQ(homeText, NewerTables::CHANGED);
    EXPECT_TRUE(StoredPref(root / "sound", "spec") != storedSpec);
    EXPECT_TRUE(StoredPref(root / "sound", "version") != storedVersion);
}

// Each fault in the answer to one request (or, with none named, to every request), on a copy of
// the base folder each.
void FaultServerTest::CheckEveryFault(const std::string& faulted) {
    int n = 0;
    const bool atVersion = faulted == VERSION_PATH;
    const bool everywhere = faulted.empty();
    const std::string& sound = atVersion || everywhere ? newer.versions : newer.lang;
    for (const auto& fault : Faults(sound)) {
        // Everywhere, the slow ones are left out: the start-up's wait is the only one they test,
        // and the version and table rounds have it.
        if (everywhere && (fault.reply.mode == Reply::Mode::Drip || fault.reply.mode == Reply::Mode::Late)) continue;
        const std::string label =
            std::string(everywhere ? "every answer: " : atVersion ? "version answer: " : "table answer: ") + fault.name;
        FaultServer server([&](const std::string& path) {
            if (path == faulted || (everywhere && path != ELSEWHERE)) return fault.reply;
            if (path == ELSEWHERE) return Reply{Reply::Mode::Whole, Http(200, sound)};
            if (path == VERSION_PATH) return Reply{Reply::Mode::Whole, Http(200, newer.versions)};
            if (path == TABLE_PATH) return Reply{Reply::Mode::Whole, Http(200, newer.lang)};
            return Reply{Reply::Mode::Whole, Http(200, NOTHING_NEW)};
        });
        const fs::path data = root / ("case" + std::to_string(n++));
        auto paths = RunAgainst(server, data, label);
        // Everywhere: the level reports still go out after the start-up's requests failed (a
        // failure drops what was in flight with it, so not every report need arrive).
        EXPECT_TRUE(everywhere ? std::count(paths.begin(), paths.end(), "/tessara/game/game_start") >= 1
                               : SentAfter(paths, faulted))
            << label << ": no request after the fault; asked for " << ::testing::PrintToString(paths);
        EXPECT_EQ(std::count(paths.begin(), paths.end(), ELSEWHERE), 0) << label << ": a redirect was followed";
        EXPECT_FALSE(homeText.empty()) << label;
        EXPECT_NE(homeText, NewerTables::CHANGED) << label << ": the game runs on the broken answer";
        EXPECT_TRUE(StoredPref(data, "spec") == storedSpec) << label << ": the stored tables changed";
        EXPECT_TRUE(StoredPref(data, "version") == storedVersion) << label << ": the stored versions changed";
        fs::remove_all(data);
    }
}

TEST_F(FaultServerTest, EveryFaultInTheVersionAnswerLeavesTheStoredTablesAndTheRequestsGoing) {
    CheckEveryFault(VERSION_PATH);
}

// After a sound version answer that names a newer table.
TEST_F(FaultServerTest, EveryFaultInTheTableAnswerLeavesTheStoredTablesAndTheRequestsGoing) {
    CheckEveryFault(TABLE_PATH);
}

TEST_F(FaultServerTest, EveryFaultInEveryAnswerLeavesTheStoredTablesAndTheRequestsGoing) {
    CheckEveryFault("");
}

}  // namespace
