// The one-level mode: a level text played to the end through pointer events on the real board.
#include <gtest/gtest.h>

#include <fstream>

#include "OneLevelWorld.h"
#include "board/GameArea.h"
#include "progression/AutoPlayer.h"
#include "progression/BottomUI.h"
#include "progression/SingleLevelRun.h"

namespace {

struct Played {
    std::optional<int> moves;
    std::string failure;
    // Pointers the world saw during the run.
    std::size_t pointers = 0;
};

Played Autoplay(const SingleLevelOptions& options) {
    OneLevelWorld w(options, {}, 3);
    Played out;
    if (!w.built) return out;
    w.runner->StepUntil([&] { return SingleLevelRun::SolvedMoves(*w.app).has_value(); }, 3000);
    out.moves = SingleLevelRun::SolvedMoves(*w.app);
    if (auto* player = w.app->GetWorld().FindObjectOfType<AutoPlayer>()) out.failure = player->Failure();
    out.pointers = w.app->GetWorld().GetInput().Pointers().size();
    return out;
}

}  // namespace

struct AutoplayCase {
    const char* name;
    const char* level;
    const char* obstacle;
    bool rotate;
    int pieces;
};

const AutoplayCase AUTOPLAY_CASES[] = {
    {"two pieces", "2,3,2,2,3,0,3,3", nullptr, false, 2},
    {"with a block and an obstacle piece", "3,3,2,2,3,1,3,3,4,4,4", "3,3,-1,2,-1,1,-1,-1,-1,-1,-1", false, 3},
    {"rotate mode", "3,3,2,2,3,4,3,3,4,4,5", nullptr, true, 4},
    {"a wider board", "3,5,2,2,3,3,3,4,4,5,5,5,4,6,6,6,5", nullptr, false, 5},
};

// A fast headless autoplay run of one case.
SingleLevelOptions AutoplayOptions(const AutoplayCase& c) {
    SingleLevelOptions o;
    o.level = c.level;
    if (c.obstacle) o.obstacle = c.obstacle;
    o.rotate = c.rotate;
    o.headless = true;
    o.fast = true;
    o.autoplay = true;
    return o;
}

// Keyboard alone: Tab, R, the arrows and Enter, with no pointer ever seen; turns count as moves.
TEST(SingleLevel, AutoplaySolvesByKeyboardAlone) {
    for (const auto& c : AUTOPLAY_CASES) {
        SCOPED_TRACE(c.name);
        SingleLevelOptions o = AutoplayOptions(c);
        o.keyboard = true;
        Played p = Autoplay(o);
        EXPECT_EQ(p.failure, "");
        ASSERT_TRUE(p.moves);
        EXPECT_GE(*p.moves, c.pieces);
        if (!c.rotate) {
            EXPECT_EQ(*p.moves, c.pieces);
        }
        EXPECT_EQ(p.pointers, 0u);
    }
}

TEST(SingleLevel, AutoplaySolvesThroughThePointer) {
    for (const auto& c : AUTOPLAY_CASES) {
        SCOPED_TRACE(c.name);
        Played p = Autoplay(AutoplayOptions(c));
        EXPECT_EQ(p.failure, "");
        ASSERT_TRUE(p.moves);
        EXPECT_EQ(*p.moves, c.pieces);  // one drop per piece, nothing sent home
    }
}

// A whole headless run of a two-piece level as the command line starts it, stored under folder.
SingleLevelOptions RunOptions(const TempFolder& folder) {
    SingleLevelOptions o;
    o.level = "2,3,2,2,3,0,3,3";
    o.headless = true;
    o.fast = true;
    o.dataDir = folder.path;
    o.resourcesDir = std::filesystem::path(TESSARA_RESOURCES_DIR);
    return o;
}

TEST(SingleLevel, RunPrintsTheSolveAndSucceeds) {
    TempFolder tmp;
    SingleLevelOptions o = RunOptions(tmp);
    o.autoplay = true;
    testing::internal::CaptureStdout();
    int code = RunSingleLevel(o);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "solved 2 moves\n");
}

// The level's bar offers what works without the rest of the game: the reset (and undo above).
TEST(SingleLevel, TheBarKeepsTheResetAlone) {
    OneLevelWorld w("2,3,2,2,3,0,3,3");
    ASSERT_TRUE(w.built);
    BottomUI* bar = w.app->GetWorld().FindObjectOfType<BottomUI>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->ShownFor(), "game");
    for (engine::Weak<engine::Node>* gone : {&bar->backButton, &bar->settingsButton, &bar->shopButton,
                                             &bar->buttonHint, &bar->buttonLeaderBoard, &bar->buttonRating})
        EXPECT_FALSE(gone->Get()->ActiveInHierarchy()) << gone->Get()->Name();
    EXPECT_TRUE(bar->buttonReset->ActiveInHierarchy());
}

TEST(SingleLevel, AHeadlessLookForSomeFramesWritesItsPictureAndSucceeds) {
    TempFolder tmp;
    SingleLevelOptions o = RunOptions(tmp);
    o.frames = 30;
    o.screenshot = tmp.path / "level.png";
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunSingleLevel(o), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::ifstream png(*o.screenshot, std::ios::binary);
    ASSERT_TRUE(png.good());
    char magic[4] = {};
    png.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    // A picture that cannot be written fails the run.
    o.screenshot = tmp.path / "no-such-folder" / "level.png";
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunSingleLevel(o), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("screenshot"), std::string::npos);
}

TEST(SingleLevel, MalformedTextsAreNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"2,3,2,2", "level text"},
        {"2,3,2,2,x,0,3,3", "level text"},
        {"2,3,2,2,4,0,4,4", "gap"},
        {"2,2,-1,-1,-1,-1", "no pieces"},
        {"", "level text"},
        // A negative piece code made a piece no drop could ever count.
        {"1,2,3,-2", "not a cell code"},
        {"1,3,2,-5,-1", "not a cell code"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        SingleLevelOptions o;
        o.level = text;
        o.headless = true;
        auto problem = SingleLevelRun::Check(o);
        ASSERT_TRUE(problem);
        EXPECT_NE(problem->find(expected), std::string::npos) << *problem;
        EXPECT_EQ(problem->find('\n'), std::string::npos);
        EXPECT_EQ(RunSingleLevel(o), 2);
    }
    SingleLevelOptions o;
    o.level = "2,3,2,2,3,0,3,3";
    o.obstacle = "1,3,-1,-1,-1";
    auto problem = SingleLevelRun::Check(o);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("obstacle"), std::string::npos);
}
