/*
 * Sends the game's requests and session logs to a loopback server and checks what arrives: path,
 * encoding, field order and values. A test calls a static send function, pumps frames until a
 * callback or the server's count shows the work is done, and then reads the recorded requests.
 * Replies are checked too, where rows must be turned into typed data. The session log tests point
 * the production address at the same server, so both kinds of traffic land in one list.
 */
#include <gtest/gtest.h>

#include <functional>

#include "LoopbackServer.h"
#include "server/GameServerLogManager.h"
#include "server/NetRequests.h"
#include "server/NetworkManager.h"

using namespace transporttest;

namespace {

// The order counts, because the tests compare whole lists. A request's own fields come after
// these.
const std::vector<std::string> BASE_MEMBERS = {"platform",   "device_id",    "userversion",
                                               "signed_key", "access_token", "onesignal_player_id",
                                               "order",      "zip"};

std::vector<std::string> With(std::vector<std::string> extra) {
    auto names = BASE_MEMBERS;
    names.insert(names.end(), extra.begin(), extra.end());
    return names;
}

// Parsing without exceptions turns a malformed body into a value that is no object, so the result
// is an empty list and the comparison fails cleanly. The names come in sending order only while
// PacketJson keeps insertion order; a type that sorts its keys would put access_token before
// platform.
std::vector<std::string> JsonOrder(const std::string& body) {
    std::vector<std::string> names;
    auto doc = PacketJson::parse(body, nullptr, false);
    if (doc.is_object())
        for (const auto& [k, v] : doc.items()) names.push_back(k);
    return names;
}

}  // namespace

TEST(NetRequests, EachRequestGoesToItsSubAddressWithItsFields) {
    TransportFixture f;
    // One request and what the server must see of it. The list in members is complete and ordered,
    // while values holds just the fields whose content is checked; json tells a JSON body from a
    // URL-encoded one.
    struct Case {
        std::string path;
        bool json;
        std::vector<std::string> members;
        std::vector<std::pair<std::string, std::string>> values;
        std::function<void(std::function<void()>)> send;
    };
    // Fits a plain done() to the callback type of whichever request is sent. The reply is ignored,
    // so a null one ends the wait as well.
    auto any = [](std::function<void()> done) { return [done](const auto*) { done(); }; };
    const std::vector<Case> cases = {
        {"/tessara/game/game_start",
         false,
         With({"gid"}),
         {{"gid", "125"}},
         [&](auto done) { NetRequestLevelStart::Request(any(done), 125); }},
        {"/tessara/game/game_end",
         false,
         With({"gid"}),
         {{"gid", "125"}},
         [&](auto done) { NetRequestLevelComplete::Request(any(done), 125); }},
        {"/tessara/shop/set_user_payment",
         false,
         With({"price", "currency_code", "currency_price", "product_id", "receipt"}),
         {{"price", "499"},
          {"currency_code", "EUR"},
          {"currency_price", "4.99"},
          {"product_id", "coins_1"},
          {"receipt", "r-1"},
          {"device_id", "dev-1"}},
         [&](auto done) {
             // The arguments run product, currency, currency price, price, which is not the order
             // of the fields. The device passed here must not be sent: the expected device_id is
             // dev-1, from the provider the fixture set.
             NetworkRequestUserPayment::Request(any(done), "coins_1", "EUR", "4.99", "499", "other-device",
                                                "r-1");
         }},
        {"/tessara/shop/set_user_subscription",
         false,
         With({"price", "currency_code", "currency_price", "product_id", "receipt", "free_day"}),
         {{"price", "299"}, {"product_id", "sub_w"}, {"free_day", "3"}, {"device_id", "dev-1"}},
         [&](auto done) {
             NetworkRequestSubscribe::Request(any(done), "sub_w", "USD", "2.99", "299", "x", "r-2", 3);
         }},
        {"/tessara/load_game",
         true,
         With({"gid"}),
         {{"gid", "0"}},
         [&](auto done) { NetRequestLoadGameTable::Request(any(done), 0); }},
        {"/tessara/save_game",
         true,
         With({"password", "type", "gid", "pid", "lid", "map_data"}),
         {{"password", "zu_ro_mv_lint?"},
          {"type", "insert"},
          {"gid", "61"},
          {"pid", "2"},
          {"lid", "1"},
          {"map_data", "2,2,2,2,3,3"}},
         [&](auto done) {
             // The table data is gid 61, pid 2, lid 1 and the map. The password is not an
             // argument; it comes from the settings.
             NetRequestSaveGameTable::Request(any(done), GameTableData{61, 2, 1, "2,2,2,2,3,3"}, "insert");
         }},
    };
    // Each case waits for its reply before the next one is sent, so request i in the server's list
    // belongs to case i. A stray extra request would shift all later cases.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.path);
        bool done = false;
        // Cleared by hand so that the check after the send proves this very request raised the
        // flag.
        NetworkManager::Instance().IsConnecting = false;
        c.send([&] { done = true; });
        EXPECT_TRUE(NetworkManager::Instance().IsConnecting);
        ASSERT_TRUE(f.PumpUntil([&] { return done; }));
        auto seen = f.server.Requests().at(i);
        EXPECT_EQ(seen.path, c.path);
        if (c.json) {
            EXPECT_EQ(seen.contentType, "application/json");
            EXPECT_EQ(JsonOrder(seen.body), c.members);
            auto doc = PacketJson::parse(seen.body);
            for (const auto& [name, value] : c.values) {
                const auto& member = doc.at(name);
                // Strings are compared without their quotes and other values by their JSON text,
                // so a gid of 0 and a gid of "0" both match "0".
                EXPECT_EQ(member.is_string() ? member.get<std::string>() : member.dump(), value) << name;
            }
        } else {
            EXPECT_TRUE(seen.IsUrlEncoded());
            EXPECT_EQ(seen.FieldOrder(), c.members);
            for (const auto& [name, value] : c.values) EXPECT_EQ(seen.Field(name), value) << name;
        }
    }
}

