// The shared store: two server instances on one PostgreSQL database behind one client run,
// instances starting together on an empty database, and score submits that share one commit.
// Runs only on PostgreSQL.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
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
    for (auto& s : stores) EXPECT_EQ(s->SchemaVersion(), 4);
    EXPECT_EQ(PostgresTexts(uri, "SELECT COUNT(*) FROM schema_migrations"), std::vector<std::string>{"4"});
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

constexpr const char* DAY = "2027-01-04";

struct Submit {
    std::string device;
    std::int64_t score;
    // The line answered: rank and score, or rank 0 for none; -1 when the submit must fail.
    int rank;
    std::int64_t kept;
};

// Submits the scores at once on a store whose writer waits (up to a long window) until they are
// all queued, so they share one commit whatever the threads' timing; checks each answer.
using OpenGrouped = std::function<std::unique_ptr<backend::Store>(std::size_t group)>;

void SubmitAsOneGroup(const OpenGrouped& open, const std::vector<Submit>& submits) {
    auto store = open(submits.size());
    std::vector<std::thread> threads;
    std::vector<std::optional<backend::LeaderboardEntry>> answers(submits.size());
    std::vector<bool> failed(submits.size());
    for (std::size_t i = 0; i < submits.size(); ++i)
        threads.emplace_back([&, i] {
            try {
                answers[i] = store->SubmitScore("main", submits[i].device, DAY, submits[i].score);
            } catch (const std::exception&) {
                failed[i] = true;
            }
        });
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < submits.size(); ++i) {
        const auto& s = submits[i];
        SCOPED_TRACE(s.device + " " + std::to_string(s.score));
        EXPECT_EQ(failed[i], s.rank < 0);
        if (s.rank < 0) continue;
        ASSERT_EQ(answers[i].has_value(), s.rank > 0);
        if (!answers[i]) continue;
        EXPECT_EQ(answers[i]->rank, s.rank);
        EXPECT_EQ(answers[i]->score, s.kept);
        EXPECT_EQ(answers[i]->name, s.device + "-name");
    }
}

TEST(SharedStoreTest, GroupedScoreSubmitsAreRankedAsTheBoardStandsAfterTheirGroup) {
    if (!OnPostgres()) GTEST_SKIP() << "runs on PostgreSQL only";
    auto uri = FreshPostgresDatabase();
    if (uri.empty()) GTEST_SKIP() << "no PostgreSQL cluster";
    auto store = OpenPostgres(uri);
    auto& setup = *store;
    OpenGrouped open = [&](std::size_t group) {
        backend::PostgresStore::Options o;
        o.uri = uri;
        o.commitWindow = std::chrono::seconds(30);
        o.maxGroup = group;
        return std::make_unique<backend::PostgresStore>(o);
    };
    for (const char* device : {"ann", "bob", "cy", "dee"}) {
        ASSERT_EQ(setup.RegisterPlayer(device, std::string(device) + "-name", "digest"),
                  backend::RegisterOutcome::Registered);
    }
    (void)setup.SubmitScore("main", "cy", DAY, 50);

    // One batch: ann twice (her best counts), cy lower than her line (kept at 50), and a device that
    // never signed in (its score is kept, but it has no line).
    SubmitAsOneGroup(open, {{"ann", 10, 2, 30}, {"ann", 30, 2, 30}, {"bob", 20, 3, 20}, {"cy", 5, 1, 50},
                            {"ghost", 7, 0, 0}});
    // A group with a write the database refuses goes the careful way: only that one fails.
    SubmitAsOneGroup(open, {{"dee", 40, 2, 40}, {"bad-\xff\xfe", 1, -1, 0}});

    auto top = setup.TopScores("main", "", 10);
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0].name, "cy-name");
    EXPECT_EQ(top[3].name, "bob-name");
    auto day = setup.TopScores("main", DAY, 10);
    ASSERT_EQ(day.size(), 4u);
    EXPECT_EQ(day[0].score, 50);
    // Two lines a device (all time and the day), the unregistered one's included.
    EXPECT_EQ(setup.Count("score"), 10);
}

}  // namespace
}  // namespace backendtest
