// The editor's uploads against game servers on 127.0.0.1 that keep a game table: insert then
// update of the same level, the fields in order, a refused upload, and the live sequence that
// switches the transport's address and back.

#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "EditorWorld.h"
#include "ServerThread.h"
#include "editor/EditorPackUpload.h"
#include "engine/Image.h"
#include "engine/ScrollView.h"
#include "engine/Text.h"
#include "server/NetworkManager.h"

namespace {

// FILLED and FILLED_B differ only in the fifth number, 2 against 3, so comparing a row's map_data
// shows which of the two texts reached the server.
const std::string FILLED = "3,3,2,2,2,3,1,3,4,4,4";
const std::string FILLED_B = "3,3,2,2,3,3,1,3,4,4,4";
constexpr const char* PASSWORD = "test-upload-secret";

// A game server holding a game table: load_game answers every row, save_game inserts or updates
// one row when the password matches, as the reference server does.
class TableServer {
public:
    // The given rows are keyed by gid, so two rows with the same gid would leave just the later
    // one.
    explicit TableServer(std::vector<GameTableData> rows = {}) {
        for (auto& r : rows) table[r.gid] = r;
        // The pattern matches every POST path; the handler then picks the command by the end of
        // the path. The lock is held until the handler returns, so a test that sees a request
        // counted also sees its finished effect on the table.
        server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            // Recorded before any check, so Count includes uploads that are refused or answered as
            // busy.
            bodies.push_back({req.path, req.body});
            // With exceptions turned off, a malformed body parses to a discarded value. That is no
            // object, so a bad save_game changes nothing and gets the plain default answer.
            auto body = nlohmann::ordered_json::parse(req.body, nullptr, false);
            nlohmann::ordered_json answer{{"crypt_fail", 0}, {"network_result", 0}, {"order", 0}};
            if (req.path.ends_with("load_game")) {
                // Made an array explicitly, so that an empty table is sent as [] and not as null.
                nlohmann::ordered_json list = nlohmann::ordered_json::array();
                for (auto& [gid, r] : table)
                    list.push_back({{"gid", r.gid}, {"pid", r.pid}, {"lid", r.lid}, {"map_data", r.map_data}});
                answer["data"] = {{"loadGame", list}};
            } else if (req.path.ends_with("save_game") && body.is_object()) {
                // A missing field takes the default given here. A save without a password
                // therefore compares as an empty text and is refused.
                const int gid = body.value("gid", 0);
                const std::string type = body.value("type", "");
                std::string error;
                ++saves;
                // The counter includes the busy answers themselves. With busyEvery at 2, saves 2,
                // 4 and 6 are turned away, and a level sent again right after one gets an odd
                // number and passes. Zero switches this off and also keeps the modulo from
                // dividing by zero.
                if (busyEvery > 0 && saves % busyEvery == 0) {
                    // Too many: the server names its wait, and the level is sent again.
                    ++busyAnswers;
                    res.status = 429;
                    answer["network_result"] = 3;
                    answer["data"] = {{"error", "too_many"}, {"message", "too many uploads"}, {"retry_after", 1}};
                    // This branch leaves early, before the password and gid checks, so it has to
                    // send its own answer; the table stays as it was.
                    res.set_content(answer.dump(), "application/json");
                    return;
                }
                // The first failing check names the error, so a wrong password hides a refused map
                // or a gid conflict. Inserting a known gid and updating an unknown one are both
                // errors, which lets the tests tell whether the editor chose the right type.
                if (body.value("password", "") != PASSWORD)
                    error = "bad_password";
                else if (!refusedMap.empty() && body.value("map_data", "") == refusedMap)
                    error = "bad_field";
                else if (type == "insert" && table.count(gid))
                    error = "gid_exists";
                else if (type == "update" && !table.count(gid))
                    error = "gid_missing";
                if (!error.empty()) {
                    // A bad password gives status 401 with result 2; the other refusals share 409
                    // with result 5 and differ by the error name in data.
                    res.status = error == "bad_password" ? 401 : 409;
                    answer["network_result"] = error == "bad_password" ? 2 : 5;
                    answer["data"] = {{"error", error}, {"message", "the upload was refused (" + error + ")"}};
                } else {
                    // The whole row is replaced, so a field the body leaves out is reset to its
                    // default instead of keeping the old value.
                    table[gid] = {gid, body.value("pid", 0), body.value("lid", 0), body.value("map_data", "")};
                    answer["data"] = {{"gid", gid}, {"result", type == "insert" ? "inserted" : "updated"}};
                }
            }
            res.set_content(answer.dump(), "application/json");
        });
        // Listening starts only after the handler is registered, so no request can arrive without
        // one.
        listener.Listen(server);
    }
    [[nodiscard]] std::string Base() const { return listener.Origin() + "/tessara/"; }
    struct Seen {
        std::string path, body;
    };
    [[nodiscard]] std::vector<Seen> Requests() {
        std::lock_guard<std::mutex> lock(mutex);
        return bodies;
    }
    // Matches by the end of the path, so callers pass the bare command without the base path.
    [[nodiscard]] std::size_t Count(const std::string& command) {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<std::size_t>(std::count_if(bodies.begin(), bodies.end(),
                                                      [&](const Seen& s) { return s.path.ends_with(command); }));
    }
    // Every n-th upload is refused for too many; uploads of that level text are refused outright.
    void Refuse(int everyNth, std::string map) {
        std::lock_guard<std::mutex> lock(mutex);
        busyEvery = everyNth;
        refusedMap = std::move(map);
    }
    [[nodiscard]] int BusyAnswers() {
        std::lock_guard<std::mutex> lock(mutex);
        return busyAnswers;
    }
    [[nodiscard]] std::optional<GameTableData> Row(int gid) {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = table.find(gid);
        if (it == table.end()) return std::nullopt;
        return it->second;
    }