TEST(NetRequests, ResumeIsSentWithoutACallbackAndLongReceiptsGoMultipart) {
    TransportFixture f;
    NetRequestResume::Request();
    bool paid = false;
    NetworkRequestUserPayment::Request([&](const ResPacketBase*) { paid = true; }, "coins_1", "EUR", "4.99",
                                       "499", "", std::string(300, 'R'));
    // The callback reports on the payment alone. Resume has none, so its end shows only in the
    // in-flight count, and both conditions are needed before the requests are read.
    ASSERT_TRUE(f.PumpUntil([&] { return paid && NetworkManager::Instance().InFlightCount() == 0; }));
    auto seen = f.server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    // Both requests are under way together and may arrive in either order, so they are told apart
    // by path.
    auto& resume = seen[0].path == "/tessara/resume" ? seen[0] : seen[1];
    auto& payment = seen[0].path == "/tessara/resume" ? seen[1] : seen[0];
    EXPECT_EQ(resume.path, "/tessara/resume");
    EXPECT_EQ(resume.FieldOrder(), BASE_MEMBERS);
    EXPECT_TRUE(payment.IsMultipart());
    EXPECT_EQ(payment.Field("receipt"), std::string(300, 'R'));
    EXPECT_EQ(payment.Field("product_id"), "coins_1");
}

TEST(NetRequests, EditorLoadHandsOverTheGameTableRows) {
    TransportFixture f;
    // The rows are uneven on purpose: the first has an unknown member, the second has its gid as a
    // string and lacks lid and map_data. They must load as gid 2 and an empty map.
    f.server.SetAnswer(
        "/tessara/load_game",
        {R"({"crypt_fail":0,"network_result":1,"order":0,"data":{"loadGame":[)"
         R"({"gid":1,"pid":1,"lid":1,"map_data":"2,2,2,2,2,2","extra":1},{"gid":"2","pid":1}]}})"});
    std::optional<ResPacketLoadGameTable> got;
    NetRequestLoadGameTable::Request(
        [&](const ResPacketLoadGameTable* res) {
            // The packet is copied so that the checks do not depend on how long the pointer stays
            // valid. A null reply leaves got empty and the wait runs out.
            if (res) got = *res;
        },
        0);
    ASSERT_TRUE(f.PumpUntil([&] { return got.has_value(); }));
    ASSERT_EQ(got->data.loadGame.size(), 2u);
    EXPECT_EQ(got->data.loadGame[0].map_data, "2,2,2,2,2,2");
    EXPECT_EQ(got->data.loadGame[1].gid, 2);
    EXPECT_EQ(got->data.loadGame[1].map_data, "");
    EXPECT_EQ(got->network_result, 1);
}

TEST(NetRequests, UploadPasswordComesFromTheSettings) {
    TransportFixture f;
    tables::Settings::Instance().Set("upload_password", "other-secret-1");
    ReqPacketSaveGameTable custom(3, 1, 3, "m", "update");
    EXPECT_EQ(custom.password, "other-secret-1");
    EXPECT_EQ(custom.type, "update");
    tables::Settings::Install(tables::Settings());
    EXPECT_EQ(ReqPacketSaveGameTable(3, 1, 3, "m", "update").password, "zu_ro_mv_lint?");
}

