/*
 * Runs the whole game headless against a loopback HTTP server and checks that a changed text
 * reaches the home screen. The server builds its two answers once, from the packaged tables: a
 * version list in which only "lang" is one higher, and the text rows with one English cell
 * replaced. The game is then stepped until the "main" screen is current. The test passes if "lang"
 * was the one table requested and some text on that screen equals the new wording.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "ServerThread.h"
#include "TempFolder.h"
#include "app/CommandLine.h"
#include "app/Game.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "engine/headless/HeadlessRunner.h"
#include "server/FirstLoadObject.h"
#include "shell/ScreenManager.h"
#include "tables/GameSpec.h"

namespace {

// A loopback game server that has a newer text table than the one packaged with the program.
class NewerTextsServer {
public:
    explicit NewerTextsServer(const std::string& key, const std::string& text) {
        engine::Resources resources{std::filesystem::path(TESSARA_RESOURCES_DIR)};
        auto versions = PacketSpecDataVersion::FromJsonText(
            *FirstLoadObject::Decipher(*resources.LoadText("TableVersions")));
        auto spec = GameSpec::FromJsonText(*FirstLoadObject::Decipher(*resources.LoadText("LocalSpec")));
        // One above the packaged number is enough to make this table differ; the others keep
        // theirs, so the game has no reason to request them.
        versions->GetTableByName("lang").table_version += 1;
        SpecJson rows = SpecJson::array();
        for (const auto& row : spec->spec_lang) {
            SpecJson r;
            to_json(r, row);
            // Every row is sent, changed or not, so the answer is a full table. A key that matches
            // no row would leave the texts as packaged.
            if (r["key"] == key) r["en"] = text;
            rows.push_back(r);
        }
        SpecJson versionData;
        to_json(versionData, *versions);
        versionAnswer = SpecJson{{"crypt_fail", 0}, {"network_result", 0}, {"order", 0}, {"data", versionData}}.dump();
        langAnswer = SpecJson{{"crypt_fail", 0}, {"network_result", 0}, {"order", 0}, {"data", rows}}.dump();

        server.set_keep_alive_max_count(1);
        server.Post("/tessara/spec/get_spec_data_version", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(versionAnswer, "application/json");
        });
        server.Post("/tessara/spec/get_spec_data", [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on the HTTP server's threads while the test reads the list through
            // Requested(), so both take the lock.
            std::lock_guard lock(mutex);
            requested.push_back(req.has_param("data") ? req.get_param_value("data") : "");
            res.set_content(requested.back() == "lang" ? langAnswer : std::string(), "application/json");
        });
        // Listening starts last, once both answers and both routes are in place.
        listener.Listen(server);
    }
    [[nodiscard]] std::string Url() const { return listener.Origin() + "/tessara/"; }
    [[nodiscard]] std::vector<std::string> Requested() {
        std::lock_guard lock(mutex);
        return requested;
    }

private:
    httplib::Server server;
    std::string versionAnswer, langAnswer;
    std::mutex mutex;
    std::vector<std::string> requested;
    // Declared last and so destroyed first, while the server, answers and mutex that the handlers
    // use still exist.
    ServerThread listener;
};

bool ShowsText(engine::Node& root, const std::string& wanted) {
    std::vector<engine::Text*> texts;
    root.GetComponentsInChildren<engine::Text>(texts);
    for (auto* t : texts)
        if (t->GetText() == wanted) return true;
    return false;
}

TEST(ServerSyncE2E, ANewerTextTableFromTheServerShowsOnTheHomeScreen) {
    NewerTextsServer server("HOME_PLAY", "Let's go");
    TempFolder tmp;
    const auto data = tmp.path / "data";  // a new player's: not made yet
    {
        CommandLine::Options o;
        o.headless = true;
        o.dataDir = data;
        o.server = server.Url();
        auto app = Game::CreateApp(o);
        // Paced at 60 frames a second of real time, as the program runs: the 5-second wait for
        // the server is real time, however busy the machine.
        engine::HeadlessRunner::Options paced;
        paced.fast = false;
        engine::HeadlessRunner runner(*app, paced);
        ASSERT_TRUE(runner.StepUntil(
            [] { return ScreenManager::Instance() && ScreenManager::Instance()->CurrentScreenId() == "main"; },
            60 * 6));
        runner.Step(5);
        // Comparing the whole list also catches a repeated request or one for another table.
        EXPECT_EQ(server.Requested(), std::vector<std::string>{"lang"});
        EXPECT_TRUE(ShowsText(ScreenManager::Instance()->CurrentScreen()->GetNode(), "Let's go"));
    }
}

}  // namespace
