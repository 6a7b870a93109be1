// The leaderboard and geolocation addresses against their contract over loopback, on both stores.

#include <gtest/gtest.h>

#include <fstream>

#include "GeoTable.h"
#include "Leaderboard.h"
#include "ServerFixture.h"

namespace backendtest {
namespace {

// Requests go as form fields through a live server on loopback, and the tests judge both the JSON
// answer and the rows left in the store. The ranking test is one long story: sign-ins yield
// secrets, the secrets allow scores, and every later expectation depends on the scores before it,
// so its steps cannot be reordered. The geolocation test works upwards, from the range table alone
// to two servers and then a settings file. The name rules are checked by direct calls with no
// server.
Reply Post(ServerFixture& fx, const std::string& path, const FieldList& fields) {
    return PostForm(fx, "/tessara/leaderboard/" + path, fields);
}

// A failed status is recorded but does not end the test, so a refused sign-in returns an empty
// string. Indexing a missing "data" only inserts a null, and contains on a null is false.
std::string SignIn(ServerFixture& fx, const std::string& device, const std::string& name) {
    auto r = Post(fx, "sign_in", {{"device_id", device}, {"name", name}});
    EXPECT_EQ(r.status, 200) << r.raw;
    if (!r.body.is_object() || !r.body["data"].contains("secret")) return {};
    return r.body["data"]["secret"].get<std::string>();
}

Reply Submit(ServerFixture& fx, const std::string& device, const std::string& secret, const std::string& score,
             const std::string& board = "main") {
    return Post(fx, "submit", {{"device_id", device}, {"secret", secret}, {"leaderboard_id", board}, {"score", score}});
}

// Flattens each entry to [rank, name, score], so a whole board compares with one literal. Starting
// from array() makes a board without entries give [] and not null. The lookups are on const values
// and cannot add a missing key, so the answer must already hold them.
Json Lines(const Json& data) {
    Json out = Json::array();
    for (const auto& e : data["entries"]) out.push_back({e["rank"], e["name"], e["score"]});
    return out;
}

TEST(ContractTest, LeaderboardRanksSignedInDevicesAndRefusesForgedScores) {
    ServerFixture fx;
    if (!fx.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    const std::string ada = SignIn(fx, "dev-ada", "Ada");
    const std::string bo = SignIn(fx, "dev-bo", "Bo Lin");
    const std::string cyd = SignIn(fx, "dev-cyd", "Cyd_2.0");
    ASSERT_EQ(ada.size(), 64u);
    EXPECT_NE(ada, bo);
    // Only the secret's digest is kept.
    EXPECT_EQ(fx.store->PlayerSecretDigest("dev-ada"), backend::Sha256Hex(ada));

    EXPECT_EQ(Submit(fx, "dev-ada", ada, "30").status, 200);
    EXPECT_EQ(Submit(fx, "dev-bo", bo, "50").status, 200);
    auto late = Submit(fx, "dev-cyd", cyd, "50");
    EXPECT_EQ(late.body["data"], Json({{"score", 50}, {"rank", 2}}));  // reached 50 after Bo
    auto lower = Submit(fx, "dev-ada", ada, "20");  // the best score stays
    EXPECT_EQ(lower.body["data"], Json({{"score", 30}, {"rank", 3}}));

    for (const char* period : {"all", "today"}) {
        SCOPED_TRACE(period);
        auto top = Post(fx, "top", {{"leaderboard_id", "main"}, {"period", period}, {"device_id", "dev-ada"}});
        ASSERT_EQ(top.status, 200) << top.raw;
        EXPECT_EQ(Lines(top.body["data"]), Json::parse(R"([[1,"Bo Lin",50],[2,"Cyd_2.0",50],[3,"Ada",30]])"));
        EXPECT_EQ(top.body["data"]["own"], Json({{"rank", 3}, {"name", "Ada"}, {"score", 30}}));
    }
    auto two = Post(fx, "top", {{"leaderboard_id", "main"}, {"count", "2"}, {"device_id", "dev-nobody"}});
    EXPECT_EQ(two.body["data"]["entries"].size(), 2u);
    EXPECT_TRUE(two.body["data"]["own"].is_null());
    EXPECT_TRUE(Post(fx, "top", {{"leaderboard_id", "other"}}).body["data"]["entries"].empty());

    // A rename with the device's own secret shows on the board.
    EXPECT_EQ(Post(fx, "sign_in", {{"device_id", "dev-ada"}, {"name", "Ada L"}, {"secret", ada}}).status, 200);
    auto renamed = Post(fx, "top", {{"leaderboard_id", "main"}, {"device_id", "dev-ada"}});
    EXPECT_EQ(renamed.body["data"]["own"]["name"], "Ada L");

    const auto levels = fx.store->Count("level");
    ASSERT_GT(levels, 0);
    struct Refused {
        const char* name;
        std::string path;
        FieldList fields;
        int status;
        const char* error;
    };
    const std::vector<Refused> refused = {
        {"another device's secret", "submit",
         {{"device_id", "dev-ada"}, {"secret", bo}, {"leaderboard_id", "main"}, {"score", "60"}}, 403, "bad_secret"},
        {"no secret", "submit", {{"device_id", "dev-ada"}, {"leaderboard_id", "main"}, {"score", "60"}}, 400,
         "missing_field"},
        {"never signed in", "submit",
         {{"device_id", "dev-eve"}, {"secret", ada}, {"leaderboard_id", "main"}, {"score", "60"}}, 403,
         "not_signed_in"},
        {"more than the levels", "submit",
         {{"device_id", "dev-ada"}, {"secret", ada}, {"leaderboard_id", "main"}, {"score", std::to_string(levels + 1)}},
         400, "bad_field"},
        {"negative score", "submit",
         {{"device_id", "dev-ada"}, {"secret", ada}, {"leaderboard_id", "main"}, {"score", "-1"}}, 400, "bad_field"},
        {"bad board id", "submit",
         {{"device_id", "dev-ada"}, {"secret", ada}, {"leaderboard_id", "a/b"}, {"score", "1"}}, 400, "bad_field"},
        {"taking over a signed-in device", "sign_in", {{"device_id", "dev-bo"}, {"name", "Mallory"}}, 403,
         "bad_secret"},
        {"name too long", "sign_in", {{"device_id", "dev-new"}, {"name", std::string(21, 'a')}}, 400, "bad_name"},
        {"name too short", "sign_in", {{"device_id", "dev-new"}, {"name", "Al"}}, 400, "bad_name"},
        {"name with a control character", "sign_in", {{"device_id", "dev-new"}, {"name", "Ann\nAdmin"}}, 400,
         "bad_name"},
        {"name padded with spaces", "sign_in", {{"device_id", "dev-new"}, {"name", " Ann"}}, 400, "bad_name"},
        {"name outside ASCII", "sign_in", {{"device_id", "dev-new"}, {"name", "\xd0\x90nna"}}, 400, "bad_name"},
        // One name, one player: the board would show two players as one.
        {"another device's name", "sign_in", {{"device_id", "dev-new"}, {"name", "Bo Lin"}}, 409, "name_taken"},
        {"another device's name in other letters", "sign_in", {{"device_id", "dev-new"}, {"name", "bo LIN"}}, 409,
         "name_taken"},
        {"renaming to another device's name", "sign_in", {{"device_id", "dev-ada"}, {"name", "CYD_2.0"}, {"secret", ada}},
         409, "name_taken"},
        {"unknown period", "top", {{"leaderboard_id", "main"}, {"period", "week"}}, 400, "bad_field"},
        {"too many lines", "top", {{"leaderboard_id", "main"}, {"count", "101"}}, 400, "bad_field"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        auto scores = fx.store->Count("score");
        auto players = fx.store->Count("player");
        auto r = Post(fx, c.path, c.fields);
        EXPECT_EQ(r.status, c.status) << r.raw;
        ASSERT_TRUE(r.body.is_object()) << r.raw;
        EXPECT_NE(r.body["network_result"], 0);
        EXPECT_EQ(r.body["data"]["error"], c.error) << r.raw;
        EXPECT_EQ(fx.store->Count("score"), scores);
        EXPECT_EQ(fx.store->Count("player"), players);
    }
    // The forged score changed nothing.
    auto after = Post(fx, "top", {{"leaderboard_id", "main"}, {"device_id", "dev-ada"}});
    EXPECT_EQ(after.body["data"]["own"]["score"], 30);
}

TEST(ContractTest, GeolocationAnswersLoopbackWithTheDefaultAndOthersFromTheRanges) {
    backend::GeoTable table;
    table.SetDefault("KR");
    ASSERT_TRUE(table.Add("81.0.0.0/8", "DE"));
    ASSERT_TRUE(table.Add("81.2.0.0/16", "AT"));
    ASSERT_TRUE(table.Add("0.0.0.0/0", "ZZ"));
    for (const char* bad : {"81.0.0.0", "81.0.0.0/33", "81.0.0/8", "256.0.0.0/8", "1.2.3.4/x"})
        EXPECT_FALSE(table.Add(bad, "DE")) << bad;
    EXPECT_FALSE(table.Add("10.0.0.0/8", "de"));
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"127.0.0.1", "KR"},        {"::1", "KR"},        {"::ffff:127.0.0.1", "KR"},
        {"81.9.9.9", "DE"},         {"81.2.3.4", "AT"},   {"::ffff:81.2.3.4", "AT"},
        {"9.9.9.9", "ZZ"},          {"2001:db8::1", std::nullopt}, {"", std::nullopt},
        {"1.2.3.4.5", std::nullopt}};
    for (const auto& [address, country] : cases) EXPECT_EQ(table.Lookup(address), country) << address;
    backend::GeoTable empty;
    EXPECT_EQ(empty.Lookup("127.0.0.1"), std::nullopt);

    // Through the server: loopback gets the default; without one, a failure with an empty code.
    ServerFixture withDefault;
    if (!withDefault.Ready()) GTEST_SKIP() << "no PostgreSQL cluster";
    auto c = withDefault.Client();
    EXPECT_EQ(Json::parse(c.Get("/json/?fields=49155&key=k")->body), Json({{"countryCode", "KR"}}));
    auto settings = ServerFixture::Defaults();
    settings.countryCode.clear();
    ServerFixture without(settings);
    auto d = without.Client();
    // The ordered JSON type compares keys in sequence, so "status" has to come first.
    EXPECT_EQ(Json::parse(d.Get("/json/?fields=49155")->body), Json({{"status", "fail"}, {"countryCode", ""}}));

    // A settings file with a range the table cannot read stops the start.
    TempFolder folder;
    auto file = (folder.path / "settings.json").string();
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // LoadFile reads it. A /40 is longer than the 32 bits of an IPv4 address.
    std::ofstream(file) << R"({"country_ranges": {"10.0.0.0/40": "DE"}})";
    backend::ServerSettings s;
    EXPECT_THROW(s.LoadFile(file), std::runtime_error);
    std::ofstream(file) << R"({"country_ranges": {"10.0.0.0/8": "DE"}, "leaderboard_max_score": 120})";
    s.LoadFile(file);
    // The same settings object went through the failed load, so a size of 1 also shows that the
    // refused range was not kept.
    EXPECT_EQ(s.countryRanges.size(), 1u);
    EXPECT_EQ(s.leaderboardMaxScore, 120);
}

TEST(ContractTest, LeaderboardNameRules) {
    for (const char* good : {"Ada", "Bo Lin", "Brave Otter 42", "x_y-z.w", "12345678901234567890"})
        EXPECT_TRUE(backend::Leaderboard::IsValidName(good)) << good;
    for (const char* bad : {"", "ab", "123456789012345678901", "two  spaces", "end ", "semi;colon", "tab\there"})
        EXPECT_FALSE(backend::Leaderboard::IsValidName(bad)) << bad;
    // 1970 has 365 days, so 365 * 86400 = 31536000 seconds after the epoch is the first moment of
    // 1971.
    EXPECT_EQ(backend::Leaderboard::DayText(86400 * 365), "1971-01-01");
}

}  // namespace
}  // namespace backendtest