private:
    httplib::Server server;
    std::mutex mutex;
    std::map<int, GameTableData> table;
    std::vector<Seen> bodies;
    int busyEvery = 0;
    int saves = 0;
    int busyAnswers = 0;
    std::string refusedMap;
    // Declared last and so destroyed first, while the server, the mutex and the table that the
    // handler uses still exist.
    ServerThread listener;
};

class LevelUploadTest : public ::testing::Test {
protected:
    TempFolder dir;
};

// The rows are the editor's own levels; what the server holds is given to TableServer separately.
// Without a live server both addresses point at dev, so a test that publishes passes its own.
EditorWorldOptions With(const TableServer& dev, const std::vector<GameTableData>& rows, const TableServer* live = nullptr) {
    EditorWorldOptions o;
    o.rows = rows;
    o.devBase = dev.Base();
    o.liveBase = live ? live->Base() : dev.Base();
    return o;
}

}  // namespace

TEST_F(LevelUploadTest, FirstUploadInsertsAndTheSecondUpdatesTheSameRow) {
    TableServer dev;
    // Pack 2 is on the device but not on the server yet.
    EditorWorld w(dir.path, With(dev, PackRows(2, {FILLED, FILLED_B}, 61)));
    ASSERT_TRUE(w.PumpUntil([&] { return dev.Count("load_game") == 1; }));
    w.SelectPack(1);
    // Levels are picked from zero and packs from one: this is the level that the console calls
    // level 2.
    w.SelectLevel(1);
    w.editor->SendCurrentStageUpdateToServer();
    ASSERT_TRUE(w.PumpUntil([&] { return w.editor->ConsoleLine().starts_with("Uploaded"); }));
    EXPECT_EQ(w.editor->ConsoleLine(), "Uploaded level 2 of pack 2 (insert)");
    auto row = dev.Row(62);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->map_data, FILLED_B);
    // The same level again is an update of that row, not a second insert.
    w.editor->SendCurrentStageUpdateToServer();
    // Waits for the full text, because the line from the first upload already starts with
    // "Uploaded" and would end the wait at once.
    ASSERT_TRUE(w.PumpUntil([&] { return w.editor->ConsoleLine() == "Uploaded level 2 of pack 2 (update)"; }));

    // The body: the base fields, then password, type, gid, pid, lid and map_data in that order.
    auto saves = dev.Requests();
    const auto& last = saves.back();
    // The ordered variant keeps the keys as they were sent; the plain json type would sort them
    // and hide a wrong order.
    auto body = nlohmann::ordered_json::parse(last.body);
    std::vector<std::string> names;
    for (auto it = body.begin(); it != body.end(); ++it) names.push_back(it.key());
    // Only the last six names are compared, so base fields may be added in front without breaking
    // this test.
    const std::vector<std::string> tail(names.end() - 6, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"password", "type", "gid", "pid", "lid", "map_data"}));
    EXPECT_EQ(body["type"], "update");
    EXPECT_EQ(body["password"], PASSWORD);
    EXPECT_EQ(body["gid"], 62);
    // The password never reaches the console line.
    for (const auto& line : w.editor->consoleLog) EXPECT_EQ(line.find(PASSWORD), std::string::npos);
}

