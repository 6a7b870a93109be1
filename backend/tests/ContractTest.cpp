// The server against its contract over loopback: per address, a table of requests in the game's
// wire form and the answer each must get, and that a refused request stores nothing. The same
// tables run on both stores.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <ranges>

#include "ServerFixture.h"
#include "tables/GameSpec.h"

namespace backendtest {
namespace {

// Sends the fields as multipart parts. The empty file name and content type make each part a plain
// form field, not a file upload.
Reply PostMultipart(ServerFixture& fx, const std::string& path, const FieldList& fields) {
    auto c = fx.Client();
    httplib::MultipartFormDataItems items;
    for (const auto& [k, v] : fields) items.push_back({k, v, "", ""});
    return Parse(c.Post(path, items));
}

// One request and what must come back. error empty = accepted (network_result 0).
struct Case {
    // Shown in the failure trace, so it should tell the cases of one table apart.
    const char* name;
    FieldList fields;
    int status;
    std::string error;
    // Looks closer at the data of an accepted answer; left empty, the status and the envelope are
    // all that is checked.
    std::function<void(const Json& data)> check = {};
};

// Every answer is one object with the four members in this order.
void ExpectShape(const Reply& r, int order = 0) {
    // The assertion leaves this helper only, not the test that called it, so callers must look at
    // the body themselves before they index it.
    ASSERT_TRUE(r.body.is_object()) << r.raw;
    std::vector<std::string> names;
    for (const auto& [k, v] : r.body.items()) names.push_back(k);
    // Comparing the names as a list checks their order too, which works because Json keeps members
    // in the order they arrived.
    EXPECT_EQ(names, (std::vector<std::string>{"crypt_fail", "network_result", "order", "data"})) << r.raw;
    EXPECT_EQ(r.body["crypt_fail"], 0);
    EXPECT_EQ(r.body["order"], order);
    EXPECT_EQ(r.contentType, "application/json");
}

// Sends the cases in order against one store, so a later case sees what earlier ones saved; some
// tables depend on that, such as a purchase sent twice. countKind names the rows that a refusal
// must leave unchanged in number.
void RunCases(ServerFixture& fx, const std::string& path, const std::vector<Case>& cases, const char* countKind) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(path) + ": " + c.name);
        // Counted anew before each request, so rows from accepted cases do not disturb the check
        // on a later refusal.
        auto before = fx.store->Count(countKind);
        auto r = PostForm(fx, path, c.fields);
        EXPECT_EQ(r.status, c.status) << r.raw;
        ExpectShape(r);
        // ExpectShape has already recorded the failure; indexing a body that is no object would
        // throw and hide the remaining cases.
        if (!r.body.is_object()) continue;
        if (c.error.empty()) {
            EXPECT_EQ(r.body["network_result"], 0);
            if (c.check) c.check(r.body["data"]);
        } else {
            EXPECT_NE(r.body["network_result"], 0);
            EXPECT_EQ(r.body["data"]["error"], c.error);
            // The wording of the message is left open; tests tie themselves to the error code.
            EXPECT_TRUE(r.body["data"]["message"].is_string());
            EXPECT_EQ(fx.store->Count(countKind), before) << "a refused request stored something";
        }
    }
}

