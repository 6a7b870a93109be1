/*
 * Holds JSON text to a nesting limit and checks what happens on either side of it. The depth is
 * counted on the raw text, and a parse over the limit gives a discarded value, the same result as
 * malformed text. The limit comes from the process-wide settings, so the test that changes it has
 * to put them back. The settings loader is held to a depth limit too.
 */
#include "tables/BoundedJson.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "TempFolder.h"

namespace {

using Json = nlohmann::json;

// Nested(2) gives [[1]], so the depth asked for is the number of open brackets around the inner
// text.
std::string Nested(int depth, const std::string& inner = "1") {
    return std::string(static_cast<std::size_t>(depth), '[') + inner +
           std::string(static_cast<std::size_t>(depth), ']');
}

TEST(BoundedJsonTest, CountsOnlyBracketsOutsideStrings) {
    struct Case {
        std::string text;
        int limit;
        bool within;
    };
    // Objects and arrays count alike: two objects around an array make depth 3. A depth equal to
    // the limit still passes.
    const Case cases[] = {
        {Nested(3), 3, true},
        {Nested(4), 3, false},
        {R"({"a":{"b":[1]}})", 3, true},
        {R"({"a":{"b":[[1]]}})", 3, false},
        {R"(["[[[[", "{{{{"])", 1, true},
        {R"(["a\"[[[[", 2])", 1, true},     // an escaped quote does not end the string
        {R"(["a\\", [[[2]]]])", 3, false},  // an escaped backslash does
        {"[1],[2],[3]", 1, true},           // siblings do not add up
        {"", 1, true},
    };
    for (const auto& c : cases) EXPECT_EQ(tables::JsonDepthWithin(c.text, c.limit), c.within) << c.text;
}

TEST(BoundedJsonTest, ADeepDocumentIsDiscardedAndAnAllowedOneParses) {
    // Deep enough that copying or writing it would exhaust the stack.
    auto deep = tables::ParseBoundedJson<nlohmann::ordered_json>(Nested(200'000));
    EXPECT_TRUE(deep.is_discarded());
    auto atLimit = tables::ParseBoundedJson<Json>(Nested(tables::JSON_DEPTH_DEFAULT));
    ASSERT_TRUE(atLimit.is_array());
    Json copy = atLimit;
    // dump() writes no spaces by default, so the round trip must give back the very text.
    EXPECT_EQ(copy.dump(), Nested(tables::JSON_DEPTH_DEFAULT));
    EXPECT_TRUE(tables::ParseBoundedJson<Json>("{not json").is_discarded());
}

TEST(BoundedJsonTest, TheGameTakesItsLimitFromTheSettings) {
    // A copy, not a reference, so the changes below do not reach it.
    auto saved = tables::Settings::Instance();
    tables::Settings::Instance().Set("json_depth_limit", "2");
    EXPECT_TRUE(tables::ParseBoundedJson<Json>(Nested(3)).is_discarded());
    EXPECT_TRUE(tables::ParseBoundedJson<Json>(Nested(2)).is_array());
    tables::Settings::Instance().Set("json_depth_limit", "0");  // not a limit: the default holds
    EXPECT_EQ(tables::JsonDepthLimit(), tables::JSON_DEPTH_DEFAULT);
    tables::Settings::Install(saved);
}

TEST(BoundedJsonTest, ASettingsFileNestedTooDeepIsNotRead) {
    TempFolder folder;
    auto file = folder.path / "settings.json";
    // The address stands before the deep value, so its absence below shows that no part of a
    // refused file is kept.
    std::ofstream(file) << R"({"server_url": "http://127.0.0.1:1/", "x": )" << Nested(100'000) << "}";
    tables::Settings settings;
    EXPECT_FALSE(settings.LoadFile(file));
    EXPECT_FALSE(settings.Has("server_url"));
}

}  // namespace
