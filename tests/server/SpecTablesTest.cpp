/*
 * Follows table rows from JSON into the stores that the game reads from. A GameSpec is parsed from
 * text or filled by hand, GameDataLoader::ParseGameSpec spreads its rows over packs, options and
 * localized texts, and the expectations then query GameDataLoader, GameOptions and
 * LocalizingStringManager. These stores are reached through static calls and shared by the tests,
 * so the fixture installs new settings and clears the loader and the options first. Further tests
 * compare the packaged resources with the content files and check that a server answer with one
 * wrong row is refused as a whole.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "HeadlessApp.h"
#include "TempFolder.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "server/GameDataLoader.h"
#include "server/GameOptions.h"
#include "server/LocalizingStringManager.h"
#include "server/LocalizingText.h"
#include "server/Packets.h"
#include "server/ServerProtocolEncryption.h"
#include "server/SpecRequests.h"
#include "tables/GameSpec.h"
#include "tables/Settings.h"

namespace fs = std::filesystem;

namespace {

// Binary mode prevents newline translation, so enciphered text reaches the decryption byte for
// byte. A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The argument order is gid, pid, lid: Row(62, 2, 2, ...) is the row that GetGID(2, 2) reports as
// 62.
GameTableData Row(int gid, int pid, int lid, std::string map) {
    return GameTableData{gid, pid, lid, std::move(map)};
}

// GoogleTest builds a new fixture object for each test, so each one also gets its own temporary
// folder and app.
class SpecTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the configuration and the app are made, so that neither sees a value
        // set by an earlier test, such as the small spec_max_rows used further down.
        tables::Settings::Install(tables::Settings());
        engine::AppConfig config = HeadlessConfig(dataDir, std::nullopt);
        config.resourcesDir = fs::path(TESSARA_RESOURCES_DIR);
        app = std::make_unique<engine::App>(config);
        // Clearing comes after the app is constructed, so rows that its construction put into
        // these stores are gone too.
        GameDataLoader::Clear();
        GameOptions::Clear();
    }
    void TearDown() override { app.reset(); }

    // The declaration order matters: dataDir is initialised from tmp.path, and since members are
    // destroyed in reverse, tmp outlives the app that works in its folder.
    TempFolder tmp;
    const fs::path dataDir = tmp.path;
    std::unique_ptr<engine::App> app;
};

}  // namespace

// Writes two rows, reads the text back and writes it again. Equal texts show that both directions
// agree on every member and its position.
TEST_F(SpecTablesTest, JsonKeepsDeclaredMemberOrderAndReadsLeniently) {
    GameSpec spec;
    spec.spec_pack.push_back({5, 1, "PACK_NAME_5", "PACK_DESC_5", 3, 20, ""});
    spec.spec_game.push_back(Row(1, 1, 1, "1,2,2,3"));
    auto text = spec.ToJsonText();
    // Comparing with position 0 pins the start of the text: spec_shop comes first and is written
    // as an empty array, although it has no rows.
    EXPECT_EQ(
        text.find(
            "{\"spec_shop\":[],\"spec_game\":[{\"gid\":1,\"pid\":1,\"lid\":1,\"map_data\":\"1,2,2,3\"}]"),
        0u);
    // The pack row may stand anywhere in the text, but its own members must be in this order, and
    // the empty product_key is still written.
    EXPECT_NE(text.find("{\"pid\":5,\"bid\":1,\"key_name\":\"PACK_NAME_5\",\"key_desc\":\"PACK_DESC_5\","
                        "\"unlock_type\":3,\"coins\":20,\"product_key\":\"\"}"),
              std::string::npos);
    auto back = GameSpec::FromJsonText(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ToJsonText(), text);

    // Unknown members are ignored, absent ones keep defaults, numbers and texts convert.
    auto loose = GameSpec::FromJsonText(
        R"({"spec_option":[{"oid":"3","option_id":"HINT_PRICE","option_value":30,"extra":1}],
            "spec_pack":[{"pid":2}], "spec_quest":"not an array"})");
    ASSERT_TRUE(loose);
    // Conversion goes both ways: the text "3" becomes the int 3, and the number 30 becomes the
    // text "30". The string given for spec_quest leaves that table empty without spoiling the
    // others.
    EXPECT_EQ(loose->spec_option.at(0).oid, 3);
    EXPECT_EQ(loose->spec_option.at(0).option_value, "30");
    EXPECT_EQ(loose->spec_pack.at(0).product_key, "");
    EXPECT_TRUE(loose->spec_quest.empty());

    // "[]", "null" and the quoted text are valid JSON and still refused, because the top level has
    // to be an object.
    for (const char* bad : {"", "[]", "{", "\"text\"", "null"})
        EXPECT_FALSE(GameSpec::FromJsonText(bad)) << bad;
}

TEST_F(SpecTablesTest, TablesByNameAndVersionEntries) {
    GameSpec spec;
    // The columns are lid, key, ko and en, so this row has an empty ko text and "OK" as its en
    // text.
    spec.spec_lang.push_back({1, "BUTTON_OK", "", "OK"});
    for (const char* name : {"bundle", "game", "lang", "option", "pack", "shop", "quest"})
        EXPECT_TRUE(spec.GetSpecByKey(name).has_value()) << name;
    EXPECT_FALSE(spec.GetSpecByKey("levels").has_value());
    // The table comes back as a JSON array of rows, addressed by the same member names that the
    // text form uses.
    EXPECT_EQ(spec.GetSpecByKey("lang")->at(0)["en"], "OK");

    // Copies a table between two specs by name alone, without naming its row type. An unknown name
    // is reported by the return value.
    GameSpec other;
    EXPECT_TRUE(other.SetSpecByKey("lang", *spec.GetSpecByKey("lang")));
    EXPECT_EQ(other.spec_lang.at(0).key, "BUTTON_OK");
    EXPECT_FALSE(other.SetSpecByKey("unknown", SpecJson::array()));

    PacketSpecDataVersion versions;
    versions.spec_data_version.push_back({1, "bundle", 4, ""});
    versions.spec_data_version.push_back({7, "lang", 2, ""});
    EXPECT_EQ(versions.GetTableByName("lang").table_version, 2);
    // Asking for an absent table appends an entry for it with version 0. Its seq is 8, one past
    // the 7 of the last entry, and not derived from the two entries present.
    auto& added = versions.GetTableByName("extra");
    EXPECT_EQ(added.table_version, 0);
    EXPECT_EQ(added.seq, 8);
    EXPECT_EQ(versions.spec_data_version.size(), 3u);
    EXPECT_EQ(versions.GetTableByName("extra").seq, 8);  // found now, not appended again
    EXPECT_EQ(versions.spec_data_version.size(), 3u);
}

TEST_F(SpecTablesTest, ParseGroupsLevelsPerPackAndSplitsObstacles) {
    GameSpec spec;
    // The rows of packs 2 and 1 alternate, so grouping has to gather each pack from separate
    // places while keeping the row order within it.
    spec.spec_game = {Row(61, 2, 1, "3,3,-1,-1,-1,-1,-1,-1,-1,-1,-1"), Row(1, 1, 1, "1,2,2,3"),
                      Row(62, 2, 2, "3,3,2,2,2,3,3,3,4,4,4,3,3,1,1,1,-1,-1,-1,-1,-1,2"),
                      Row(2, 1, 2, "1,2,2,2")};
    GameDataLoader::ParseGameSpec(spec);
    // Packs are listed in order of first appearance: row 61 belongs to pack 2 and comes first, so
    // "2" precedes "1". Sorting the names would break this.
    EXPECT_EQ(GameDataLoader::GetPackNames(), (std::vector<std::string>{"2", "1"}));
    auto* pack2 = GameDataLoader::GetPack("2");
    ASSERT_NE(pack2, nullptr);
    ASSERT_EQ(pack2->datas.size(), 2u);
    EXPECT_EQ(pack2->datas[0], "3,3,-1,-1,-1,-1,-1,-1,-1,-1,-1");
    // A 3 by 3 board takes 2 header numbers and 9 cells. Row 61 has exactly these 11 numbers, so
    // nothing remains for obstacles.
    EXPECT_EQ(pack2->obstacleDatas[0], "");
    // Row 62 has 22 numbers: the header 3,3 claims the first 11 for the level, and the other 11
    // form an obstacle layout with a header of its own.
    EXPECT_EQ(pack2->datas[1], "3,3,2,2,2,3,3,3,4,4,4");
    EXPECT_EQ(pack2->obstacleDatas[1], "3,3,1,1,1,-1,-1,-1,-1,-1,2");
    EXPECT_EQ(GameDataLoader::GetPack("1")->datas, (std::vector<std::string>{"1,2,2,3", "1,2,2,2"}));
    EXPECT_EQ(GameDataLoader::GetPack("3"), nullptr);

    // Global ids: the single matching row, else computed.
    EXPECT_EQ(GameDataLoader::GetGID(2, 2), 62);
    // No row matches, so the id is computed. The values here fit (pid - 1) * 60 + lid: 60 + 7 =
    // 67, and below, with all rows cleared, 120 + 7 = 127.
    EXPECT_EQ(GameDataLoader::GetGID(2, 7), 67);
    // A second row for pack 2, level 2 makes the match ambiguous. Neither row is then trusted: 60
    // + 2 gives 62, and the 500 added last must not win.
    spec.spec_game.push_back(Row(500, 2, 2, "1,1,2"));
    GameDataLoader::ParseGameSpec(spec);
    EXPECT_EQ(GameDataLoader::GetGID(2, 2), 62);  // two rows: computed
    GameDataLoader::Clear();
    EXPECT_EQ(GameDataLoader::GetGID(3, 7), 127);
}

TEST_F(SpecTablesTest, OptionsAndTextsFromTheirTables) {
    GameSpec spec;
    // Option values arrive as text and must hold an integer. Surrounding spaces are accepted, as
    // in " 1 ", while "lots" costs the row its place in the store.
    spec.spec_option = {{1, "HINT_PRICE", "30"},
                        {2, "FREE_COIN_COUNT_MAX", "lots"},
                        {3, "HINT_PRICE", "40"},
                        {4, "SHOP_SUBS_ON", " 1 "},
                        {5, "NEGATIVE", "-7"}};
    spec.spec_lang = {
        {1, "BUTTON_OK", "확인", "OK"}, {2, "BUTTON_NEXT", "", "Next"}, {3, "BUTTON_OK", "", "Okay"}};
    spec.spec_bundle = {{1, "BUNDLE_NAME_1"}};
    spec.spec_pack = {{4, 1, "PACK_NAME_4", "PACK_DESC_4", 2, 0, "qz_pack_unlock"}};
    GameDataLoader::ParseGameSpec(spec);

    EXPECT_EQ(GameOptions::GetOptionValue("HINT_PRICE", 25), 40);        // later row wins
    EXPECT_FALSE(GameOptions::IsOptionKeyExist("FREE_COIN_COUNT_MAX"));  // bad row skipped
    // A skipped row counts as no row at all, so the caller's fallback of 5 applies.
    EXPECT_EQ(GameOptions::GetOptionValue("FREE_COIN_COUNT_MAX", 5), 5);
    EXPECT_EQ(GameOptions::GetOptionValue("SHOP_SUBS_ON", 0), 1);
    EXPECT_EQ(GameOptions::GetOptionValue("NEGATIVE"), -7);
    // With neither a row nor a fallback argument the result here is -1, which by itself cannot be
    // told from a stored -1.
    EXPECT_EQ(GameOptions::GetOptionValue("AD_HINT_MISS_COUNT"), -1);

    const auto& strings = LocalizingStringManager::Instance();
    // Texts follow the same rule as options: the third row replaces the first. The en column is
    // used, not the Korean one.
    EXPECT_EQ(strings.GetLangValue("BUTTON_OK"), "Okay");
    EXPECT_EQ(strings.GetLangValue("BUTTON_NEXT"), "Next");
    EXPECT_EQ(strings.GetLangValue("NO_SUCH_KEY"), "");

    ASSERT_EQ(GameDataLoader::GetPackTable().size(), 1u);
    EXPECT_EQ(GameDataLoader::GetPackTable()[0].productKey, "qz_pack_unlock");
    EXPECT_EQ(GameDataLoader::GetBundleTable().at(0).key, "BUNDLE_NAME_1");
}

// The two labels differ only in whether their key has a text, which separates a replaced label
// from one left alone.
TEST_F(SpecTablesTest, LabelsTakeTheirTextOrKeepTheDesignedOne) {
    GameSpec spec;
    spec.spec_lang = {{1, "TITLE_LEVEL_COMPLETE", "", "Level Complete!"}};
    // The texts have to be loaded before the frame below, since that is when the labels look up
    // their keys.
    GameDataLoader::ParseGameSpec(spec);
    auto& root = app->GetWorld().CreateRoot("labels");
    auto& known = root.CreateChild("known");
    auto& knownText = known.AddComponent<engine::Text>("designed");
    // This component is given just the key. The text it changes is the Text on the same node.
    known.AddComponent<LocalizingText>("TITLE_LEVEL_COMPLETE");
    auto& missing = root.CreateChild("missing");
    auto& missingText = missing.AddComponent<engine::Text>("designed");
    missing.AddComponent<LocalizingText>("NO_SUCH_KEY");
    app->Frame(16'667);  // the labels start
    EXPECT_EQ(knownText.GetText(), "Level Complete!");
    EXPECT_EQ(missingText.GetText(), "designed");

    // Set directly, a missing key empties the label.
    LocalizingStringManager::Instance().SetLangValue(knownText, "NO_SUCH_KEY");
    EXPECT_EQ(knownText.GetText(), "");
}

TEST_F(SpecTablesTest, FileTextInUtf8OrUtf16WithByteOrderMark) {
    // The check mark takes three bytes in UTF-8 and the face four. The face lies outside the
    // 16-bit range, so UTF-16 needs a surrogate pair for it.
    const std::string text = "Tabellen \xE2\x9C\x93 \xF0\x9F\x99\x82\n";
    auto utf16 = SpecText::EncodeUtf16LeWithBom(text);
    // The length 4 is given explicitly because the literal contains a zero byte, where a plain C
    // string would end. FF FE is the little-endian mark and 54 00 is the letter T.
    EXPECT_EQ(utf16.substr(0, 4), std::string("\xFF\xFE\x54\x00", 4));
    // The text has 18 bytes, 11 of them ASCII. That gives 2 for the mark, 22 for the ASCII
    // letters, 2 for the check mark and 4 for the face: 30 bytes.
    EXPECT_EQ(utf16.size(), 2u + 2u * (text.size() - 3 - 4) + 2 + 4);  // ✓ is one unit, 🙂 two
    EXPECT_EQ(SpecText::DecodeFileText(utf16), text);
    // The leading bytes choose the decoding: FF FE means UTF-16, EF BB BF is dropped from the
    // UTF-8 text, and without a mark the bytes are taken as they are.
    EXPECT_EQ(SpecText::DecodeFileText("\xEF\xBB\xBF" + text), text);
    EXPECT_EQ(SpecText::DecodeFileText(text), text);
}

// The packaged resources hold all seven tables with every shipped level, enciphered with the
// settings' key, and the version list names each table once in the fixed order.
TEST_F(SpecTablesTest, PackagedResourcesHoldEveryTableAndLevel) {
    const fs::path resources = TESSARA_RESOURCES_DIR;
    // Decryption depends on the settings installed by the fixture, as the key comes from them.
    // Text deciphered with another key would not parse.
    auto spec =
        GameSpec::FromJsonText(ServerProtocolEncryption::DecryptString(ReadAll(resources / "LocalSpec.txt")));
    auto versions = PacketSpecDataVersion::FromJsonText(
        ServerProtocolEncryption::DecryptString(ReadAll(resources / "TableVersions.txt")));
    // Both results are dereferenced below, so the test has to stop here if either is absent.
    ASSERT_TRUE(spec);
    ASSERT_TRUE(versions);

    std::vector<std::string> names;
    for (const auto& v : versions->spec_data_version) names.push_back(v.table_name);
    EXPECT_EQ(names, (std::vector<std::string>{"bundle", "game", "lang", "option", "pack", "shop", "quest"}));

    // Every level row of the content files is shipped.
    std::set<int> shipped;
    for (const auto& row : spec->spec_game) shipped.insert(row.gid);
    size_t contentRows = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(TESSARA_SOURCE_DIR) / "content" / "levels")) {
        if (entry.path().extension() != ".json") continue;
        auto doc = SpecJson::parse(ReadAll(entry.path()));
        // Content files come in two shapes: a plain array of rows, or an object that holds the
        // rows under "loadGame".
        if (doc.is_object()) doc = doc["loadGame"];
        for (const auto& row : doc) {
            ++contentRows;
            EXPECT_TRUE(shipped.count(row["gid"].get<int>())) << row["gid"];
        }
    }
    // The lookup above finds content rows that were not shipped. The equal count also catches
    // shipped rows beyond those in the content files.
    EXPECT_EQ(spec->spec_game.size(), contentRows);
    // With no content files and an empty table the loop and the count would both pass, so at least
    // one row is required.
    EXPECT_GT(contentRows, 0u);
    // ... and every one of them passes the checks made when the table is loaded.
    GameDataLoader::ParseGameSpec(*spec);
    // A refused level is absent from its pack's datas, so even one refusal makes this sum smaller
    // than contentRows.
    size_t loaded = 0;
    for (const auto& name : GameDataLoader::GetPackNames()) loaded += GameDataLoader::GetPack(name)->datas.size();
    EXPECT_EQ(loaded, contentRows);

    EXPECT_EQ(spec->spec_bundle.size(), 3u);
    EXPECT_FALSE(spec->spec_lang.empty());
    EXPECT_FALSE(spec->spec_option.empty());
    EXPECT_FALSE(spec->spec_quest.empty());

    // Every pack names a bundle; pack 5 opens at 20 completed levels; bundle 3 holds rotate packs.
    std::set<int> bundles;
    for (const auto& b : spec->spec_bundle) bundles.insert(b.bid);
    for (const auto& p : spec->spec_pack) {
        EXPECT_TRUE(bundles.count(p.bid)) << p.pid;
        // For unlock_type 3 the coins member holds the number of completed levels and not a price.
        if (p.pid == 5) {
            EXPECT_EQ(std::make_pair(p.unlock_type, p.coins), std::make_pair(3, 20));
        }
        if (p.bid == 3) {
            EXPECT_EQ(p.unlock_type, 1) << p.pid;
        }
        // unlock_type 2 depends on a product. Other types may leave product_key empty, which is
        // why the catalogue check below skips empty ones.
        if (p.unlock_type == 2) {
            EXPECT_FALSE(p.product_key.empty()) << p.pid;
        }
    }

    // The shipped options set every key the game reads, each to a decimal integer.
    std::set<std::string> optionKeys;
    // A value that is not decimal would be skipped on loading, and the game would then run on a
    // fallback instead of the shipped number.
    for (const auto& o : spec->spec_option) {
        EXPECT_TRUE(GameOptions::ParseDecimal(o.option_value).has_value()) << o.option_id;
        optionKeys.insert(o.option_id);
    }
    // Walking DEFAULTS ties the two together: a key added there fails this test until the shipped
    // table has a row for it.
    for (const auto& d : GameOptions::DEFAULTS) EXPECT_TRUE(optionKeys.count(std::string(d.key))) << d.key;

    // Shop rows sell only catalogue products.
    const std::set<std::string> catalogue = {
        "qz_coin_01", "qz_coin_02",     "qz_coin_03",      "qz_coin_04",     "qz_coin_05",
        "qz_coin_06", "qz_pack_ratate", "qz_pack_starter", "qz_pack_unlock", "qz_pack_subscribe"};
    for (const auto& s : spec->spec_shop) EXPECT_TRUE(catalogue.count(s.aos_product_id)) << s.aos_product_id;
    for (const auto& p : spec->spec_pack)
        if (!p.product_key.empty()) {
            EXPECT_TRUE(catalogue.count(p.product_key)) << p.product_key;
        }

    // Every text key the game composes or the tables name has an English text.
    std::set<std::string> keys;
    // Only the en text is required to be filled; an empty ko text passes.
    for (const auto& t : spec->spec_lang) {
        EXPECT_FALSE(t.en.empty()) << t.key;
        keys.insert(t.key);
    }
    // These keys are written out because no table row supplies them. The loops below add those
    // that come from rows or are built from ids.
    std::vector<std::string> needed = {"QUEST_DESC_REWARDED",
                                       "MISSION_POPUP_LOCKED_TITLE",
                                       "MISSION_POPUP_LOCKED_DESC",
                                       "MISSION_POPUP_CLEARED_TITLE",
                                       "MISSION_POPUP_CLEARED_DESC",
                                       "DESC_REMAIN_TIME",
                                       "POPUP_FREE_COIN_BUTTON",
                                       "POPUP_SHOP_FREE_COIN_BUTTON",
                                       "POPUP_UNLOCK_ALL_DESC_1",
                                       "POPUP_UNLOCK_PACK_ALL",
                                       "POPUP_UNLOCK_ROTATE_MODE",
                                       "TITLE_LEVEL_COMPLETE",
                                       "DESC_LEVEL_COMPLETE",
                                       "BUTTON_NEXT",
                                       "TITLE_PACK_COMPLETE",
                                       "DESC_PACK_COMPLETE",
                                       "BUTTON_OK",
                                       "PACK_CONTINUE",
                                       "PACK_CONTINUE_DISCRIPTION"};
    for (const auto& b : spec->spec_bundle) {
        // The key stored in the row and the one composed from bid are separate lookups and may
        // differ, so both need a text. Packs are treated alike below.
        needed.push_back(b.key);
        needed.push_back("BUNDLE_NAME_" + std::to_string(b.bid));
    }
    for (const auto& p : spec->spec_pack) {
        needed.insert(needed.end(), {p.key_name, p.key_desc, "PACK_NAME_" + std::to_string(p.pid)});
    }
    // The limits 12 and 5 are fixed here and not read from spec_quest, so a further quest type or
    // mission has to be added by hand.
    for (int i = 1; i <= 12; ++i) needed.push_back("QUEST_DESC_TYPE_" + std::to_string(i));
    for (int i = 1; i <= 5; ++i) {
        needed.push_back("MISSION_TITLE_" + std::to_string(i));
        needed.push_back("MISSION_DESC_" + std::to_string(i));
    }
    for (const auto& key : needed) EXPECT_TRUE(keys.count(key)) << key;
}

TEST(PacketFieldRead, AnIntFieldTakesOnlyValuesAnIntCanHold) {
    // An expected -1 means that the field was left untouched. 3.9 is truncated to 3, while
    // 4294967298 is 2^32 + 2 and would turn into 2 if it were cut to 32 bits.
    const struct {
        const char* json;
        int expected;
    } cases[] = {
        {R"({"v": 7})", 7},         {R"({"v": "42"})", 42},     {R"({"v": 3.9})", 3},
        {R"({"v": 1e300})", -1},    {R"({"v": -1e300})", -1},   {R"({"v": "12x"})", -1},
        {R"({"v": null})", -1},     {R"({"v": [1]})", -1},      {R"({})", -1},
        // Wider integers count as absent instead of being cut to 32 bits.
        {R"({"v": 4294967298})", -1}, {R"({"v": 18446744073709551615})", -1},
        {R"({"v": -2147483649})", -1}, {R"({"v": 2147483647})", 2147483647},
        {R"({"v": -2147483648})", -2147483648},
    };
    for (const auto& c : cases) {
        // Reset for each case, since a refused value leaves out as it was and an earlier result
        // would otherwise remain.
        int out = -1;
        PacketField::Read(PacketJson::parse(c.json), "v", out);
        EXPECT_EQ(out, c.expected) << c.json;
    }
}

// A table answer must hold rows of its table: anything else is a parse failure (no answer at all),
// so that nothing of it can be stored.
TEST_F(SpecTablesTest, TableAnswersThatDoNotHoldRowsOfTheirTableAreRefusedWhole) {
    // Bounds of three rows and eight characters let short bodies reach and cross them.
    auto& settings = tables::Settings::Instance();
    settings.Set("spec_max_rows", "3");
    settings.Set("spec_max_text_length", "8");
    // One hundred thousand nested arrays must end as a parse failure, where unlimited recursion
    // could exhaust the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Whole numbers in text pass, so "7" becomes 7, but 1.5 is refused for an int, although
    // PacketField::Read would truncate it. The accepted row also has a text of exactly eight
    // characters, an unknown member and, in its neighbour, a null text.
    const struct {
        std::string body;
        bool parsed;
    } cases[] = {
        {R"({"data":"types"})", false},
        {R"({"data":{"lid":1}})", false},
        {R"({"data":["a",1]})", false},
        {R"({"data":[{}]})", false},                                  // none of the row's members
        {R"({"data":[{"lid":"x","key":"K"}]})", false},              // an int that is no number
        {R"({"data":[{"lid":1.5,"key":"K"}]})", false},
        {R"({"data":[{"lid":4294967298,"key":"K"}]})", false},       // an int wider than 32 bits
        {R"({"data":[{"lid":1,"key":["K"]}]})", false},              // a text that is a list
        {R"({"data":[{"lid":1,"key":{"k":1}}]})", false},
        {R"({"data":[{"lid":1,"key":true}]})", false},
        {R"({"data":[{"lid":1,"en":"123456789"}]})", false},         // a text past the bound
        {R"({"data":[{"lid":1},{"lid":2},{"lid":3},{"lid":4}]})", false},  // more rows than the bound
        {R"({"data":[{"lid":1},"row"]})", false},                    // one bad row refuses all
        {"{\"data\":" + deep + "}", false},
        {R"({"data":[{"lid":"7","key":"K","en":"12345678","extra":[1]},{"lid":2,"ko":null,"en":1.5}]})", true},
        {R"({"data":[]})", true},
    };
    for (const auto& c : cases) {
        // Three states are told apart: unset means the callback never ran, false that it got no
        // rows, true that rows arrived.
        std::optional<bool> gotRows;
        auto cmd = WebCommand<ResPacketSpecTableOf<PacketDataSpecLocalizedText>>::MakeForm(
            "spec/get_spec_data", std::make_shared<ReqPacketBase>(),
            [&](const ResPacketSpecTableOf<PacketDataSpecLocalizedText>* res) {
                gotRows = res != nullptr && res->data.has_value();
            });
        // The command is never pushed, so no traffic arises: the body is set first, then Complete
        // parses it and runs the callback.
        cmd->SetResponseStringData(c.body);
        cmd->Complete();
        // Shortened because the deeply nested body would put two hundred thousand characters into
        // the message.
        ASSERT_TRUE(gotRows.has_value()) << c.body.substr(0, 60);
        EXPECT_EQ(*gotRows, c.parsed) << c.body.substr(0, 60);
        if (c.parsed && !cmd->res->data->empty()) {
            EXPECT_EQ((*cmd->res->data)[0].lid, 7);
            EXPECT_EQ((*cmd->res->data)[0].en, "12345678");
        }
    }

    // The all-tables answer is read the same way, table by table.
    const SpecLimits limits{3, 8};
    // Here the bounds are passed in as an argument. An answer may hold just some of the tables,
    // but in the next case the bad spec_pack also discards the valid spec_bundle.
    EXPECT_TRUE(GameSpec::FromAnswer(SpecJson::parse(R"({"spec_bundle":[{"bid":1,"key":"B"}]})"), limits));
    EXPECT_FALSE(GameSpec::FromAnswer(SpecJson::parse(R"({"spec_bundle":[{"bid":1,"key":"B"}],"spec_pack":[1]})"),
                                      limits));
    EXPECT_FALSE(GameSpec::FromAnswer(SpecJson::parse(R"(["spec_bundle"])"), limits));
}

// A level of the game table that could never be completed is left out of its pack with one line
// on stderr; the pack's other levels stay in order.
TEST_F(SpecTablesTest, UnplayableLevelsAreLeftOutOfTheirPack) {
    // The cells run from 2 to 101 without a gap and fill the board exactly, so neither numbering
    // nor cell count explains the refusal.
    std::string crowded = "10,10";  // a hundred one-cell pieces
    for (int i = 0; i < 100; ++i) crowded += "," + std::to_string(i + 2);
    std::string wide = "1,33";
    for (int i = 0; i < 33; ++i) wide += ",2";
    const struct {
        std::string map;
        bool kept;
    } cases[] = {
        {"6171178737961038277,4,2,2,2,2", false},  // the header alone would overflow
        {"10000,10000,2,2", false},                 // too few cells, and too large
        {"0,0", false},
        {"2,2,2,x,2,2", false},
        {"2,2,2,4,2,2", false},  // piece numbers with a gap
        {wide, false},
        {crowded, false},
        {"2,2,2,2,3,3,1,1,1,zz", false},  // an obstacle layout that does not parse
        {"2,2,2,2,3,3", true},
        {"2,2,2,2,3,3,1,1,2", true},       // with an obstacle layout
        {"3,3,-1,-1,-1,-1,-1,-1,-1,-1,-1", true},  // a fresh board of the editor
    };
    GameSpec spec;
    int lid = 0;
    // The comma keeps the increment inside the loop body. The first case becomes gid 100, level 1
    // of pack 1, which the message check below relies on.
    for (const auto& c : cases) spec.spec_game.push_back(Row(100 + lid, 1, lid + 1, c.map)), ++lid;
    ::testing::internal::CaptureStderr();
    // Runs while stderr is captured, so the line count below covers just what this call prints.
    GameDataLoader::ParseGameSpec(spec);
    const std::string err = ::testing::internal::GetCapturedStderr();

    std::vector<std::string> expected;
    int leftOut = 0;
    // The expected list is built in case order from the part before the obstacles:
    // "2,2,2,2,3,3,1,1,2" contributes "2,2,2,2,3,3", its header and four cells.
    for (const auto& c : cases) {
        if (c.kept)
            expected.push_back(LevelDataList::SplitMapData(c.map).first);
        else
            ++leftOut;
    }
    // The refused levels must not take the pack with them, since three good ones remain.
    ASSERT_NE(GameDataLoader::GetPack("1"), nullptr);
    EXPECT_EQ(GameDataLoader::GetPack("1")->datas, expected);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), leftOut) << err;
    EXPECT_NE(err.find("level 1 of pack 1"), std::string::npos) << err;

    // The header that would overflow stays whole as the level text.
    EXPECT_EQ(LevelDataList::SplitMapData("6171178737961038277,4,2,2").second, "");
}