TEST_F(LevelUploadTest, PackUploadUsesTheServerIdsOfThatPackOnly) {
    TableServer dev(PackRows(3, {FILLED, FILLED}, 121));
    auto rows = PackRows(1, {FILLED}, 1);
    auto third = PackRows(3, {FILLED_B, FILLED_B}, 121);
    rows.insert(rows.end(), third.begin(), third.end());
    EditorWorld w(dir.path, With(dev, rows));
    // The wait is for the ids to arrive in the editor, not just for the request: they decide
    // between insert and update. An insert of 121 or 122 would be refused with gid_exists and
    // leave FILLED in place.
    ASSERT_TRUE(w.PumpUntil([&] { return w.editor->gidFromServer.size() == 2; }));
    w.SelectPack(2);  // pack "3", second in the list
    w.Tap("Upload");
    ASSERT_TRUE(w.PumpUntil([&] { return dev.Count("save_game") == 2 && dev.Row(122)->map_data == FILLED_B; }));
    EXPECT_EQ(dev.Row(121)->map_data, FILLED_B);
    // Pack 1 exists only in the editor, so a row 1 here would mean that the upload went beyond the
    // selected pack.
    EXPECT_FALSE(dev.Row(1));
}

TEST_F(LevelUploadTest, RefusedUploadSaysSoAndChangesNothingLocally) {
    TableServer dev;
    EditorWorldOptions o = With(dev, PackRows(1, {FILLED}));
    o.uploadPassword = "wrong-password";
    EditorWorld w(dir.path, o);
    ASSERT_TRUE(w.PumpUntil([&] { return dev.Count("load_game") == 1; }));
    w.SelectPack(1);
    // Taken before the upload, to compare with the pack's data after the refusal.
    const auto datas = w.editor->packs.EditTargetPack->datas;
    w.editor->SendCurrentStageUpdateToServer();
    ASSERT_TRUE(w.PumpUntil([&] { return w.editor->ConsoleLine().starts_with("Upload of"); }));
    EXPECT_EQ(w.editor->ConsoleLine(), "Upload of level 1 of pack 1 failed: the upload was refused (bad_password)");
    // A refused level must not be remembered as present on the server.
    EXPECT_TRUE(w.editor->gidFromServer.empty());
    EXPECT_EQ(w.editor->packs.EditTargetPack->datas, datas);
    EXPECT_FALSE(w.editor->packs.EditTargetLevel->IsDirty());
    EXPECT_FALSE(dev.Row(1));
    for (const auto& line : w.editor->consoleLog) EXPECT_EQ(line.find("wrong-password"), std::string::npos);
}

