// The gids the editor uploads new and known levels under: never one that another level holds.

#include <gtest/gtest.h>

#include "editor/UploadGids.h"

TEST(UploadGids, KnownLevelsKeepTheirGidAndNewOnesTakeOneNobodyHolds) {
    UploadGids gids;
    // The game's table: pack 1 levels 1-2 under their usual gids, pack 2 level 1 at 61.
    gids.SetGameRows({{1, 1, 1, ""}, {2, 1, 2, ""}, {61, 2, 1, ""}});
    // The server: pack 1 level 2 moved to gid 500, and pack 7 level 1 at gid 3.
    gids.SetServerRows({{1, 1, 1, ""}, {500, 1, 2, ""}, {3, 7, 1, ""}});
    struct Case {
        int pid, lid, gid;
        const char* why;
    };
    const Case cases[] = {
        {1, 1, 1, "held by the server at that place"},
        {1, 2, 500, "the server's gid wins over the game table's"},
        {2, 1, 61, "the game table's gid, free on the server"},
        {1, 4, 4, "the usual gid, held by nobody"},
        {1, 61, 501, "the usual gid 61 is pack 2 level 1's"},
        {1, 3, 502, "the usual gid 3 is the server's pack 7 level 1"},
        {1, 62, 62, "the usual gid, held by nobody"},
        {1, 61, 501, "asked again: the same new gid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(gids.GidOf(c.pid, c.lid), c.gid);
    }
    EXPECT_FALSE(gids.OnServer(501));
    gids.MarkOnServer(501, 1, 61);
    EXPECT_TRUE(gids.OnServer(501));
    EXPECT_EQ(gids.GidOf(1, 61), 501);
}

TEST(UploadGids, APlaceTheServerHoldsTwiceGetsNoneOfItsGids) {
    UploadGids gids;
    gids.SetServerRows({{10, 3, 1, ""}, {11, 3, 1, ""}});
    const int gid = gids.GidOf(3, 1);
    EXPECT_NE(gid, 10);
    EXPECT_NE(gid, 11);
    EXPECT_FALSE(gids.OnServer(gid));
}
