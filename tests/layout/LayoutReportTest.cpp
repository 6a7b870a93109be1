/*
 * Checks the layout rules at three levels: on hand-made rectangles, on a small node tree, and on
 * the real game run headless. In each case items are gathered into a view and
 * LayoutReport::Problems turns broken rules into messages, which the tests count or expect to be
 * absent. The last test also checks that the report is complete and that its JSON form has the
 * expected shape, since a view that was not captured could not show a problem.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "HeadlessApp.h"
#include "HeadlessGame.h"
#include "TempFolder.h"
#include "app/Game.h"
#include "app/LayoutReport.h"
#include "app/LayoutViews.h"
#include "board/GameArea.h"
#include "board/GameScreen.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "engine/headless/HeadlessRunner.h"
#include "level/LevelData.h"
#include "monetisation/AdNetworkManager.h"
#include "platform/DesktopAdProvider.h"
#include "progression/GameManager.h"
#include "progression/PackLocks.h"
#include "shell/ScreenManager.h"
#include "shell/UiBuild.h"

namespace {

using Item = LayoutReport::Item;

Item Box(const std::string& id, engine::RectF rect, std::string kind = "button") {
    return Item{id, std::move(kind), rect, {}, true, {}};
}

// Makes the item's rectangle the union of its tiles; the list must not be empty because the first
// tile is the starting value.
Item Piece(const std::string& id, std::vector<engine::RectF> tiles) {
    Item item{id, "piece", tiles.front(), {}, true, tiles};
    for (const auto& t : tiles) {
        // The far edges are worked out before x and y move, since they depend on the old origin.
        // Tiles {60, 40, 40, 40} and {30, 45, 8, 8} give x1 = 100 and y1 = 80, hence the rectangle
        // {30, 40, 70, 40}.
        const float x1 = std::max(item.rect.x + item.rect.width, t.x + t.width);
        const float y1 = std::max(item.rect.y + item.rect.height, t.y + t.height);
        item.rect.x = std::min(item.rect.x, t.x);
        item.rect.y = std::min(item.rect.y, t.y);
        item.rect.width = x1 - item.rect.x;
        item.rect.height = y1 - item.rect.y;
    }
    return item;
}

const engine::RectF WINDOW{0, 0, 720, 1280};

// The interlocking pieces have overlapping bounding rectangles, {0, 0, 40, 120} and {30, 40, 70,
// 40}, yet no tiles that meet, so that case fails if pieces are compared by rectangle. The label
// and the last piece both lie wholly inside a button, but only the label may. The counts are
// exact, so a clashing pair must be reported once, not once from each side.
TEST(LayoutRules, EachBrokenRuleIsNamedAndSoundLayoutsPass) {
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::size_t problems;
    };
    Item cut = Box("title", {10, 10, 100, 40}, "text");
    cut.fits = false;
    const Case cases[] = {
        {"a label inside its button", {Box("b", {10, 10, 200, 80}), Box("b/label", {30, 20, 100, 40}, "text")}, 0},
        {"side by side, touching", {Box("a", {0, 0, 100, 100}), Box("b", {100, 0, 100, 100})}, 0},
        {"a button half over a counter", {Box("undo", {500, 100, 150, 64}), Box("stars", {480, 60, 210, 74}, "counter")}, 1},
        {"past the window's edge", {Box("arrow", {680, 10, 100, 100})}, 1},
        {"a text cut short", {cut}, 1},
        {"interlocking pieces whose tiles stay apart",
         {Piece("p1", {{0, 0, 40, 40}, {0, 80, 40, 40}}), Piece("p2", {{60, 40, 40, 40}, {30, 45, 8, 8}})}, 0},
        {"pieces whose tiles meet", {Piece("p1", {{0, 0, 40, 40}}), Piece("p2", {{20, 20, 40, 40}})}, 1},
        {"a piece wholly under a button still clashes",
         {Piece("p1", {{20, 20, 40, 40}}), Box("hint", {0, 0, 120, 120})}, 1},
    };
    for (const Case& c : cases) {
        const auto problems = LayoutReport::Problems(LayoutReport::View{"v", c.items}, WINDOW);
        EXPECT_EQ(problems.size(), c.problems) << c.name << (problems.empty() ? "" : ": " + problems.front());
    }
}

// A decoration (a badge on its button's corner) passes over its button by design and is left
// out with what it holds; the same node unmarked is a layout part that clashes.
TEST(LayoutRules, DecorationsAreLeftOut) {
    // Declared before the app so that the folder is destroyed after it.
    TempFolder dir;
    auto app = HeadlessApp(dir.path);
    engine::HeadlessRunner runner(*app);
    engine::Node& root = app->GetWorld().CreateRoot("Home");
    root.Stretch();
    auto button = [](engine::Node& parent, const char* name, engine::Vec2 size, engine::Vec2 at) -> engine::Node& {
        engine::Node& n = UiBuild::Place(parent.CreateChild(name), size, at);
        n.AddComponent<engine::Image>();
        n.AddComponent<engine::Button>();
        return n;
    };
    engine::Node& play = button(root, "Play", {200, 100}, {0, 0});
    // The offset is half of Play's size, so Badge reaches over Play's edge instead of lying inside
    // it.
    engine::Node& badge = button(play, "Badge", {60, 60}, {100, 50});
    // Dot sits inside Badge to show that marking a node also removes its children from the report.
    button(badge, "Dot", {40, 40}, {0, 0});
    // The same tree is captured unmarked and then marked, with a step after each change, so the
    // mark is the only difference between the two results.
    for (const bool decoration : {false, true}) {
        badge.SetDecoration(decoration);
        runner.Step(1);
        const LayoutReport::View view = LayoutReport::Capture("home", app->GetWorld(), {&root});
        // Looks for the name anywhere in the id, so an item below Badge whose id contains its name
        // counts as seen too.
        const bool badgeSeen = std::any_of(view.items.begin(), view.items.end(), [](const Item& item) {
            return item.id.find("Badge") != std::string::npos;
        });
        EXPECT_EQ(badgeSeen, !decoration);
        EXPECT_EQ(LayoutReport::Problems(view, WINDOW).empty(), decoration) << view.items.size() << " items";
    }
}

// The advert banner coming up in the middle of a level takes room from the field: the board and
// the resting pieces move up and shrink with it, none under the banner or a button, and the
// pieces already placed stay placed.
TEST(LayoutField, TheFieldFollowsTheBannerDuringALevel) {
    TempFolder tmp;
    auto options = HeadlessGame(tmp.path / "data");
    options.offline = true;
    auto app = Game::CreateApp(options);
    engine::HeadlessRunner runner(*app);
    // The screen manager may not exist during the first steps, hence the test of Instance before
    // its screen is read.
    ASSERT_TRUE(runner.StepUntil([] { return ScreenManager::Instance() && ScreenManager::Instance()->CurrentScreenId() == "main"; }, 600));
    auto* ads = ServiceRegistry::Get<AdNetworkManager>();
    ASSERT_NE(ads, nullptr);
    // The banner comes up at the start; the level begins without it.
    ASSERT_TRUE(runner.StepUntil([ads] { return ads->BannerSpace() > 0; }, 600));
    ads->HideBanner();
    runner.Step(2);
    // The level has to start with no room taken, or showing the banner later would not change the
    // field.
    ASSERT_EQ(ads->BannerSpace(), 0.0f);
    // A level whose pieces fill the field: pack 9, level 50.
    GameManager* game = GameManager::Instance();
    PackInfo* pack = game->GetPackDataById("9");
    ASSERT_NE(pack, nullptr);
    // Level 50 is index 49, so the pack needs at least 50 levels.
    ASSERT_GE(pack->LevelDatas().size(), 50u);
    game->unlockAllLevels = true;
    // OpenAll gives access to a setting that outlives this app, so the old value is kept here and
    // put back once the level is up.
    const auto openAll = std::exchange(PackLocks::OpenAll(), [] { return true; });
    const auto& obstacles = pack->ObstacleDatas();
    // A pack may list fewer obstacle sets than levels; the level then starts with a null one.
    game->StartLevel(pack, pack->LevelDatas()[49].get(), obstacles.size() > 49 ? obstacles[49].get() : nullptr);
    runner.Step(45);
    ASSERT_EQ(ScreenManager::Instance()->CurrentScreenId(), "game");
    auto* screen = dynamic_cast<GameScreen*>(ScreenManager::Instance()->CurrentScreen());
    ASSERT_NE(screen, nullptr);
    GameArea& area = *screen->gameArea.Get();

    ads->ShowBanner();
    ASSERT_TRUE(runner.StepUntil([ads] { return ads->BannerSpace() > 0; }, 600));
    runner.Step(2);
    PackLocks::OpenAll() = openAll;
    // The area must have caught up with the new field before the layout is captured, or the
    // positions below would be those of the old one.
    EXPECT_FALSE(area.FieldChanged());

    const auto roots = LayoutViews(*app, runner).ScreenRoots();
    ASSERT_EQ(roots.size(), 3u);  // the screen, the bars, the banner
    const auto view = LayoutReport::Capture("level", app->GetWorld(), roots);
    // y grows downwards, so the lowest piece is the largest bottom edge and the highest button the
    // smallest top edge. Both start at values that the first match replaces.
    float lowestPiece = 0, highestButton = 1e9f;
    for (const Item& i : view.items) {
        if (i.kind == "piece") lowestPiece = std::max(lowestPiece, i.rect.y + i.rect.height);
        if (i.kind == "button" && i.id.find("BottomUI") != std::string::npos) highestButton = std::min(highestButton, i.rect.y);
    }
    // Shows that a piece was captured at all; with none, the comparison below would hold
    // trivially.
    EXPECT_GT(lowestPiece, 0.0f);
    EXPECT_LE(lowestPiece, highestButton);  // every piece rests above the bar, whatever its column
    for (const std::string& p : LayoutReport::Problems(view, app->GetWorld().GetCanvas().ScreenRect())) ADD_FAILURE() << p;
}

// The whole game as a new player meets it, at a phone, a tall phone and a tablet size: every
// screen, popup and shipped level keeps the layout rules, and each level shows all its resting
// pieces and the bar's buttons.
class LayoutCheck : public ::testing::TestWithParam<std::pair<int, int>> {};

// The parameter is the window's width and height. One Collect run supplies all the views, and the
// checks below read only that report and the game's own list of packs.
TEST_P(LayoutCheck, EveryViewAndEveryShippedLevelKeepsTheRules) {
    TempFolder tmp;
    auto options = HeadlessGame(tmp.path / "data");
    options.offline = true;
    auto app = Game::CreateApp(options);
    engine::HeadlessRunner::Options ro;
    // Both sizes must be set before the runner is built, because it receives them in its
    // constructor.
    std::tie(ro.width, ro.height) = GetParam();
    engine::HeadlessRunner runner(*app, ro);
    const LayoutReport::Report report = LayoutReport::Collect(*app, runner, {});

    const auto problems = LayoutReport::Problems(report);
    // Prints at most 20 messages to keep a bad run readable; the expectation after it still gives
    // the full count.
    for (std::size_t i = 0; i < std::min<std::size_t>(problems.size(), 20); ++i) ADD_FAILURE() << problems[i];
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems";

    // Counted from the game's packs, independently of the report, so a level the report skips or
    // captures twice makes the totals differ.
    std::size_t shipped = 0;
    for (BundleInfo& bundle : GameManager::Instance()->BundleInfos())
        for (auto& pack : bundle.packInfos) shipped += pack->LevelDatas().size();
    std::size_t levels = 0;
    for (const auto& view : report.views) {
        // Keeps views whose name starts with "level ", space included, so "pack_levels" is not
        // counted.
        if (view.view.rfind("level ", 0) != 0) continue;
        ++levels;
        std::size_t pieces = 0;
        std::set<std::string> buttons;
        for (const auto& item : view.items) {
            pieces += item.kind == "piece";
            // Takes the last part of the id: "BottomUI/ButtonHint" gives "ButtonHint". Without a
            // slash, rfind returns npos, and adding 1 wraps to 0, which keeps the whole id.
            if (item.kind == "button") buttons.insert(item.id.substr(item.id.rfind('/') + 1));
        }
        EXPECT_GT(pieces, 0u) << view.view;
        for (const char* b : {"ButtonBack", "ButtonReset", "ButtonHint", "undo_button"})
            EXPECT_TRUE(buttons.count(b)) << view.view << " has no " << b;
    }
    // Without this, zero levels on both sides would count as a match.
    EXPECT_GT(shipped, 0u);
    EXPECT_EQ(levels, shipped);
    // The document: the window, then each view's items with their kind, rectangle and, for
    // texts, what they say and whether it fits.
    const nlohmann::ordered_json doc = LayoutReport::ToJson(report);
    EXPECT_EQ(doc["window"], nlohmann::ordered_json::array({ro.width, ro.height}));
    ASSERT_EQ(doc["views"].size(), report.views.size());
    // The full set of kinds the document may use; a new kind has to be added here as well.
    const std::set<std::string> kinds{"text", "button", "icon", "piece", "counter"};
    for (const auto& view : doc["views"]) {
        ASSERT_TRUE(view["view"].is_string());
        for (const auto& item : view["items"]) {
            EXPECT_TRUE(kinds.count(item["kind"].get<std::string>())) << item.dump();
            ASSERT_EQ(item["rect"].size(), 4u);
            // Only texts must carry these two fields, so other kinds are not asked for them.
            if (item["kind"] == "text") {
                EXPECT_TRUE(item["fits"].is_boolean() && item["text"].is_string());
            }
        }
    }
    // Rules hold trivially for a view that was not captured, so these screens, popups and the
    // advert must be present by their exact names.
    for (const char* name : {"main", "bundle", "pack_levels", "PopupShop", "PopupLevelComplete", "StoreSheet",
                             "PopupLeaderboard", "advert interstitial"})
        EXPECT_TRUE(std::any_of(report.views.begin(), report.views.end(),
                                [name](const auto& v) { return v.view == name; }))
            << name;
}

INSTANTIATE_TEST_SUITE_P(Windows, LayoutCheck,
                         ::testing::Values(std::pair{720, 1280}, std::pair{1080, 2340}, std::pair{1536, 2048}),
                         [](const auto& entry) {
                             // Names each run by its size, such as 720x1280, instead of by its
                             // index. GoogleTest allows only letters, digits and underscores here,
                             // hence the x between the numbers.
                             return std::to_string(entry.param.first) + "x" + std::to_string(entry.param.second);
                         });

}  // namespace
