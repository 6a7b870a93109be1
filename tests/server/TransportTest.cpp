/*
 * Sends web commands to a local test server and checks both the bytes that go out and what reaches
 * the caller. A command is made from a request packet and a callback, pushed to NetworkManager,
 * and the test then pumps until the callback has run or nothing is in flight. A null packet in the
 * callback means an answer that could not be parsed, while after a transport failure the callback
 * does not run at all. Where only parsing and delivery matter, a command is handed its body and
 * completed without the network.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "LoopbackServer.h"
#include "economy/PlayerDataManager.h"
#include "platform/Gzip.h"
#include "server/GameSettings.h"
#include "server/NetRequests.h"
#include "server/NetworkManager.h"
#include "server/Packets.h"
#include "server/WebCommand.h"

using namespace transporttest;

namespace {

// An answer with a payload of its own, to see which members a parse fills.
struct ResPacketProbe : ResPacketBase {
    // These defaults are what a test sees when the answer lacks the member.
    int count = 0;
    std::string name;
    void ReadJson(const PacketJson& j) override {
        // The base reads its members first. Without this call order would keep its default
        // whatever the answer says.
        ResPacketBase::ReadJson(j);
        PacketField::Read(j, "count", count);
        PacketField::Read(j, "name", name);
    }
};

// An answer that vetoes its own delivery when "bad" is set.
struct ResPacketVeto : ResPacketBase, IPacketBaseError {
    int bad = 0;
    void ReadJson(const PacketJson& j) override {
        ResPacketBase::ReadJson(j);
        PacketField::Read(j, "bad", bad);
    }
    // Consulted on delivery: true withholds the packet from the callback, except when crypt_fail
    // is 1.
    [[nodiscard]] bool IsError() const override { return bad != 0; }
};

// A request whose text can have any length. The base members are written first, so text is the
// last field of the body.
struct ReqPacketText : ReqPacketBase {
    std::string text;
    void WriteJson(PacketJson& j) const override {
        ReqPacketBase::WriteJson(j);
        PacketField::Write(j, "text", text);
    }
};

// The base members in the order they are sent. It has to match what ReqPacketBase writes, as the
// field order is compared exactly.
const std::vector<std::string> BASE_MEMBERS = {"platform",   "device_id",    "userversion",
                                               "signed_key", "access_token", "onesignal_player_id",
                                               "order",      "zip"};

}  // namespace

TEST(Transport, FormAndJsonBodiesCarryMembersInOrderWithEmptyStrings) {
    TransportFixture f;
    auto req = std::make_shared<ReqPacketLevelStart>();
    // One request object serves both commands, so the difference between the bodies comes from
    // MakeForm and MakeCommand alone.
    req->gid = 7;
    int answers = 0;
    auto form =
        WebCommand<ResPacketBase>::MakeForm("game/game_start", req, [&](const ResPacketBase*) { ++answers; });
    auto json =
        WebCommand<ResPacketBase>::MakeCommand("load_game", req, [&](const ResPacketBase*) { ++answers; });
    EXPECT_EQ(form->URL, f.server.Base() + "game/game_start");
    auto& network = NetworkManager::Instance();
    network.PushWebCommand(form);
    // Waiting for this answer before pushing the next command fixes the order of the recorded
    // requests: seen[0] is the form, seen[1] the JSON.
    ASSERT_TRUE(f.PumpUntil([&] { return answers == 1; }));
    network.PushWebCommand(json);
    ASSERT_TRUE(f.PumpUntil([&] { return answers == 2; }));

    auto seen = f.server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    // Empty members stay in the body as "signed_key=" and are not left out. The members of the
    // derived packet, here gid, follow those of the base.
    const std::string members =
        "platform=android&device_id=dev-1&userversion=100000&signed_key=&access_token=&"
        "onesignal_player_id=" +
        std::string(PUSH_ID) + "&order=0&zip=0";
    EXPECT_EQ(seen[0].path, "/tessara/game/game_start");
    EXPECT_TRUE(seen[0].IsUrlEncoded());
    EXPECT_EQ(seen[0].body, members + "&gid=7");
    EXPECT_EQ(seen[0].expect, "");

    // In JSON the int members order, zip and gid are bare numbers, while userversion is quoted
    // because it is a text.
    const std::string jsonText = R"({"platform":"android","device_id":"dev-1","userversion":"100000",)"
                                 R"("signed_key":"","access_token":"","onesignal_player_id":")" +
                                 std::string(PUSH_ID) + R"(","order":0,"zip":0,"gid":7})";
    EXPECT_EQ(seen[1].path, "/tessara/load_game");
    EXPECT_EQ(seen[1].contentType, "application/json");
    // The length is that of the exact JSON text, so an added space or line end would show here as
    // well.
    EXPECT_EQ(seen[1].contentLength, std::to_string(jsonText.size()));
    EXPECT_EQ(seen[1].body, jsonText);
    EXPECT_EQ(seen[1].expect, "");
}

TEST(Transport, FormSwitchesToMultipartWhenAValuePasses256Characters) {
    TransportFixture f;
    int answers = 0;
    // The two lengths sit on either side of the limit: 256 characters still go out URL-encoded,
    // 257 switch the whole form to multipart.
    for (std::size_t length : {std::size_t{256}, std::size_t{257}}) {
        auto req = std::make_shared<ReqPacketText>();
        req->text = std::string(length, 'x');
        NetworkManager::Instance().PushWebCommand(
            WebCommand<ResPacketBase>::MakeForm("t", req, [&](const ResPacketBase*) { ++answers; }));
        // Subtracting 255 turns the lengths into the expected answer counts: 256 gives 1 and 257
        // gives 2.
        ASSERT_TRUE(f.PumpUntil([&] { return answers == static_cast<int>(length) - 255; }));
    }
    auto seen = f.server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].IsUrlEncoded());
    // Copied because the shared list is constant and this request has one more field at its end.
    auto order = BASE_MEMBERS;
    order.push_back("text");
    EXPECT_EQ(seen[0].FieldOrder(), order);
    EXPECT_EQ(seen[0].Field("text"), std::string(256, 'x'));
    EXPECT_TRUE(seen[1].IsMultipart()) << seen[1].contentType;
    EXPECT_EQ(seen[1].Field("text"), std::string(257, 'x'));
    // Empty texts are still sent as fields in the multipart form.
    EXPECT_EQ(seen[1].Field("signed_key"), "");
    // Eight base members and text make nine parts, so no empty member was dropped.
    EXPECT_EQ(seen[1].parts.size(), order.size());
}

TEST(Transport, AnswersParseLenientlyAndEmptyOrForeignBodiesGiveNull) {
    TransportFixture f;
    struct Case {
        std::string body;
        int status;
        bool parsed;
        int order, count;
        std::string name;
    };
    // Bodies that hold no JSON object give a null answer. In the accepted ones "5" becomes the int
    // 5 and 12 becomes the text "12".
    const Case cases[] = {
        {"", 200, false, 0, 0, ""},
        {"  \r\n ", 200, false, 0, 0, ""},
        {"<html>busy</html>", 200, false, 0, 0, ""},
        {"[1,2]", 200, false, 0, 0, ""},
        {R"({"order":3,"count":"5","extra":{"deep":[1]},"name":"n"})", 200, true, 3, 5, "n"},
        {" \n{\"crypt_fail\":1}\n", 200, true, 0, 0, ""},     // trimmed; absent members keep defaults
        {R"({"order":9,"name":12})", 500, true, 9, 0, "12"},  // status is not looked at
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Each case has a path of its own. The number is increased only when the command is made
        // below, so both use the same one.
        std::string path = "/tessara/answer" + std::to_string(i);
        f.server.SetAnswer(path, {c.body, c.status});
        // A null answer leaves got empty too, so this flag is needed to tell it from a callback
        // that has not run.
        bool called = false;
        std::optional<ResPacketProbe> got;
        NetworkManager::Instance().PushWebCommand(WebCommand<ResPacketProbe>::MakeForm(
            "answer" + std::to_string(i++), std::make_shared<ReqPacketBase>(),
            [&](const ResPacketProbe* res) {
                called = true;
                // The packet is copied because the checks run after the callback has returned,
                // when the pointer need no longer be valid.
                if (res) got = *res;
            }));
        ASSERT_TRUE(f.PumpUntil([&] { return called; }));
        ASSERT_EQ(got.has_value(), c.parsed);
        if (!got) continue;
        EXPECT_EQ(got->order, c.order);
        EXPECT_EQ(got->count, c.count);
        EXPECT_EQ(got->name, c.name);
        // The stored text is the body as received, including the spaces and line ends that were
        // trimmed for parsing.
        EXPECT_EQ(got->originalJson, c.body);
    }
}

TEST(Transport, CompressedAnswersAreInflatedBeforeParsing) {
    TransportFixture f;
    const std::string text = R"({"order":4,"name":"caf\u00e9 \u00e9t\u00e9"})";
    f.server.SetAnswer("/tessara/zip", {platform::Gzip::Compress(text)});
    // Twelve bytes cover the ten-byte fixed gzip header and hardly any data, so the stream starts
    // properly but cannot be completed.
    f.server.SetAnswer("/tessara/cut", {platform::Gzip::Compress(text).substr(0, 12)});
    std::vector<std::optional<ResPacketProbe>> got;
    for (const char* sub : {"zip", "cut"}) {
        auto req = std::make_shared<ReqPacketBase>();
        // The zip member asks for a compressed answer and also makes the command expect one, as
        // IsRetComressed shows.
        req->zip = 1;
        auto cmd = WebCommand<ResPacketProbe>::MakeForm(sub, req, [&](const ResPacketProbe* res) {
            // A failed parse adds an empty entry instead of nothing, so each request yields one
            // entry and the wait below can count them.
            got.push_back(res ? std::optional<ResPacketProbe>(*res) : std::nullopt);
        });
        EXPECT_TRUE(cmd->IsRetComressed);
        NetworkManager::Instance().PushWebCommand(cmd);
        ASSERT_TRUE(f.PumpUntil([&] { return got.size() == (sub[0] == 'z' ? 1u : 2u); }));
    }
    ASSERT_TRUE(got[0].has_value());
    EXPECT_EQ(got[0]->order, 4);
    EXPECT_EQ(got[0]->name, "caf\xc3\xa9 \xc3\xa9t\xc3\xa9");
    // originalJson holds the inflated text, not the compressed bytes.
    EXPECT_EQ(got[0]->originalJson, text);
    EXPECT_FALSE(got[1].has_value());  // a truncated stream is a failed parse
}

TEST(Transport, OfflineDropsWithoutTrafficWhilePendingVerificationSends) {
    TransportFixture f;
    auto& network = NetworkManager::Instance();
    auto& checker = IRVManager::Instance().Checker();
    int calls = 0;
    auto make = [&] {
        return WebCommand<ResPacketBase>::MakeForm("game/game_end", std::make_shared<ReqPacketBase>(),
                                                   [&](const ResPacketBase*) { ++calls; });
    };

    checker.SetStatus(platform::NetStatus::Offline);
    // Set by hand, so that the check after the push shows the dropped command switching it off
    // again.
    network.IsConnecting = true;
    network.PushWebCommand(make());
    EXPECT_FALSE(network.IsConnecting);
    EXPECT_EQ(network.InFlightCount(), 0u);
    // That nothing happens cannot be awaited by a condition, so the test pumps for a fixed time
    // before looking.
    f.PumpFor(0.3);
    EXPECT_EQ(f.server.Count(), 0u);
    EXPECT_EQ(calls, 0);

    // Of the states tried here only Offline holds a command back. An unfinished or failed
    // verification still lets it through.
    for (auto state : {platform::NetStatus::PendingVerification, platform::NetStatus::Error}) {
        checker.SetStatus(state);
        int before = calls;
        network.PushWebCommand(make());
        ASSERT_TRUE(f.PumpUntil([&] { return calls == before + 1; }));
    }
    // The two requests are those of the loop: the command dropped while offline was not kept and
    // sent later.
    EXPECT_EQ(f.server.Count(), 2u);
}

TEST(Transport, OneTimeOutAbandonsEveryRequestInFlight) {
    TransportFixture f;
    // The third value delays the answer. Both delays are longer than the short limit given to the
    // first command.
    f.server.SetAnswer("/tessara/slow", {"{}", 200, 900});
    f.server.SetAnswer("/tessara/later", {"{}", 200, 400});
    auto& network = NetworkManager::Instance();
    int calls = 0;
    auto make = [&](const char* sub) {
        return WebCommand<ResPacketBase>::MakeForm(sub, std::make_shared<ReqPacketBase>(),
                                                   [&](const ResPacketBase*) { ++calls; });
    };
    // The limits in force at the push count for that command: slow gets 0.2, while later, pushed
    // after the change, gets 5.0 and would not expire by itself.
    network.SetHttpTimeouts(2.0, 0.2);
    network.IsConnecting = true;
    network.PushWebCommand(make("slow"));
    network.SetHttpTimeouts(2.0, 5.0);
    network.PushWebCommand(make("later"));  // would answer after the first has timed out
    EXPECT_EQ(network.InFlightCount(), 2u);
    // Both leave together: the first one's timeout also discards later, although its own limit has
    // not been reached.
    ASSERT_TRUE(f.PumpUntil([&] { return network.InFlightCount() == 0; }));
    EXPECT_FALSE(network.IsConnecting);
    // Pumps past the moment when later would have been answered, to show that its callback stays
    // silent.
    f.PumpFor(0.6);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(f.server.Count(), 2u);

    // The transport carries on with the next command.
    network.PushWebCommand(make("after"));
    ASSERT_TRUE(f.PumpUntil([&] { return calls == 1; }));
}

// An endless answer is cut at the answer limit and counts as a transport failure; the polling
// routine lives on, so later commands are sent and answered.
TEST(Transport, AnEndlessAnswerIsATransportFailureAndTheTransportCarriesOn) {
    TransportFixture f;
    // A limit of half a megabyte is reached quickly. It is set before the push so that it applies
    // to this command.
    tables::Settings::Instance().Set("http_max_answer_bytes", std::to_string(512 * 1024));
    f.server.SetAnswer("/tessara/endless", {"", 200, 0, true});
    auto& network = NetworkManager::Instance();
    std::vector<std::string> delivered;
    auto make = [&](const std::string& sub) {
        // sub is captured by value because the parameter is gone by the time the answer arrives.
        // delivered outlives the commands and can be a reference.
        return WebCommand<ResPacketBase>::MakeForm(sub, std::make_shared<ReqPacketBase>(),
                                                   [&delivered, sub](const ResPacketBase*) { delivered.push_back(sub); });
    };
    network.IsConnecting = true;
    network.PushWebCommand(make("endless"));
    // Waits on the in-flight count, as a failed transfer never runs the callback. The larger time
    // allowance leaves room to stream up to the limit.
    ASSERT_TRUE(f.PumpUntil([&] { return network.InFlightCount() == 0; }, 10.0));
    EXPECT_FALSE(network.IsConnecting);
    EXPECT_TRUE(delivered.empty());

    network.PushWebCommand(make("game/game_start"));
    ASSERT_TRUE(f.PumpUntil([&] { return delivered.size() == 1; }));
    EXPECT_EQ(delivered[0], "game/game_start");
}

// A caller whose handler throws loses its own answer only: the routine that polls the transport
// keeps running and delivers the next one.
TEST(Transport, AThrowingHandlerDoesNotEndThePolling) {
    TransportFixture f;
    auto& network = NetworkManager::Instance();
    int calls = 0;
    network.PushWebCommand(WebCommand<ResPacketBase>::MakeForm(
        "a", std::make_shared<ReqPacketBase>(), [&](const ResPacketBase*) {
            // Counted before the throw, so the test can tell that the handler was entered.
            ++calls;
            throw std::bad_alloc();
        }));
    // The second condition matters: the command must be taken off the in-flight list even though
    // its handler did not return normally.
    ASSERT_TRUE(f.PumpUntil([&] { return calls == 1 && network.InFlightCount() == 0; }));
    network.PushWebCommand(WebCommand<ResPacketBase>::MakeForm("b", std::make_shared<ReqPacketBase>(),
                                                               [&](const ResPacketBase*) { ++calls; }));
    ASSERT_TRUE(f.PumpUntil([&] { return calls == 2; }));
}

TEST(Transport, AnswersArriveInTheirOwnOrderAndSkipDestroyedOwners) {
    TransportFixture f;
    f.server.SetAnswer("/tessara/slow", {"{}", 200, 300});
    f.server.SetAnswer("/tessara/owned", {"{}", 200, 150});
    auto& network = NetworkManager::Instance();
    std::vector<std::string> order;
    auto make = [&](const std::string& sub) {
        return WebCommand<ResPacketBase>::MakeForm(
            sub, std::make_shared<ReqPacketBase>(),
            [&order, sub](const ResPacketBase*) { order.push_back(sub); });
    };
    network.PushWebCommand(make("slow"));
    network.PushWebCommand(make("fast"));
    auto owned = make("owned");
    auto& holder = f.app->GetWorld().CreateRoot("owner");
    // Ties delivery to the node: once it is destroyed, the answer is dropped and the callback with
    // its captures is left alone.
    owned->BindOwner(holder);
    network.PushWebCommand(owned);
    // Destroyed before any pumping, so the owner is gone when the answer comes in.
    holder.Destroy();
    // The owned command never reports back, so only the in-flight count can tell that all three
    // are finished.
    ASSERT_TRUE(f.PumpUntil([&] { return network.InFlightCount() == 0; }));
    // Arrival decides the order, not the push: slow was sent first but its answer is delayed.
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "slow"}));
}

TEST(Transport, DeliveryVetoAndNullAnswers) {
    TransportFixture f;
    struct Case {
        std::string body;
        bool delivered;
    };
    // A set "bad" blocks delivery for crypt_fail 0 and -1, while 1 lets the packet through all the
    // same. An empty body yields no packet that could object.
    const Case cases[] = {
        {R"({"bad":1,"crypt_fail":0})", false},
        {R"({"bad":1,"crypt_fail":-1})", false},
        {R"({"bad":1,"crypt_fail":1})", true},
        {R"({"bad":0})", true},
        {"", true},  // null answer still reaches the callback
    };
    for (const auto& c : cases) {
        bool called = false;
        auto cmd = WebCommand<ResPacketVeto>::MakeForm("v", std::make_shared<ReqPacketBase>(),
                                                       [&](const ResPacketVeto*) { called = true; });
        cmd->SetResponseStringData(c.body);
        cmd->Complete();
        EXPECT_EQ(called, c.delivered) << c.body;
    }
}

TEST(Transport, SerialNumbersCountFromOneAndStayDistinctAcrossThreads) {
    TransportFixture f;
    std::vector<int> keys;
    // The exact keys 1 to 3 require that no other command takes a number first, so nothing may be
    // made ahead of this loop.
    for (int i = 0; i < 3; ++i)
        keys.push_back(
            WebCommand<ResPacketBase>::MakeForm("k", std::make_shared<ReqPacketBase>(), {})->CommandKey);
    EXPECT_EQ(keys, (std::vector<int>{1, 2, 3}));

    // Sized before the threads start and never resized, so each thread can hold a reference to its
    // own vector and append without a lock.
    std::vector<std::vector<int>> perThread(4);
    std::vector<std::thread> threads;
    for (auto& out : perThread)
        threads.emplace_back([&out] {
            for (int i = 0; i < 500; ++i) {
                WebCommand<ResPacketBase> cmd;
                // Takes a number directly, without MakeForm, so the threads compete for little
                // besides the counter.
                cmd.MakeKey();
                out.push_back(cmd.CommandKey);
            }
        });
    for (auto& t : threads) t.join();
    std::set<int> all;
    for (const auto& v : perThread) all.insert(v.begin(), v.end());
    // Four threads take 500 numbers each. A number handed out twice would collapse in the set and
    // leave fewer than 2000.
    EXPECT_EQ(all.size(), 2000u);
    // Three numbers were used above, so the range runs from 4 to 2003. Together with the count
    // this rules out gaps.
    EXPECT_EQ(*all.begin(), 4);
    EXPECT_EQ(*all.rbegin(), 2003);
}

TEST(Transport, NoServerAddressOrForcedOfflineMeansOfflineWithoutTraffic) {
    for (auto options : {FixtureOptions{"", false, false, false}, FixtureOptions{"", true, true, false}}) {
        // Made inside the loop, so the second set of options starts with a new app and server.
        TransportFixture f(options);
        EXPECT_EQ(IRVManager::Instance().CurrentNetStatus(), platform::NetStatus::Offline);
        bool called = false;
        // Goes through the request helper instead of a bare push, which shows that a dropped
        // request leaves IsConnecting off on this path too.
        NetRequestLevelStart::Request([&](const ResPacketBase*) { called = true; }, 3);
        EXPECT_FALSE(NetworkManager::Instance().IsConnecting);
        f.PumpFor(0.2);
        EXPECT_FALSE(called);
        EXPECT_EQ(f.server.Count(), 0u);
    }
}

TEST(Transport, AVerifiedConnectionHandsOverToTheStoreReconnect) {
    TransportFixture f({"", true, false, false});
    auto& irv = IRVManager::Instance();
    EXPECT_EQ(irv.CurrentNetStatus(), platform::NetStatus::Verified);  // the loopback host resolved
    int reconnects = 0;
    // Registered after the first Verified state, so that one is not counted.
    irv.SetStoreReconnect([&] { ++reconnects; });
    // Leaving and regaining the connection triggers the one reconnect. The change to Error that
    // follows must not add another.
    irv.Checker().SetStatus(platform::NetStatus::Offline);
    irv.Checker().SetStatus(platform::NetStatus::Verified);
    irv.Checker().SetStatus(platform::NetStatus::Error, "socket");
    EXPECT_EQ(reconnects, 1);
}

TEST(Transport, RequestsCarryThePlayersDeviceIdByDefault) {
    TransportFixture f;
    // An empty provider replaces the one that supplies "dev-1" in the body test, so the id comes
    // from PlayerDataManager.
    NetCommonData::SetDeviceIdProvider({});
    // Made after the provider is replaced, because the packet already carries its common members
    // once constructed.
    ReqPacketBase req;
    EXPECT_FALSE(req.device_id.empty());
    EXPECT_EQ(req.device_id, PlayerDataManager::GetDeviceID());
    EXPECT_EQ(req.platform, "android");
    EXPECT_EQ(req.userversion, "100000");
    EXPECT_EQ(req.onesignal_player_id, PUSH_ID);
}

// --server replaces every game-server address, so a run given one reaches no other server (the
// editor's upload switches between the two list entries).
TEST(Transport, TheAddressInUseIsLiveUnlessTheServerFlagOverridesEveryAddress) {
    TransportFixture f;
    auto& settings = tables::Settings::Instance();
    settings.Set("server_dev", "http://dev.example/tessara/");
    settings.Set("server_live", "https://live.example/tessara");  // the missing "/" is added
    // An empty server_url means no override, so the two separate addresses apply.
    settings.Set("server_url", "");
    EXPECT_EQ(GameSettings::GameServerConfig::Dev(), "http://dev.example/tessara/");
    EXPECT_EQ(GameSettings::GameServerConfig::Url(), "https://live.example/tessara/");
    // List entry 0 is the development address, but the address in use is the live one.
    NetworkManager plain;
    EXPECT_EQ(plain.strURLLists[0], "http://dev.example/tessara/");
    EXPECT_EQ(plain.URL, "https://live.example/tessara/");
    settings.Set("server_url", "http://127.0.0.1:9/other");
    EXPECT_EQ(GameSettings::GameServerConfig::Dev(), "http://127.0.0.1:9/other/");
    EXPECT_EQ(GameSettings::GameServerConfig::Live(), "http://127.0.0.1:9/other/");
    // A second manager is made after the change, so the check does not depend on whether plain
    // notices it.
    NetworkManager overridden;
    EXPECT_EQ(overridden.URL, "http://127.0.0.1:9/other/");
    EXPECT_EQ(overridden.strURLLists[0], "http://127.0.0.1:9/other/");
    EXPECT_EQ(overridden.strURLLists[1], "http://127.0.0.1:9/other/");
    // The override replaces the addresses and not the choice between them: the selected entry is
    // still Release.
    EXPECT_EQ(overridden.ConnectURL, NetworkManager::URLList::Release);
}
