/*
 * Checks how a link's fragment is turned into level text, and that this text then meets the
 * one-level mode's own check. Parsing only decodes and reports bad percent escapes; whether the
 * text is a playable level is decided afterwards.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/ShareLink.h"
#include "progression/SingleLevelRun.h"

namespace {

struct LinkCase {
    const char* fragment;
    // Empty optional when the fragment has no level parameter; "#level=" gives an empty string
    // instead.
    std::optional<std::string> level;
    // A refused fragment still yields its level text, undecoded, as "2,3%2" shows.
    bool refused;
};

}  // namespace

TEST(ShareLinkTest, FragmentsGiveTheirLevelText) {
    const LinkCase cases[] = {
        {"#level=2,3,2,2,3,0,3,3", "2,3,2,2,3,0,3,3", false},
        {"level=2%2C3%2C2%2C2%2C3%2C0%2C3%2C3", "2,3,2,2,3,0,3,3", false},
        {"#x=1&level=2,3,2,2&level=9", "2,3,2,2", false},
        {"#level=", "", false},
        {"#level=a%20b+c", "a b+c", false},
        {"", std::nullopt, false},
        {"#", std::nullopt, false},
        {"#levels=1", std::nullopt, false},
        {"#level=2,3%", "2,3%", true},
        {"#level=2,3%2", "2,3%2", true},
        {"#level=%zz", "%zz", true},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.fragment);
        const ShareLink::Request request = ShareLink::Parse(c.fragment);
        EXPECT_EQ(request.level, c.level);
        EXPECT_EQ(request.problem.has_value(), c.refused);
    }
}

// A link's level goes through the one-level mode's own check: a broken text is refused with the
// game's message before anything starts.
TEST(ShareLinkTest, ABrokenLevelFromALinkIsRefusedByTheGamesCheck) {
    for (const char* fragment : {"#level=2,3,2,2,3,0,3,3", "#level=2,3,9", "#level=zz", "#level=2%2C3"}) {
        SCOPED_TRACE(fragment);
        SingleLevelOptions options;
        // Each fragment here has a level parameter, so the optional can be dereferenced. The last
        // one decodes properly to "2,3" and is refused only by the check.
        options.level = *ShareLink::Parse(fragment).level;
        const bool playable = std::string(fragment) == "#level=2,3,2,2,3,0,3,3";
        EXPECT_EQ(!SingleLevelRun::Check(options).has_value(), playable);
    }
}