TEST_F(LevelUploadTest, LiveUploadSwitchesToTheLiveServerAndBack) {
    TableServer dev;
    // Live knows gid 1 and dev knows nothing. If the editor went by dev's table, it would insert
    // level 1 and live would refuse it with gid_exists.
    TableServer live(PackRows(1, {FILLED}, 1));
    EditorWorld w(dir.path, With(dev, PackRows(1, {FILLED_B, FILLED}), &live));
    ASSERT_TRUE(w.PumpUntil([&] { return dev.Count("load_game") == 1; }));
    w.SelectPack(1);
    NetworkManager& network = NetworkManager::Instance();
    EXPECT_EQ(network.URL, dev.Base());
    w.Tap("LivePack");
    ASSERT_TRUE(w.editor->LiveUploadRunning());
    // Checked without pumping: the address has already changed when the tap returns.
    EXPECT_EQ(network.URL, live.Base());
    ASSERT_TRUE(w.PumpUntil([&] { return !w.editor->LiveUploadRunning(); }, 20.0));
    EXPECT_EQ(network.URL, dev.Base());
    // Live: the table read first (level 1 known there: an update), then both rows.
    EXPECT_EQ(live.Count("load_game"), 1u);
    EXPECT_EQ(live.Count("save_game"), 2u);
    // Stops the test if a row is missing, since the next check dereferences one.
    ASSERT_TRUE(live.Row(1) && live.Row(2));
    EXPECT_EQ(live.Row(1)->map_data, FILLED_B);
    EXPECT_EQ(dev.Count("save_game"), 0u);
    // And the development server's table is read again at the end.
    ASSERT_TRUE(w.PumpUntil([&] { return dev.Count("load_game") == 2; }));
    EXPECT_EQ(w.editor->ConsoleLine(), "Published 2 of 2 levels; back on the development server");
}

TEST_F(LevelUploadTest, UploadToAServerThatIsGoneSaysSo) {
    std::string gone;
    {
        // The server lives only for this block, which leaves a well-formed address with nothing
        // listening. The failure thus comes from the connection, not from the check of the
        // address.
        TableServer closed;
        gone = closed.Base();
    }
    EditorWorldOptions o;
    o.rows = PackRows(1, {FILLED});
    o.devBase = gone;
    o.liveBase = gone;
    EditorWorld w(dir.path, o);
    w.editor->SendCurrentStageUpdateToServer();
    ASSERT_TRUE(w.PumpUntil([&] { return w.editor->ConsoleLine().starts_with("Upload failed"); }))
        << w.editor->ConsoleLine();
    EXPECT_EQ(w.editor->ConsoleLine(), "Upload failed: the server could not be reached (1 level not sent)");
    EXPECT_TRUE(w.editor->gidFromServer.empty());
}

TEST_F(LevelUploadTest, PackUploadWaitsAsTheServerSaysAndListsEachRefusedLevel) {
    TableServer dev;
    // Four final answers need odd-numbered saves, 1, 3, 5 and 7, so three busy answers fall
    // between them. Level 2, for example, is busy on save 2 and refused as bad_field on save 3.
    dev.Refuse(2, FILLED_B);
    EditorWorld w(dir.path, With(dev, PackRows(5, {FILLED, FILLED_B, FILLED, FILLED}, 241)));
    ASSERT_TRUE(w.PumpUntil([&] { return dev.Count("load_game") == 1; }));
    w.SelectPack(1);
    w.Tap("Upload");
    EditorPackUpload& upload = *w.editor->packUpload.Get();
    ASSERT_TRUE(upload.Running());
    EXPECT_TRUE(upload.progressBar->ActiveSelf());
    ASSERT_TRUE(w.PumpUntil([&] { return !upload.Running(); }, 20.0));

    const PackUploadResult& result = upload.Result();
    EXPECT_EQ(result.Summary(), "uploaded 3 of 4, refused 1");
    // Counts levels, not requests: levels sent again after a busy answer are not added twice.
    EXPECT_EQ(result.sent, 4);
    EXPECT_EQ(result.RefusalLines(),
              (std::vector<std::string>{"refused level 2 of pack 5: the upload was refused (bad_field)"}));
    // Every "too many" was waited out and the level sent again, not counted as refused.
    EXPECT_GE(dev.BusyAnswers(), 2);
    for (int gid : {241, 243, 244}) EXPECT_TRUE(dev.Row(gid)) << gid;
    EXPECT_FALSE(dev.Row(242));
    EXPECT_FALSE(upload.progressBar->ActiveSelf());
    // The bar ends full although one level was refused, so it follows the levels dealt with, not
    // those accepted.
    EXPECT_FLOAT_EQ(upload.progressFill->FillAmount(), 1.0f);
    ASSERT_TRUE(upload.resultPanel->ActiveSelf());
    EXPECT_EQ(upload.resultText->GetText(), "Pack 5: 4 sent, 3 accepted, 1 refused (of 4)");
    engine::Node& rows = upload.refusedList->Content();
    ASSERT_EQ(rows.ChildCount(), 1u);
    EXPECT_EQ(rows.Child(0).GetComponentInChildren<engine::Text>()->GetText(),
              "refused level 2 of pack 5: the upload was refused (bad_field)");
    EXPECT_EQ(w.editor->ConsoleLine(), "Upload of pack 5 incomplete: uploaded 3 of 4, refused 1");
    w.Tap("PackUpload/Result/Close");
    EXPECT_FALSE(upload.resultPanel->ActiveSelf());
}

