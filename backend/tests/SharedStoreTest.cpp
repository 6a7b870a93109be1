// The shared store: two server instances on one PostgreSQL database behind one client run, and
// instances starting together on an empty database. Runs only on PostgreSQL.

#include <gtest/gtest.h>

#include <thread>

#include "PostgresStore.h"
#include "ServerFixture.h"

namespace backendtest {
namespace {

TEST(SharedStoreTest, TwoInstancesStartingTogetherMigrateOnce) {
    if (!OnPostgres()) GTEST_SKIP() << "runs on PostgreSQL only";
    auto uri = FreshPostgresDatabase();
    if (uri.empty()) GTEST_SKIP() << "no PostgreSQL cluster";
    std::vector<std::unique_ptr<backend::PostgresStore>> stores(4);
    std::vector<std::thread> starts;
    for (auto& s : stores) starts.emplace_back([&] { s = std::make_unique<backend::PostgresStore>(backend::PostgresStore::Options{uri}); });
    for (auto& t : starts) t.join();
    for (auto& s : stores) EXPECT_EQ(s->SchemaVersion(), 3);
    EXPECT_EQ(PostgresTexts(uri, "SELECT COUNT(*) FROM schema_migrations"), std::vector<std::string>{"3"});
}

TEST(SharedStoreTest, ARowTheDatabaseRefusesFailsAloneAndTheWriterGoesOn) {
    if (!OnPostgres()) GTEST_SKIP() << "runs on PostgreSQL only";
    auto uri = FreshPostgresDatabase();
    if (uri.empty()) GTEST_SKIP() << "no PostgreSQL cluster";
    auto store = OpenPostgres(uri);
    // PostgreSQL takes no text that is not UTF-8: the batched insert fails, the group runs again
    // the careful way, and only this write sees the error. A NUL is refused rather than cut at.
    // Quotes and backslashes go through the multi-row form intact.
    EXPECT_THROW(store->RecordLevelEvent({"bad-\xff\xfe", "aos", "100", "end", 1}), std::exception);
    EXPECT_THROW(store->RecordLevelEvent({std::string("nul\0device", 10), "aos", "100", "end", 1}), std::exception);
    const std::string tricky = R"(a"b\c{d},e)";
    store->RecordLevelEvent({tricky, "aos", "100", "end", 2});
    store->RecordSession({"dev", "session", "first", R"({"k":"v\"q"})"});
    EXPECT_EQ(PostgresTexts(uri, "SELECT device_id FROM level_event"), std::vector<std::string>{tricky});
    EXPECT_EQ(PostgresTexts(uri, "SELECT body FROM session_event"), std::vector<std::string>{R"({"k":"v\"q"})"});
}

TEST(SharedStoreTest, TwoInstancesBehindOneClientRun) {
    if (!OnPostgres()) GTEST_SKIP() << "runs on PostgreSQL only";
    ServerFixture a;
    if (!a.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    // A second instance: its own store connections and server, the same database.
    auto bStore = OpenPostgres(a.uri);
    auto settings = ServerFixture::Defaults();
    settings.port = 0;
    backend::GameServer b(*bStore, settings, std::make_unique<backend::TestStoreReceiptVerifier>(RECEIPT_KEY));
    int bPort = b.Start();
    ASSERT_GT(bPort, 0);

    std::vector<httplib::Client> clients;
    clients.emplace_back("127.0.0.1", a.port);
    clients.emplace_back("127.0.0.1", bPort);
    auto post = [&](int which, const std::string& path, const FieldList& fields) {
        auto r = clients[which].Post(path, UrlEncoded(fields), "application/x-www-form-urlencoded");
        return r ? Json::parse(r->body, nullptr, false) : Json();
    };

    // Level reports alternate between the instances; all land in the one database.
    std::vector<std::thread> reporters;
    for (int t = 0; t < 4; ++t)
        reporters.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", t % 2 ? bPort : a.port);
            for (int i = 0; i < 25; ++i)
                c.Post("/tessara/game/game_end", UrlEncoded(WireFields("dev-" + std::to_string(t), {{"gid", "4"}})),
                       "application/x-www-form-urlencoded");
        });
    for (auto& t : reporters) t.join();
    EXPECT_EQ(a.store->Count("level_event"), 100);

    // A purchase through one instance and its redelivery through the other count once.
    auto receipt = backend::TestStoreReceiptVerifier::Issue(RECEIPT_KEY, {"SHARED-1", "qz_coin_01", 1'766'000'000, 0});
    auto pay = WireFields("dev-1", {{"product_id", "qz_coin_01"}, {"receipt", receipt}});
    EXPECT_EQ(post(0, "/tessara/shop/set_user_payment", pay)["data"]["result"], "recorded");
    EXPECT_EQ(post(1, "/tessara/shop/set_user_payment", pay)["data"]["result"], "replayed");
    EXPECT_EQ(bStore->Count("payment"), 1);

    // An upload through one instance raises the version the other answers with.
    auto up = clients[0].Post("/tessara/save_game",
                              Json{{"device_id", "editor"}, {"password", "zu_ro_mv_lint?"}, {"type", "insert"},
                                   {"gid", 7001}, {"pid", 1}, {"lid", 50}, {"map_data", "1,1,1"}}
                                  .dump(),
                              "application/json");
    ASSERT_TRUE(up);
    EXPECT_EQ(up->status, 200) << up->body;
    auto versions = post(1, "/tessara/spec/get_spec_data_version", WireFields("dev-1", {}));
    int game = 0;
    for (const auto& v : versions["data"]["spec_data_version"])
        if (v["table_name"] == "game") game = v["table_version"];
    EXPECT_EQ(game, ShippedVersion("game") + 1);
    auto rows = post(1, "/tessara/spec/get_spec_data", WireFields("dev-1", {{"data", "game"}}));
    EXPECT_EQ(rows["data"].back()["gid"], 7001);
    b.Stop();
}

}  // namespace
}  // namespace backendtest