// Gives the raw bytes. A file that cannot be opened reads as an empty string, which then fails to
// parse as JSON.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every text of the first column of a statement run straight on the database (a test may also
// write rows the server's clock could not make, such as days gone by).
std::vector<std::string> StoredTexts(ServerFixture& fx, const char* sql) {
    if (OnPostgres()) return PostgresTexts(fx.uri, sql);
    // Opens a second connection to the file the server is using. Without the create flag, a wrong
    // path is not turned into a new, empty database.
    sqlite3* db = nullptr;
    sqlite3_open_v2((fx.folder.path / "server.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    // The loop also carries out statements that return no rows, such as an INSERT: the first step
    // runs them and the list stays empty. The first column must not be NULL, since a string is
    // built from its pointer.
    std::vector<std::string> out;
    while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // The statement has to go first, because SQLite refuses to close a connection that still has
    // one open.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Makes a signed receipt with a fixed purchase time. Leaving expiry at 0 gives one for a plain
// purchase, and passing another key gives one whose signature the server must reject.
std::string Receipt(const std::string& order, const std::string& product, std::int64_t expiry = 0,
                    const char* key = RECEIPT_KEY) {
    return backend::TestStoreReceiptVerifier::Issue(key, {order, product, 1'766'000'000, expiry});
}

// The same receipt with the last digit of its signature changed.
std::string Tampered(std::string receipt) {
    // Two characters follow the signature, so its last digit is the third from the end. Any digit
    // but 0 becomes 0 and 0 becomes 1, so the text always changes while its length and form stay
    // the same, leaving the signature check to refuse it.
    char& last = receipt[receipt.size() - 3];
    last = last == '0' ? '1' : '0';
    return receipt;
}

// Start and end reports share one table of cases, as both addresses take the same fields and keep
// the same rules for gid and device.
TEST(ContractTest, LevelReportsAndResume) {
    ServerFixture fx;
    // The fixture is not ready when the tests are set to PostgreSQL and no cluster can be used;
    // that is a skip, not a failure.
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    for (const char* path : {"/tessara/game/game_start", "/tessara/game/game_end"}) {
        RunCases(fx, path,
                 {
                     {"a level", WireFields("dev-1", {{"gid", "12"}}), 200, "",
                      [](const Json& d) { EXPECT_EQ(d["gid"], 12); }},
                     {"no gid", WireFields("dev-1", {}), 400, "missing_field"},
                     {"gid not a number", WireFields("dev-1", {{"gid", "twelve"}}), 400, "bad_field"},
                     {"gid with a tail", WireFields("dev-1", {{"gid", "12x"}}), 400, "bad_field"},
                     {"gid zero", WireFields("dev-1", {{"gid", "0"}}), 400, "bad_field"},
                     {"gid past an int", WireFields("dev-1", {{"gid", "99999999999"}}), 400, "bad_field"},
                     {"no device", {{"platform", "aos"}, {"gid", "3"}}, 400, "missing_field"},
                     {"device id too long", WireFields(std::string(300, 'd'), {{"gid", "3"}}), 400, "bad_field"},
                 },
                 "level_event");
    }
    // One accepted report at each of the two addresses; the refused ones left no row.
    EXPECT_EQ(fx.store->Count("level_event"), 2);

    // A value past 256 characters switches the game's form to multipart; the server reads it alike.
    auto r = PostMultipart(fx, "/tessara/game/game_end",
                           WireFields("dev-1", {{"gid", "7"}, {"onesignal_player_id", std::string(300, 'p')}}));
    EXPECT_EQ(r.status, 200) << r.raw;
    // The multipart report added the third row, so it was stored and not merely answered.
    EXPECT_EQ(fx.store->Count("level_event"), 3);

    // A resume is kept as a session event, hence the kind counted here.
    RunCases(fx, "/tessara/resume",
             {{"a resume", WireFields("dev-1", {}), 200, ""}, {"no device", {{"platform", "aos"}}, 400, "missing_field"}},
             "session_event");
    // The request's order comes back in the answer.
    ExpectShape(PostForm(fx, "/tessara/resume", WireFields("dev-1", {}, 41)), 41);
}

// The game keeps its days on the server's clock: every answer carries an HTTP date.
TEST(ContractTest, EveryAnswerSaysWhenItWasMade) {
    ServerFixture fx;
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    auto c = fx.Client();
    // Posts through the client directly because the test needs a response header, not the parsed
    // body.
    auto answer = c.Post("/tessara/resume", UrlEncoded(WireFields("dev-1", {})), "application/x-www-form-urlencoded");
    ASSERT_TRUE(answer);
    const std::string date = answer->get_header_value("Date");
    std::tm parsed{};
    // strptime gives null when the text departs from the pattern, so this checks the form of the
    // whole header up to GMT.
    EXPECT_NE(strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parsed), nullptr) << date;
    // tm_year counts from 1900: a parsed 126 stands for 2026.
    EXPECT_GE(parsed.tm_year + 1900, 2026) << date;
}

TEST(ContractTest, SpecTables) {
    ServerFixture fx;
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    auto versions = PostForm(fx, "/tessara/spec/get_spec_data_version", WireFields("dev-1", {}));
    ASSERT_EQ(versions.status, 200);
    ExpectShape(versions);
    std::vector<std::string> names;
    // Starting at 0 demands that the first seq is at least 1; from there each one must be larger
    // than the one before.
    int lastSeq = 0;
    for (const auto& v : versions.body["data"]["spec_data_version"]) {
        names.push_back(v["table_name"]);
        EXPECT_GT(v["seq"].get<int>(), lastSeq);
        lastSeq = v["seq"];
        EXPECT_EQ(v["table_version"], ShippedVersion(v["table_name"]));
        // The date has the form YYYY-MM-DD HH:MM:SS: 10 characters, a space and 8 more make 19.
        EXPECT_EQ(v["m_date"].get<std::string>().size(), 19u);
    }
    // The order is part of the contract and is not alphabetical.
    EXPECT_EQ(names, (std::vector<std::string>{"bundle", "game", "lang", "option", "pack", "shop", "quest"}));

    auto content = fs::path(TESSARA_SOURCE_DIR) / "content";
    // The expected rows come from the shipped content itself, so editing the texts does not
    // require a change here.
    auto langRows = Json::parse(ReadFile(content / "tables" / "lang.json"));
    // These are lookups that store nothing; the level count merely serves as the number a refusal
    // must not alter.
    RunCases(fx, "/tessara/spec/get_spec_data",
             {
                 {"lang", WireFields("dev-1", {{"data", "lang"}}), 200, "",
                  [&](const Json& d) {
                      ASSERT_TRUE(d.is_array());
                      EXPECT_EQ(d.size(), langRows.size());
                      EXPECT_EQ(d[0], langRows[0]);
                  }},
                 {"game", WireFields("dev-1", {{"data", "game"}}), 200, "",
                  [&](const Json& d) {
                      EXPECT_EQ(d.size(), Json::parse(ReadFile(content / "levels" / "levels.json")).size());
                  }},
                 {"unknown table", WireFields("dev-1", {{"data", "achievements"}}), 400, "unknown_table"},
                 {"no table named", WireFields("dev-1", {}), 400, "missing_field"},
             },
             "level");

    auto all = PostForm(fx, "/tessara/spec/get_spec_all_data", WireFields("dev-1", {}));
    ASSERT_EQ(all.status, 200);
    ExpectShape(all);
    names.clear();
    for (const auto& [k, v] : all.body["data"].items()) names.push_back(k);
    // The full answer has an order of its own, different from that of the version list above.
    EXPECT_EQ(names, (std::vector<std::string>{"spec_shop", "spec_game", "spec_lang", "spec_option", "spec_bundle",
                                               "spec_pack", "spec_quest"}));
    // The answer reads back through the game's own records unchanged.
    auto spec = GameSpec::FromJsonText(all.body["data"].dump());
    // Parsing into the records and writing them out again must give the same text. A member the
    // records do not know, a missing one or a different order would show up as a difference.
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->ToJsonText(), all.body["data"].dump());
    EXPECT_EQ(spec->spec_lang.size(), langRows.size());
}

TEST(ContractTest, PaymentsAreVerifiedAndEachOrderCountsOnce) {
    ServerFixture fx;
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    // Builds a purchase in which only receipt and product vary, so the outcome of a case depends
    // on those two.
    auto pay = [](const std::string& receipt, const std::string& product = "qz_coin_01") {
        return WireFields("dev-1", {{"price", "0.99"},
                                    {"currency_code", "USD"},
                                    {"currency_price", "0.99"},
                                    {"product_id", product},
                                    {"receipt", receipt}});
    };
    // The contents are in order and only the key is wrong, so the refusal has to come from the
    // signature.
    auto forged = Receipt("T-2", "qz_coin_01", 0, "not-the-key");
    // Order matters: T-1 must be recorded before it can be replayed. The refused receipts carry
    // other order ids, so none of them can be mistaken for a replay. T-4 is properly signed but
    // names qz_coin_02 while the request asks for qz_coin_01.
    RunCases(fx, "/tessara/shop/set_user_payment",
             {
                 {"a purchase", pay(Receipt("T-1", "qz_coin_01")), 200, "",
                  [](const Json& d) {
                      EXPECT_EQ(d["order_id"], "T-1");
                      EXPECT_EQ(d["result"], "recorded");
                  }},
                 {"the same order again", pay(Receipt("T-1", "qz_coin_01")), 200, "",
                  [](const Json& d) { EXPECT_EQ(d["result"], "replayed"); }},
                 {"signed with another key", pay(forged), 403, "bad_receipt"},
                 {"signature changed", pay(Tampered(Receipt("T-3", "qz_coin_01"))), 403, "bad_receipt"},
                 {"receipt for another product", pay(Receipt("T-4", "qz_coin_02")), 403, "bad_receipt"},
                 {"receipt not JSON", pay("just text"), 403, "bad_receipt"},
                 {"no receipt", pay(""), 400, "missing_field"},
                 // A URL-encoded form is capped well below the body limit; longer values come as multipart.
                 {"receipt far too long", pay(std::string(20'000, 'r')), 413, "too_large"},
             },
             "payment");
    // The first T-1 is the one payment and the second T-1 the one replay; repeating an order is
    // accepted but adds no payment.
    EXPECT_EQ(fx.store->Count("payment"), 1);
    EXPECT_EQ(fx.store->Count("payment_replay"), 1);

    // Like pay, but for the weekly product and with a number of free days, which some cases
    // replace with text or a negative number.
    auto sub = [](const std::string& receipt, const std::string& freeDay = "7") {
        return WireFields("dev-1", {{"price", "4.99"},
                                    {"currency_code", "USD"},
                                    {"currency_price", "4.99"},
                                    {"product_id", "qz_sub_week"},
                                    {"receipt", receipt},
                                    {"free_day", freeDay}});
    };
    // S-2 is signed but has expiry 0, which a subscription may not have. The S-3 receipt is good,
    // so its two refusals can only come from the free days.
    RunCases(fx, "/tessara/shop/set_user_subscription",
             {
                 {"a subscription", sub(Receipt("S-1", "qz_sub_week", 1'766'604'800)), 200, "",
                  [](const Json& d) {
                      EXPECT_EQ(d["result"], "recorded");
                      EXPECT_EQ(d["expiry_time"], 1'766'604'800);
                  }},
                 {"restored later", sub(Receipt("S-1", "qz_sub_week", 1'766'604'800)), 200, "",
                  [](const Json& d) { EXPECT_EQ(d["result"], "replayed"); }},
                 {"no expiry in the receipt", sub(Receipt("S-2", "qz_sub_week")), 403, "bad_receipt"},
                 {"free days not a number", sub(Receipt("S-3", "qz_sub_week", 1'766'604'800), "week"), 400,
                  "bad_field"},
                 {"free days negative", sub(Receipt("S-3", "qz_sub_week", 1'766'604'800), "-1"), 400, "bad_field"},
             },
             "payment");
    // T-1 from the purchases plus S-1: subscriptions go into the same table.
    EXPECT_EQ(fx.store->Count("payment"), 2);
    // Reads the column itself, to show that the expiry was stored and not just echoed in the
    // answer.
    EXPECT_EQ(StoredTexts(fx, "SELECT expiry_time FROM payment WHERE order_id = 'S-1'"),
              std::vector<std::string>{"1766604800"});
}

TEST(ContractTest, EditorLoadAndSave) {
    ServerFixture fx;
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    // Builds the JSON that the editor sends around each request. Members of extra overwrite the
    // defaults of the same name or are added to them.
    auto body = [](Json extra, const std::string& device = "editor-1") {
        Json j = {{"platform", "aos"},         {"device_id", device}, {"userversion", "100"}, {"signed_key", ""},
                  {"access_token", ""},         {"onesignal_player_id", ""}, {"order", 0}, {"zip", 0}};
        for (auto& [k, v] : extra.items()) j[k] = v;
        return j.dump();
    };
    // Builds an upload in which a case names only what it varies. The default map is a 3 by 3
    // board: two sizes followed by 9 cells, 11 numbers in all.
    auto save = [&](const char* type, int gid, const char* map = "3,3,2,2,2,0,1,3,3,3,1",
                    const char* password = "zu_ro_mv_lint?", int pid = 9, int lid = 1) {
        return body({{"password", password}, {"type", type}, {"gid", gid}, {"pid", pid}, {"lid", lid}, {"map_data", map}});
    };
    // Needed by the cases that set pid or lid, as those parameters come after the password in
    // save.
    const char* password = "zu_ro_mv_lint?";
    // A level followed by its obstacle layout, whose free cells are -1.
    const char* withObstacles = "3,3,2,2,2,0,1,3,3,3,1,3,3,-1,2,-1,0,1,-1,-1,-1,1";
    // Asks the store directly, without a request, and gives -1 when the game table is not listed.
    auto gameVersion = [&] {
        for (const auto& v : fx.store->Versions())
            if (v.table_name == "game") return v.table_version;
        return -1;
    };

    struct JsonCase {
        const char* name;
        std::string path, body;
        int status;
        std::string error;
        // How far the game table's version must go up: 1 for an accepted upload, 0 for loads and
        // refusals.
        int versionRise = 0;
    };
    // The cases build on each other: 9001 is inserted, refused as a duplicate and then updated,
    // and 9005 must exist before moving it can be refused. 9002 is never inserted, and 9003
    // appears in refused uploads only. In the short maps, 3,3,1 has one cell for a board of nine,
    // and 1,1,1,1,x is a complete one-cell board followed by text that is no obstacle layout.
    const std::vector<JsonCase> cases = {
        {"load all", "/tessara/load_game", body({{"gid", 0}}), 200, ""},
        {"load one", "/tessara/load_game", body({{"gid", 3}}), 200, ""},
        {"load with a bad gid", "/tessara/load_game", body({{"gid", -1}}), 400, "bad_field"},
        {"load with a text body", "/tessara/load_game", "gid=0", 400, "bad_body"},
        {"insert a new level", "/tessara/save_game", save("insert", 9001), 200, "", 1},
        {"insert it again", "/tessara/save_game", save("insert", 9001), 409, "gid_exists"},
        {"update it", "/tessara/save_game", save("update", 9001, "2,2,1,1,1,1"), 200, "", 1},
        {"update a missing level", "/tessara/save_game", save("update", 9002), 409, "gid_missing"},
        {"wrong password", "/tessara/save_game", save("insert", 9003, "1,1,1", "zu_ro_mv_lint!"), 403, "bad_password"},
        {"no password", "/tessara/save_game", body({{"type", "insert"}, {"gid", 9003}, {"pid", 9}, {"lid", 1},
                                                   {"map_data", "1,1,1"}}), 403, "bad_password"},
        {"map that is no level", "/tessara/save_game", save("insert", 9003, "3,3,<script>"), 400, "bad_field"},
        {"map shorter than its board", "/tessara/save_game", save("insert", 9003, "3,3,1"), 400, "bad_field"},
        {"pieces with a gap", "/tessara/save_game", save("insert", 9003, "1,3,2,2,4"), 400, "bad_field"},
        {"obstacle text that does not parse", "/tessara/save_game", save("insert", 9003, "1,1,1,1,x"), 400, "bad_field"},
        {"insert a level with obstacles", "/tessara/save_game", save("insert", 9005, withObstacles, password, 9, 2), 200, "", 1},
        {"update moving a level to another pack", "/tessara/save_game", save("update", 9005, withObstacles, password, 8, 2),
         409, "gid_elsewhere"},
        {"update moving a level to another position", "/tessara/save_game",
         save("update", 9005, withObstacles, password, 9, 3), 409, "gid_elsewhere"},
        {"unknown type", "/tessara/save_game", save("delete", 9001), 400, "bad_field"},
        {"gid as an object", "/tessara/save_game", body({{"password", "zu_ro_mv_lint?"}, {"type", "insert"},
                                                        {"gid", {{"x", 1}}}, {"pid", 1}, {"lid", 1},
                                                        {"map_data", "1,1,1"}}), 400, "bad_field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int versionBefore = gameVersion();
        // Gid 0 asks for every level, so the size is the number of levels stored.
        auto levelsBefore = fx.store->Levels(0).size();
        auto r = PostJson(fx, c.path, c.body);
        EXPECT_EQ(r.status, c.status) << r.raw;
        ExpectShape(r);
        if (c.error.empty()) {
            EXPECT_EQ(r.body["network_result"], 0);
        } else {
            EXPECT_EQ(r.body["data"]["error"], c.error) << r.raw;
            EXPECT_EQ(fx.store->Levels(0).size(), levelsBefore);
        }
        // Checked for every case. It also covers refused updates, which could not show in the
        // number of levels, because an accepted one raises the version.
        EXPECT_EQ(gameVersion(), versionBefore + c.versionRise);
    }

    auto one = PostJson(fx, "/tessara/load_game", body({{"gid", 9001}}));
    ASSERT_EQ(one.body["data"]["loadGame"].size(), 1u);
    // The map is the one from the update, not from the insert, while pack and position are still
    // those it was inserted with.
    EXPECT_EQ(one.body["data"]["loadGame"][0],
              Json({{"gid", 9001}, {"pid", 9}, {"lid", 1}, {"map_data", "2,2,1,1,1,1"}}));
    // The upload shows in the game table the game fetches.
    auto table = PostForm(fx, "/tessara/spec/get_spec_data", WireFields("dev-1", {{"data", "game"}}));
    // Reduces the rows to their gids, so that a plain search can find the uploaded level.
    auto gids = table.body["data"] | std::views::transform([](const Json& row) { return row["gid"].get<int>(); });
    EXPECT_NE(std::ranges::find(gids, 9001), gids.end());
}

TEST(ContractTest, UploadsAreRateLimitedPerAddress) {
    auto settings = ServerFixture::Defaults();
    // Three uploads at once, then one more per minute: small numbers, so that the limit is reached
    // within a few requests.
    settings.uploadBurst = 3;
    settings.uploadsPerMinute = 1;
    // The test client connects from this address. Naming it as the proxy makes the server take the
    // sender from X-Forwarded-For, which lets one client play several senders.
    settings.trustedProxy = "127.0.0.1";
    ServerFixture fx(settings);
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    // Sends a valid insert under the given device and sender address. Each call uses its own gid,
    // so a refusal cannot come from a level that already exists.
    auto save = [&](const std::string& device, int gid, const char* from) {
        auto c = fx.Client();
        auto body = Json{{"device_id", device}, {"password", "zu_ro_mv_lint?"}, {"type", "insert"}, {"gid", gid},
                         {"pid", 1},            {"lid", 1},                      {"map_data", "1,1,1"}}
                        .dump();
        return Parse(c.Post("/tessara/save_game", {{"X-Forwarded-For", from}}, body, "application/json"));
    };
    // These use up the burst. Each comes from a different device, which shows that the address is
    // what is counted.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(save("greedy-" + std::to_string(i), 8000 + i, "198.51.100.7").status, 200);
    // A fresh device id from the same address does not start a fresh allowance.
    auto refused = save("greedy-new", 8100, "198.51.100.7");
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body["data"]["error"], "too_many");
    // It says when to send again: one upload's worth of the rate, here a minute.
    EXPECT_EQ(refused.body["data"]["retry_after"], 60);
    // The refused upload was well formed, so the store must be checked to see that it was turned
    // away before the save.
    EXPECT_TRUE(fx.store->Levels(8100).empty());
    // Another address is not held up by the first.
    EXPECT_EQ(save("patient", 8200, "198.51.100.8").status, 200);
}

// Covers the rule first as a plain function of the settings and then the message a server prints
// when that rule closes uploads.
TEST(ContractTest, TheGamesOwnUploadPasswordOpensUploadsOnLoopbackOnly) {
    struct UploadCase {
        const char* host;
        std::string password;
        bool open;
    };
    // Taken from the default settings instead of being written out, so the test follows a change
    // of the default.
    const std::string shipped = backend::ServerSettings().uploadPassword;
    // The shipped password works on the three loopback spellings and nowhere else, a different one
    // works on an open address too, and an empty one closes uploads even on loopback.
    const UploadCase cases[] = {
        {"127.0.0.1", shipped, true}, {"localhost", shipped, true},    {"::1", shipped, true},
        {"0.0.0.0", shipped, false},  {"192.0.2.7", shipped, false},   {"0.0.0.0", "a-password-of-its-own", true},
        {"127.0.0.1", "", false},     {"0.0.0.0", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " / " + (c.password == shipped ? "shipped" : c.password));
        backend::ServerSettings s;
        s.host = c.host;
        s.uploadPassword = c.password;
        // Needs no running server, so addresses this machine does not have can be tried as well.
        EXPECT_EQ(backend::GameServer::TakesUploads(s), c.open);
    }
    // A server that others could reach says once, at start, why it refuses uploads.
    TempFolder folder;
    // Uses a SQLite file of its own instead of the fixture, so this test does not depend on a
    // PostgreSQL cluster.
    backend::SqliteStore::Options options;
    options.path = (folder.path / "said.sqlite").string();
    backend::SqliteStore store(options);
    backend::ServerSettings reachable;
    // Only the host is changed; together with the default password this is a combination that
    // closes uploads.
    reachable.host = "0.0.0.0";
    // Must start before the server is built, because the message comes from constructing it; the
    // server is never started.
    testing::internal::CaptureStderr();
    { backend::GameServer unstarted(store, reachable, std::make_unique<backend::TestStoreReceiptVerifier>(RECEIPT_KEY)); }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("uploads are refused until an upload password of the server's own is set"), std::string::npos)
        << said;
    // The message explains the refusal without printing the password it is about.
    EXPECT_EQ(said.find(shipped), std::string::npos);
}

TEST(ContractTest, AnEmptyUploadPasswordSettingClosesUploads) {
    auto settings = ServerFixture::Defaults();
    // The request below sends an empty password as well, so a bare comparison of the two would
    // match. Empty has to mean closed.
    settings.uploadPassword = "";
    ServerFixture fx(settings);
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    auto r = PostJson(fx, "/tessara/save_game",
                      Json{{"device_id", "editor"}, {"password", ""}, {"type", "insert"}, {"gid", 8300}, {"pid", 1},
                           {"lid", 1}, {"map_data", "1,1,1"}}
                          .dump());
    EXPECT_EQ(r.status, 403);
    // A code of its own, not bad_password: no password would have been accepted.
    EXPECT_EQ(r.body["data"]["error"], "uploads_closed");
    EXPECT_TRUE(fx.store->Levels(8300).empty());
}

TEST(ContractTest, LogChannelAndAnalytics) {
    ServerFixture fx;
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    // The log channel sends a single form field, reqData, holding JSON text. DATA is left out
    // altogether when none is given, which the plain session case relies on.
    auto session = [](Json common, std::optional<Json> data = std::nullopt) {
        Json body = {{"COMMON", std::move(common)}};
        if (data) body["DATA"] = *data;
        return FieldList{{"reqData", body.dump()}};
    };
    Json common = {{"platform", "android"}, {"project", "tessara"}, {"deviceId", "dev-9"},
                   {"adId", ""},            {"byEvent", "first"},   {"onesignal_player_id", "push-1"}};
    // The refused cases take away one layer at a time: the field, its JSON form, the COMMON object
    // and the device inside it.
    RunCases(fx, "/tessara/",
             {
                 {"a session", session(common), 200, ""},
                 {"reqData not JSON", {{"reqData", "{oops"}}, 400, "bad_field"},
                 {"no COMMON", {{"reqData", R"({"DATA":{}})"}}, 400, "bad_field"},
                 {"no device", session({{"byEvent", "first"}}), 400, "bad_field"},
                 {"no reqData", {}, 400, "missing_field"},
             },
             "session_event");
    // Kept in a variable because its digest is computed again below to compare with the stored
    // text.
    auto receipt = Receipt("T-9", "qz_coin_01");
    RunCases(fx, "/tessara/payment",
             {{"an in-app log", session(common, Json{{"price", "0.99"}, {"order_id", "T-9"}, {"receipt", receipt}}), 200, ""}},
             "session_event");
    // The stored log keeps the receipt's digest, not the receipt.
    auto bodies = StoredTexts(fx, "SELECT body FROM session_event WHERE kind = 'payment'");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].find(receipt), std::string::npos);
    // The digest still allows a logged purchase to be matched with its receipt.
    EXPECT_NE(bodies[0].find("sha256:" + backend::Sha256Hex(receipt)), std::string::npos);

    // Builds an analytics report. Parameters can be an object or, as for the engagement event, an
    // empty text.
    auto event = [](const std::string& device, const std::string& name, Json params) {
        return Json{{"token", "0123456789abcdef0123456789abcdef"}, {"device_id", device}, {"custom_user_id", ""},
                    {"event_name", name},                           {"event_params", std::move(params)}}
            .dump();
    };
    // Has no error code, as these answers are judged by their status and by whether a row was
    // added.
    struct EventCase {
        const char* name;
        std::string body;
        int status;
    };
    // The accepted cases also set up the funnel checked below: step 0 comes twice from a and once
    // from b, step 3 once from a. A step must be a JSON number, so the text "3" is refused.
    const std::vector<EventCase> events = {
        // From a device of its own: an event without a step stays out of the funnel (NULL, not 0).
        {"engagement", event("c", "user_engagement", ""), 200},
        {"step 0", event("a", "progress", {{"step", 0}}), 200},
        {"step 0 again", event("a", "progress", {{"step", 0}}), 200},
        {"step 0 elsewhere", event("b", "progress", {{"step", 0}}), 200},
        {"step 3", event("a", "progress", {{"step", 3}}), 200},
        {"progress without a step", event("a", "progress", Json::object()), 400},
        {"step as text", event("a", "progress", {{"step", "3"}}), 400},
        {"no device", Json{{"event_name", "progress"}, {"event_params", {{"step", 1}}}}.dump(), 400},
        {"not JSON", "event=progress", 400},
    };
    for (const auto& e : events) {
        SCOPED_TRACE(e.name);
        auto before = fx.store->Count("analytics_event");
        auto r = PostJson(fx, "/index.php", e.body);
        EXPECT_EQ(r.status, e.status) << r.raw;
        // An accepted event adds exactly one row, the repeated step 0 included; merging repeats is
        // left to the funnel query.
        EXPECT_EQ(fx.store->Count("analytics_event"), before + (e.status == 200 ? 1 : 0));
    }
    auto funnel = fx.store->Funnel();
    // Steps 0 and 3 only. The engagement event is stored but forms no third group.
    ASSERT_EQ(funnel.size(), 2u);
    EXPECT_EQ(funnel[0].step, 0);
    EXPECT_EQ(funnel[0].devices, 2);  // distinct devices, not events
    EXPECT_EQ(funnel[1].step, 3);
    EXPECT_EQ(funnel[1].devices, 1);

    auto c = fx.Client();
    // A request without a token and one with a wrong token get the same status.
    EXPECT_EQ(c.Get("/admin/funnel")->status, 401);
    EXPECT_EQ(c.Get("/admin/funnel", {{"Authorization", "Bearer wrong"}})->status, 401);
    auto page = c.Get("/admin/funnel", {{"Authorization", std::string("Bearer ") + ADMIN_TOKEN}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    // Checks that a chart was drawn and that a step is labelled, without fixing the page's layout.
    EXPECT_NE(page->body.find("<svg"), std::string::npos);
    EXPECT_NE(page->body.find("step 3"), std::string::npos);
}

TEST(ContractTest, TheFunnelPageChartsDevicesAndPaymentsPerDay) {
    ServerFixture fx;
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    // Device "back" was first seen three days ago; today it returns and "fresh" comes new.
    (void)StoredTexts(fx, "INSERT INTO level_event(device_id, platform, userversion, event, gid, at) "
                          "VALUES('back', 'aos', '100', 'end', 1, 1700000000)");
    // fresh reports twice but may count only once as a new device. back already has the row
    // inserted above, so today it counts as returning.
    for (const char* device : {"back", "fresh", "fresh"})
        EXPECT_EQ(PostForm(fx, "/tessara/game/game_end", WireFields(device, {{"gid", "2"}})).status, 200);
    // Gives back a second kind of activity on the same day; a device seen in both tables must
    // still count once.
    EXPECT_EQ(PostJson(fx, "/index.php", Json{{"device_id", "back"}, {"event_name", "progress"},
                                              {"event_params", {{"step", 1}}}}.dump())
                  .status,
              200);
    EXPECT_EQ(PostForm(fx, "/tessara/shop/set_user_payment",
                       WireFields("fresh", {{"product_id", "qz_coin_01"}, {"receipt", Receipt("T-DAY", "qz_coin_01")}}))
                  .status,
              200);
    auto days = fx.store->Days();
    // The many days between the two have no activity and are not listed.
    ASSERT_EQ(days.size(), 2u);
    // Whole days since 1970: 1700000000 / 86400 is 19675, which is 2023-11-14, the date the page
    // must show.
    EXPECT_EQ(days[0].day, 1700000000 / 86400);
    EXPECT_EQ((std::array<std::int64_t, 3>{days[0].newDevices, days[0].returningDevices, days[0].payments}),
              (std::array<std::int64_t, 3>{1, 0, 0}));
    // fresh is new, back has returned and T-DAY is the one payment.
    EXPECT_EQ((std::array<std::int64_t, 3>{days[1].newDevices, days[1].returningDevices, days[1].payments}),
              (std::array<std::int64_t, 3>{1, 1, 1}));
    auto page = fx.Client().Get("/admin/funnel", {{"Authorization", std::string("Bearer ") + ADMIN_TOKEN}});
    ASSERT_TRUE(page);
    // The ids matter beyond this check: the script added below finds the bars through them.
    EXPECT_NE(page->body.find("<svg id=\"devices-per-day\""), std::string::npos);
    EXPECT_NE(page->body.find("<svg id=\"payments-per-day\""), std::string::npos);
    EXPECT_NE(page->body.find("2023-11-14: 1 new, 0 returning"), std::string::npos);
    EXPECT_NE(page->body.find(": 1 new, 1 returning"), std::string::npos);
    EXPECT_NE(page->body.find(": 1 payments"), std::string::npos);

    // Drawn, not only written: headless Chromium lays the page out, and a script counts the bars
    // that came out with a height on each chart.
    if (std::system("command -v chromium > /dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
    // Kept in the fixture's own folder, along with the browser profile used below.
    auto file = fx.folder.path / "funnel.html";
    // The script counts the filled rectangles that have a height on screen and writes the number
    // into an attribute of the body. Frames without fill and bars of height zero are left out.
    std::ofstream(file) << page->body
                        << "<script>for (const id of ['devices-per-day', 'payments-per-day']) {"
                           " const bars = [...document.querySelectorAll('#' + id + ' rect')]"
                           ".filter(r => r.getAttribute('fill') !== 'none' && r.getBoundingClientRect().height > 0);"
                           " document.body.setAttribute('data-' + id, bars.length); }</script>";
    // The browser prints the document after the script has run, so the counts can be read from its
    // output.
    std::string command = "chromium --headless --no-sandbox --disable-gpu --user-data-dir=" +
                          (fx.folder.path / "chromium").string() + " --dump-dom file://" + file.string() + " 2>/dev/null";
    std::string dom;
    // If the browser cannot be started, dom stays empty and the checks below fail. Otherwise its
    // output is read in pieces until nothing more comes.
    if (FILE* out = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) dom.append(buf, n);
        ::pclose(out);
    }
    // One new bar on the first day; a new and a returning one today; one payment bar.
    EXPECT_NE(dom.find("data-devices-per-day=\"3\""), std::string::npos) << dom.substr(0, 300);
    EXPECT_NE(dom.find("data-payments-per-day=\"1\""), std::string::npos);
}

// These addresses answer in forms of their own, without the envelope of the game's requests, so
// ExpectShape is not used here.
TEST(ContractTest, SideHosts) {
    ServerFixture fx;
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    auto c = fx.Client();
    auto promo = Parse(c.Post("/plover_xpm/get_xpm_info", "app_key=tessara&device=aos", "application/x-www-form-urlencoded"));
    EXPECT_EQ(promo.status, 200);
    // No promotion is shown, yet the image information must still be an object.
    EXPECT_EQ(promo.body["show_on"], 0);
    EXPECT_TRUE(promo.body["xpm_image_info"].is_object());
    EXPECT_EQ(Parse(c.Post("/plover_xpm/get_xpm_info", "device=aos", "application/x-www-form-urlencoded")).status, 400);

    // The length is given because the data holds a NUL: without it the string would stop after 8
    // of the 10 bytes. Getting all 10 back shows that pictures are not handled as text.
    fx.store->PutPicture("banner_2.png", std::string("\x89PNG\r\n\x1a\n\0\1", 10));
    auto picture = c.Get("/plover_xpm/images/banner_2.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->body, std::string("\x89PNG\r\n\x1a\n\0\1", 10));
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(c.Get("/plover_xpm/images/missing.png")->status, 404);
    // %2F is an encoded slash. The name must not lead out of the pictures to the database file and
    // finds nothing, while a name that begins with a dot is refused as malformed.
    EXPECT_EQ(c.Get("/plover_xpm/images/..%2Fserver.sqlite")->status, 404);
    EXPECT_EQ(c.Get("/plover_xpm/images/.hidden")->status, 400);

    auto gate = Parse(c.Post("/common/gg_family", "studio_id=s&app_id=0", "application/x-www-form-urlencoded"));
    // Compares the whole body, so an extra member would fail too.
    EXPECT_EQ(gate.body, Json({{"popup_on_android", 0}, {"string_en", ""}, {"string_kr", ""}}));

    auto geo = Parse(c.Get("/json/?fields=49155&key=k"));
    // The country is the only member, whatever the number in fields asks for.
    EXPECT_EQ(geo.body, Json({{"countryCode", "KR"}}));
    // fields has to be a number.
    EXPECT_EQ(Parse(c.Get("/json/?fields=lots")).status, 400);
}

TEST(ContractTest, HostileRequests) {
    ServerFixture fx;
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    auto c = fx.Client();
    // A body over the limit is refused with the error object before anything is stored.
    auto big = c.Post("/tessara/game/game_end", UrlEncoded(WireFields("dev-1", {{"gid", "1"}, {"pad", std::string(300'000, 'x')}})),
                      "application/x-www-form-urlencoded");
    ASSERT_TRUE(big);
    // The padding alone is 300,000 characters; the gid and device beside it are valid, so size is
    // the only reason to refuse.
    EXPECT_EQ(big->status, 413);
    EXPECT_EQ(Json::parse(big->body, nullptr, false)["data"]["error"], "too_large");
    EXPECT_EQ(fx.store->Count("level_event"), 0);

    auto unknown = Parse(c.Post("/tessara/nowhere", "a=1", "application/x-www-form-urlencoded"));
    EXPECT_EQ(unknown.status, 404);
    // An unknown address still gets the JSON error object rather than a bare 404.
    EXPECT_EQ(unknown.body["data"]["error"], "not_found");

    // Texts that are not UTF-8 would break every later answer that carries them; a NUL would cut
    // a stored text short.
    for (std::string device : {std::string("dev-\xff\xfe"), std::string("dev-\0-rest", 10)}) {
        // The second name is given its length of 10, or the string would end at the NUL and arrive
        // as a valid name. The gid is valid in both, leaving the device as the only cause of
        // refusal.
        auto bad = PostForm(fx, "/tessara/game/game_end", WireFields(device, {{"gid", "1"}}));
        EXPECT_EQ(bad.status, 400);
    }
    EXPECT_EQ(fx.store->Count("level_event"), 0);

    // Nothing is compressed, even when the client offers to take it.
    auto plain = c.Post("/tessara/spec/get_spec_all_data", {{"Accept-Encoding", "gzip, deflate"}},
                        UrlEncoded(WireFields("dev-1", {})), "application/x-www-form-urlencoded");
    ASSERT_TRUE(plain);
    // An absent header reads as an empty string, so this means no encoding was declared; parsing
    // the body next confirms that it is plain text.
    EXPECT_EQ(plain->get_header_value("Content-Encoding"), "");
    EXPECT_TRUE(Json::parse(plain->body, nullptr, false).is_object());
}

TEST(ContractTest, AccessLogNamesNoDeviceOrReceipt) {
    auto settings = ServerFixture::Defaults();
    // Switched on explicitly, since this test is about what the log says.
    settings.accessLog = true;
    ServerFixture fx(settings);
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    const std::string device = "device-that-must-not-be-logged";
    auto receipt = Receipt("T-LOG", "qz_coin_01");
    // Starts before the first request so that every line of the log is caught.
    testing::internal::CaptureStderr();
    // The requests carry the device in different places: a form field, a form with a receipt
    // beside it, a query string and a JSON body. Their answers are not checked, as only the log
    // matters here.
    PostForm(fx, "/tessara/game/game_end", WireFields(device, {{"gid", "2"}}));
    PostForm(fx, "/tessara/shop/set_user_payment", WireFields(device, {{"product_id", "qz_coin_01"}, {"receipt", receipt}}));
    fx.Client().Get("/json/?fields=1&key=" + device);
    PostJson(fx, "/tessara/save_game", Json{{"device_id", device}, {"password", "zu_ro_mv_lint?"}}.dump());
    // Stops the server before the captured text is read, so no request is still being logged.
    fx.server->Stop();
    auto log = testing::internal::GetCapturedStderr();
    // Shows that logging was on and was captured; on an empty log the checks for absent texts
    // below would pass without proving anything.
    EXPECT_NE(log.find("POST /tessara/game/game_end 200"), std::string::npos) << log;
    EXPECT_EQ(log.find(device), std::string::npos) << log;
    // The order id stands for the receipt, which contains it.
    EXPECT_EQ(log.find("T-LOG"), std::string::npos) << log;
    EXPECT_EQ(log.find("zu_ro_mv_lint"), std::string::npos) << log;
}

}  // namespace
}  // namespace backendtest