TEST_F(LevelUploadTest, AnAddressThatIsNoAbsoluteUrlIsRefusedBeforeAnythingIsSent) {
    TableServer dev;
    // Cuts the scheme and keeps host, port and path, so the address still names a listening server
    // that would record a request if one were sent.
    const std::string schemeless = dev.Base().substr(std::string("http://").size());
    EditorWorldOptions o = With(dev, PackRows(1, {FILLED}));
    o.devBase = schemeless;
    o.liveBase = "";
    EditorWorld w(dir.path, o);
    w.SelectPack(1);
    w.editor->SendCurrentStageUpdateToServer();
    // Read straight after the call, without pumping: this refusal does not wait for the network.
    EXPECT_EQ(w.editor->ConsoleLine(), "Upload of level 1 of pack 1 failed: nothing sent, the server address \"" +
                                           schemeless + "\" is not an absolute http(s) URL");
    w.Tap("Upload");
    ASSERT_TRUE(w.PumpUntil([&] { return !w.editor->packUpload->Running(); }));
    EXPECT_EQ(w.editor->packUpload->Result().Summary(), "uploaded 0 of 1, refused 1");
    // The level counts as refused but not as sent, because nothing left the editor.
    EXPECT_EQ(w.editor->packUpload->Result().sent, 0);
    // Publishing with no live address set fails at once and stays on the development server.
    w.Tap("LivePack");
    ASSERT_TRUE(w.PumpUntil([&] { return !w.editor->LiveUploadRunning(); }));
    EXPECT_EQ(w.editor->ConsoleLine(),
              "Publishing failed: nothing sent, the server address \"\" is not an absolute http(s) URL (server_live)");
    EXPECT_EQ(NetworkManager::Instance().URL, schemeless);
    // A few more steps give a late request the chance to show up before the check that none came.
    w.runner->Step(5);
    EXPECT_TRUE(dev.Requests().empty());
}

TEST_F(LevelUploadTest, APublishTheLiveServerRefusesIsReportedAsIncomplete) {
    TableServer dev;
    TableServer live;
    EditorWorldOptions o = With(dev, PackRows(1, {FILLED, FILLED_B}), &live);
    // The live server still answers load_game, which asks for no password, so the refusals come
    // from the saves.
    o.uploadPassword = "not-the-live-password";
    EditorWorld w(dir.path, o);
    w.SelectPack(1);
    w.Tap("LivePack");
    ASSERT_TRUE(w.PumpUntil([&] { return !w.editor->LiveUploadRunning(); }, 20.0));
    EXPECT_EQ(w.editor->ConsoleLine(),
              "Publishing incomplete: Published 0 of 2 levels, refused 2; back on the development server");
    // The address goes back to the development server after a failed publish too.
    EXPECT_EQ(NetworkManager::Instance().URL, dev.Base());
    EXPECT_FALSE(live.Row(1));
}