// The member f is built before the constructor body runs, so the body changes settings the fixture
// has already installed, with server_live still empty.
class SessionLogTest : public ::testing::Test {
protected:
    // The production base is the loopback server too.
    SessionLogTest() { tables::Settings::Instance().Set("server_live", f.server.Base()); }
    // Gives the logs sent to one path, in order of arrival, and checks on the way that each is a
    // form whose single field holds the JSON.
    std::vector<PacketJson> Logs(const std::string& path) {
        std::vector<PacketJson> out;
        for (const auto& s : f.server.Requests()) {
            if (s.path != path) continue;
            EXPECT_TRUE(s.IsUrlEncoded());
            EXPECT_EQ(s.FieldOrder(), std::vector<std::string>{"reqData"});
            out.push_back(PacketJson::parse(s.Field("reqData")));
        }
        return out;
    }
    TransportFixture f;
};

TEST_F(SessionLogTest, FirstLogAtStartAndResumeLogOnlyAfterThirtyMinutes) {
    // The id is static and outlives a test, so a leftover one would show up in the first log.
    GameServerLogManager::AdvertisingID().clear();
    std::function<void(std::string)> answerAdId;
    GameServerLogManager::SetAdvertisingIdSource(
        [&](std::function<void(std::string)> cb) { answerAdId = cb; });
    auto& log = GameServerLogManager::Instance();
    f.Frame();  // Start
    ASSERT_TRUE(answerAdId);
    answerAdId("ad-42");  // comes after the first log has gone
    ASSERT_TRUE(f.PumpUntil([&] { return f.server.Count() == 1 && log.InFlightCount() == 0; }));

    // Two separate absences, made by moving the wall clock: 29 minutes must send nothing and 31
    // must send one log, which brings the count to 2.
    for (int minutes : {29, 31}) {
        f.app->GetWorld().AppPause();
        f.app->GetClock().AdvanceWallClock(std::chrono::minutes(minutes));
        f.app->GetWorld().AppResume();
    }
    ASSERT_TRUE(f.PumpUntil([&] { return f.server.Count() == 2 && log.InFlightCount() == 0; }));
    // Gives a wrong third log time to arrive before the logs are counted.
    f.PumpFor(0.1);

    auto logs = Logs("/tessara/");
    ASSERT_EQ(logs.size(), 2u);
    std::vector<std::string> names;
    for (const auto& [k, v] : logs[0].at("COMMON").items()) names.push_back(k);
    EXPECT_EQ(names, (std::vector<std::string>{"platform", "project", "deviceId", "adId", "byEvent",
                                               "onesignal_player_id"}));
    EXPECT_EQ(logs[0]["COMMON"]["byEvent"], "first");
    EXPECT_EQ(logs[0]["COMMON"]["adId"], "");
    EXPECT_EQ(logs[0]["COMMON"]["deviceId"], "dev-1");
    EXPECT_EQ(logs[0]["COMMON"]["project"], "tessara");
    EXPECT_EQ(logs[0]["COMMON"]["onesignal_player_id"], PUSH_ID);
    EXPECT_EQ(logs[1]["COMMON"]["byEvent"], "resume");
    EXPECT_EQ(logs[1]["COMMON"]["adId"], "ad-42");
    // The installed source refers to the local answerAdId, so it has to be replaced before this
    // function returns.
    GameServerLogManager::SetAdvertisingIdSource({});
}

TEST_F(SessionLogTest, InAppLogGoesToPaymentAndNothingGoesOutWithoutAProductionServer) {
    GameServerLogManager::SendInAppLog("GPA.1", "499", std::string(400, 'q'));
    ASSERT_TRUE(f.PumpUntil([&] { return Logs("/tessara/payment").size() == 1; }));
    auto body = Logs("/tessara/payment")[0];
    EXPECT_EQ(body["COMMON"]["byEvent"], "");
    EXPECT_EQ(body["DATA"],
              (PacketJson{{"price", "499"}, {"order_id", "GPA.1"}, {"receipt", std::string(400, 'q')}}));

    // Lets the first log finish, so that the count taken next stands still.
    f.PumpUntil([&] { return GameServerLogManager::Instance().InFlightCount() == 0; });
    auto before = f.server.Count();
    tables::Settings::Instance().Set("server_live", "");
    tables::Settings::Instance().Set("server_url", "");
    GameServerLogManager::SendInAppLog("GPA.2", "1", "r");
    // There is no event to wait for when nothing is sent, so frames run for a fixed time instead.
    f.PumpFor(0.2);
    EXPECT_EQ(f.server.Count(), before);
}
