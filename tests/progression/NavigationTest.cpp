// The navigation screens and bars on a running game, driven by pointer events at screen points:
// the level list's opening page, the bundle list's drag paging, the level list's swipes, the
// level items' looks and taps, the bottom bar per screen, the first-run path and the
// pack announcement. Set TESSARA_SCREENSHOT_DIR to also write the documentation pictures there.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <tuple>

#include <gtest/gtest.h>

#include "board/EffectsCoinCounter.h"

#include <algorithm>
#include "GameSprites.h"
#include "HeadlessApp.h"
#include "MenuScene.h"
#include "NodeSearch.h"
#include "ShotPath.h"
#include "TempFolder.h"
#include "analytics/FBAppEvent.h"
#include "board/GameEvents.h"
#include "board/GamePopups.h"
#include "economy/DailyMissionListItem.h"
#include "economy/DateTimeText.h"
#include "economy/PlayerDataManager.h"
#include "economy/PopupDailyReward.h"
#include "economy/PopupItemCollect.h"
#include "economy/QuestManager.h"
#include "engine/App.h"
#include "engine/Canvas.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "engine/headless/HeadlessRunner.h"
#include "level/LevelData.h"
#include "progression/BottomUI.h"
#include "progression/BundleScreen.h"
#include "progression/GameManager.h"
#include "progression/LevelListItem.h"
#include "progression/LevelListScreen.h"
#include "progression/MainScreen.h"
#include "progression/NavigationScreens.h"
#include "progression/PackListItem.h"
#include "progression/PopupLeaderboard.h"
#include "progression/PopupSignIn.h"
#include "progression/SessionServices.h"
#include "progression/TopUI.h"
#include "server/GameDataLoader.h"
#include "server/LocalizingStringManager.h"
#include "shell/CountBadge.h"
#include "shell/CurrencyManager.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/SaveManager.h"
#include "shell/ScreenManager.h"
#include "shell/SwipePager.h"
#include "shell/UiBuild.h"
#include "tables/GameSpec.h"

namespace {

// Three copies of this text make up each pack in the out-of-range bundle test. The bundles of
// NavWorld itself take their levels from SixtyLevelPack.
const std::string LEVEL = "2,3,2,2,3,0,3,3";

// The drawn art, made once per test program and copied into each app.
void LoadArt(engine::App& app) {
    RegisterGameSprites(app);
}

// Covers only the bundles and packs that NavWorld always has. The extra packs, numbered from 20
// up, get no rows here, and packs 5 and 11 have a name but no description.
void LoadTexts() {
    std::vector<PacketDataSpecLocalizedText> rows;
    const std::pair<const char*, const char*> texts[] = {
        {"BUNDLE_NAME_1", "Classic"},
        {"BUNDLE_NAME_2", "Expert"},
        {"BUNDLE_NAME_3", "Rotate"},
        {"PACK_NAME_1", "First Light"},
        {"PACK_DESC_1", "Gentle boards to learn the ropes."},
        {"PACK_NAME_2", "Honeycomb"},
        {"PACK_DESC_2", "Small hives, snug fits."},
        {"PACK_NAME_3", "Mosaic"},
        {"PACK_DESC_3", "Patterns take shape."},
        {"PACK_NAME_5", "Starfall"},
        {"PACK_NAME_11", "Pinwheel"},
    };
    for (const auto& [key, en] : texts) rows.push_back({0, key, "", en});
    LocalizingStringManager::Instance().Init(rows);
}

// A game with the real navigation screens and bars, a plain "game" page, and three bundles:
// 1: packs 1 (open), 2 (open), 3 (Star, 10 levels); 2: pack 5 (Star, 20); 3: pack 11 (rotate).
class NavWorld {
public:
    // The order matters: the runner needs the app, and art, texts and bundles are in place before
    // OpenMenus brings up the screens that read them. firstRun picks the new-player path, and
    // extraPacks appends that many open packs to bundle 1, so 6 gives the ids 20 to 25.
    explicit NavWorld(bool firstRun = false, int extraPacks = 0) {
        app = HeadlessApp(dir, 3);
        runner = std::make_unique<engine::HeadlessRunner>(*app);
        LoadArt(*app);
        LoadTexts();
        const MenuServices menu = InstallMenuServices(*app);
        screens = &menu.screens;
        game = &menu.game;
        std::vector<PackRow> first{
            {"1", PackUnlockType::None, 0}, {"2", PackUnlockType::None, 0}, {"3", PackUnlockType::Star, 10}};
        for (int i = 0; i < extraPacks; ++i)
            first.push_back({std::to_string(20 + i), PackUnlockType::None, 0});
        AddBundle(1, first);
        AddBundle(2, {{"5", PackUnlockType::Star, 20}});
        AddBundle(3, {{"11", PackUnlockType::Rotate, 0}});

        engine::Node& screensRoot = UiBuild::FullScreen(menu.scene, "Screens", UiBuild::BACKGROUND);
        engine::Node& gameNode = screensRoot.CreateChild("game");
        gameNode.Stretch();
        // The board itself is not needed here, so a bare Screen with the id "game" stands in as
        // the place a started level leads to. Tests tell that a level started by this id and by
        // ActiveLevelData.
        auto& gameScreen = gameNode.AddComponent<Screen>();
        gameScreen.id = "game";
        const OpenedMenus opened = OpenMenus(*runner, menu, screensRoot, gameScreen, firstRun);
        popups = &opened.popups;
        built = opened.built;
    }
    ~NavWorld() {
        // The runner was built on the app, so it goes first. The temporary folder is a member
        // declared before both and is removed after this body has run, when the app no longer
        // needs it.
        runner.reset();
        app.reset();
    }

    struct PackRow {
        std::string id;
        PackUnlockType type;
        // The count of completed levels that opens a Star pack. With 10, a stored last index of
        // 11, which is 12 levels done, is enough. The other unlock types pass 0.
        int coins;
    };
    void AddBundle(int bid, const std::vector<PackRow>& rows) {
        std::vector<std::unique_ptr<PackInfo>> packs;
        for (const auto& row : rows) {
            // Each pack has sixty levels, which the level list shows as three pages of twenty. The
            // page numbers and the "0/60" text in the tests rest on this.
            auto pack = SixtyLevelPack(row.id);
            pack->packName = "PACK_NAME_" + row.id;
            pack->packDescription = "PACK_DESC_" + row.id;
            pack->unlockType = row.type;
            pack->unlockCoinsAmount = row.coins;
            // Rotate mode hangs on the bundle, not on the row's unlock type, so every pack given
            // to bundle 3 is a rotate pack.
            pack->IsRotateModePack = bid == 3;
            packs.push_back(std::move(pack));
        }
        // The name is a key into LoadTexts, while bid decides the page: bundle 1 lands on page 0,
        // bundle 3 on page 2. The position in bundleInfos equals bid - 1 only because the
        // constructor adds them in that order.
        game->bundleInfos.emplace_back("BUNDLE_NAME_" + std::to_string(bid), std::move(packs), bid);
    }

    [[nodiscard]] std::string Current() const { return screens->CurrentScreenId(); }
    [[nodiscard]] float Scale() const { return app->GetWorld().GetCanvas().Scale(); }
    void Tap(const engine::Node* node) {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test runs
        // on without the tap having happened. Find returns null when a path is wrong, and this is
        // where that shows.
        ASSERT_NE(node, nullptr);
        Tap(*node);
    }
    void Tap(const engine::Node& node) {
        const auto p = runner->ScreenPointOf(node);
        runner->Tap(p.x, p.y);
        // Gives the popup or screen change that the tap starts time to settle, since callers check
        // Current() or tap again on the very next line. Tests that need the first frame after a
        // tap use the runner directly.
        runner->Step(40);
    }
    // A horizontal drag of the given length in canvas units, starting at a canvas point.
    void DragUnits(engine::Vec2 fromCanvas, float dx) {
        const auto& canvas = app->GetWorld().GetCanvas();
        // Both ends go through the canvas, so the page thresholds of 100 and 200 units are met to
        // the unit whatever the screen's size in pixels.
        const engine::Vec2 a = canvas.CanvasToScreen(fromCanvas);
        const engine::Vec2 b = canvas.CanvasToScreen(fromCanvas + engine::Vec2{dx, 0});
        runner->Drag(a, b, 12);
    }
    // A horizontal drag of the given length in canvas units from a node's centre.
    void DragFrom(const engine::Node& node, float dx) {
        const engine::Vec2 a = runner->ScreenPointOf(node);
        // The start is already a screen point, so only the length is scaled. At a scale of 0.5,
        // for example, 101 units become 50.5 pixels.
        runner->Drag(a, a + engine::Vec2{dx * Scale(), 0}, 12);
    }
    void PressBack() {
        // The key is only queued here and takes effect in the steps that follow. Two frames
        // suffice for the checks made after it, and no transition is waited for.
        app->GetWorld().QueueInput({engine::InputEvent::Type::KeyDown, -1, {}, {}, engine::Key::Back, {}});
        runner->Step(2);
    }
    void Show(const std::string& id) {
        // Goes to the screen directly, without the buttons a player would use, so no popup or
        // unlock rule on the way gets involved.
        screens->Show(id);
        runner->Step(40);
    }
    void Shot(const char* name) {
        EXPECT_TRUE(runner->Screenshot(ShotPath(dir, name))) << name;
    }

    TempFolder tmp;
    // Initialised from tmp, so tmp must stay declared above it. Members are built in the order of
    // declaration.
    const std::filesystem::path dir = tmp.path;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
    // These three pointers are only borrowed. The constructor fills them from the installed
    // services and the fixture never deletes them.
    ScreenManager* screens = nullptr;
    GameManager* game = nullptr;
    Plover::PopupManager* popups = nullptr;
    NavigationScreens::Built built;
};

// Twenty levels fill a page, so the page is the first unfinished index divided by 20. With 20 done
// that is index 20 and page 1. With all 60 done the division would give page 3, which does not
// exist, so the last page, 2, is expected.
TEST(Navigation, LevelListOpensOnThePageOfTheFirstUnfinishedLevel) {
    NavWorld w;
    PackInfo* pack = w.game->GetPackDataById("1");
    for (const auto& [completed, page] :
         {std::pair{0, 0}, {19, 0}, {20, 1}, {39, 1}, {40, 2}, {59, 2}, {60, 2}}) {
        // The map holds the index of the last completed level, not a count. Nothing completed is
        // therefore a missing entry, as an index of 0 would already mean one level done.
        if (completed == 0)
            w.game->packLastCompletedLevel.erase("1");
        else
            w.game->packLastCompletedLevel["1"] = completed - 1;
        GameEventManager::Send(GameEvents::PACK_SELECTED, {pack});
        // A single frame is enough because selecting a pack puts the strip straight at its page
        // instead of sliding there. The list reacts even though the home screen is the one
        // showing.
        w.runner->Step(1);
        EXPECT_EQ(w.built.levels->Page(), page) << completed;
        // Pages lie side by side, 720 units wide, and the strip moves left to show later ones:
        // page 2 is at -1440.
        EXPECT_FLOAT_EQ(w.built.levels->levelListScrollRect->AnchoredPosition().x,
                        -720.0f * static_cast<float>(page))
            << completed;
    }
}

TEST(Navigation, BundleDragChangesPageOnlyBeyondOneHundredUnits) {
    NavWorld w;
    w.game->packLastCompletedLevel["1"] = 2;
    w.Show("bundle");
    BundleScreen& b = *w.built.bundle;
    ASSERT_EQ(w.Current(), "bundle");
    // MaxPage is a zero-based index. Rotate mode is off, so the third bundle's page is hidden and
    // page 1 is the last that can be reached.
    EXPECT_EQ(b.MaxPage(), 1);
    EXPECT_FALSE(b.pages[2]->ActiveSelf());

    // The page dots sit on the screen, one per page there is.
    for (const auto& dot : b.pageButtons) {
        const engine::Vec2 at = w.runner->ScreenPointOf(dot->GetNode());
        EXPECT_TRUE(at.y > 0 && at.y < static_cast<float>(w.runner->Height())) << at.y;
    }
    EXPECT_FALSE(b.pageButtons[2]->GetNode().ActiveSelf());

    // Exactly 100 units is still too short. The drag of 101 further down is the shortest whole
    // number that turns the page, so the two together pin the limit down.
    w.DragUnits({100, 0}, -100.0f);
    EXPECT_EQ(b.Page(), 0);
    w.runner->StepSeconds(0.6);
    // After a drag that was too short the strip must glide back to rest, not stay where the finger
    // left it. The 0.6 seconds let that glide finish.
    EXPECT_NEAR(b.paginationRect->LocalPosition().x, 0.0f, 0.01f);

    // A swipe that starts on a pack's card turns the page and opens nothing.
    w.DragFrom(*b.PackItems(0)[0]->FindChild("Card"), -101.0f);
    EXPECT_EQ(b.Page(), 1);
    EXPECT_EQ(w.Current(), "bundle");
    EXPECT_FALSE(w.popups->IsOpenPopupNow());
    w.runner->StepSeconds(0.6);
    EXPECT_NEAR(b.paginationRect->LocalPosition().x, -720.0f, 0.01f);
    // Without rotate mode there is no third page.
    w.DragUnits({100, 0}, -300.0f);
    EXPECT_EQ(b.Page(), 1);
    // A vertical drag scrolls the list and keeps the page.
    w.runner->Drag(w.runner->ScreenPointOf(b.GetNode()),
                   w.runner->ScreenPointOf(b.GetNode()) + engine::Vec2{0, -120}, 12);
    EXPECT_EQ(b.Page(), 1);

    PlayerDataManager::Instance().SetRotateModeEnabled();
    // The page count depends on rotate mode, and the refresh is what brings the third page and its
    // dot into view. The page shown stays 1 until the next drag.
    b.UpdateUI(false);
    w.runner->StepSeconds(0.6);
    EXPECT_TRUE(b.pages[2]->ActiveSelf());
    EXPECT_TRUE(b.pageButtons[2]->GetNode().ActiveSelf());
    w.DragUnits({100, 0}, -150.0f);
    EXPECT_EQ(b.Page(), 2);
    // Dragging to the right goes back a page, with the same limit of 100 units.
    w.DragUnits({-100, 0}, 101.0f);
    EXPECT_EQ(b.Page(), 1);
    // The arrows page too, and stop at the ends.
    b.OnPaginationButtonRight();
    b.OnPaginationButtonRight();
    // From page 1 the first press reaches page 2 and the second has nowhere to go, so the page
    // neither wraps round to 0 nor runs past the end.
    EXPECT_EQ(b.Page(), 2);
    w.runner->StepSeconds(0.6);
    EXPECT_NEAR(b.paginationRect->LocalPosition().x, -1440.0f, 0.01f);
    EXPECT_EQ(b.pageButtons[2]->GetColor().a, b.pager->activeDotColor.a);
    // A tap on a card still opens its pack.
    w.Tap(*b.PackItems(2)[0]->FindChild("Card"));
    // Either outcome counts, the level list or a popup first. What matters is that the earlier
    // drags have not left the cards deaf to taps.
    EXPECT_TRUE(w.Current() == "pack_levels" || w.popups->IsOpenPopupNow());
}

TEST(Navigation, ALongPackListScrollsOnVerticalDragsOnly) {
    // Six extra packs make nine cards on the first page, enough for the list to be taller than its
    // view and so have something to scroll.
    NavWorld w(false, 6);
    w.Show("bundle");
    BundleScreen& b = *w.built.bundle;
    engine::Node& content = b.scrollRects[0]->Content();
    const float y0 = content.AnchoredPosition().y;
    const auto& canvas = w.app->GetWorld().GetCanvas();
    // Canvas y grows upwards, so this drag of 400 units pushes the list up. Half of that is asked
    // for, which leaves room for the part of the drag spent before scrolling starts.
    w.runner->Drag(canvas.CanvasToScreen({0, -300}), canvas.CanvasToScreen({0, 100}), 12);
    w.runner->Step(5);
    EXPECT_GT(content.AnchoredPosition().y, y0 + 200.0f);
    EXPECT_EQ(b.Page(), 0);
    EXPECT_EQ(w.Current(), "bundle");  // no pack was tapped
    w.runner->StepSeconds(3.0);        // the list's glide is over
    // Measured only once the glide has ended. Any drift left over from the first drag would
    // otherwise be taken for movement caused by the sideways one.
    const float y1 = content.AnchoredPosition().y;
    w.DragUnits({150, -100}, -250.0f);
    w.runner->Step(5);
    EXPECT_EQ(b.Page(), 1);
    // The sideways drag turns the page, and the list may shift by no more than a small tolerance.
    // Both directions must not act on one drag.
    EXPECT_NEAR(content.AnchoredPosition().y, y1, 40.0f);
}

TEST(Navigation, BundlePagesHoldTheirPacksWithTheirLooks) {
    NavWorld w;
    w.Show("bundle");
    BundleScreen& b = *w.built.bundle;
    ASSERT_EQ(b.PackItems(0).size(), 3u);
    ASSERT_EQ(b.PackItems(1).size(), 1u);
    // The first card belongs to pack 1, which is open from the start. The third belongs to pack 3,
    // which needs ten completed levels and has none yet.
    auto* open = b.PackItems(0)[0]->GetComponent<PackListItem>();
    auto* star = b.PackItems(0)[2]->GetComponent<PackListItem>();
    EXPECT_FALSE(open->ShownLocked());
    EXPECT_EQ(open->progressText->GetText(), "0/60");
    const engine::Color c = open->packBackground->GetColor();
    const engine::Color expected = PackListItem::PackColor(1);
    EXPECT_NEAR(c.r, expected.r, 1e-4);
    EXPECT_NEAR(c.g, expected.g, 1e-4);
    EXPECT_TRUE(star->ShownLocked());
    EXPECT_EQ(star->coinsAmountText->GetText(), "10");
    EXPECT_TRUE(star->needStar->ActiveSelf());
    // Pack colour: hue ((pid - 1) * 40 + 8) mod 360, saturation 0.94, value 0.81.
    const engine::Color p10 = PackListItem::PackColor(10);  // hue 368 mod 360 = 8
    const engine::Color p1 = PackListItem::PackColor(1);
    EXPECT_NEAR(p10.r, p1.r, 1e-5);
    // At hue 8 red is the strongest channel and equals the value, 0.81. Blue is the weakest and
    // equals value * (1 - saturation), which is 0.81 * 0.06 = 0.0486.
    EXPECT_NEAR(p1.r, 0.81f, 1e-5);
    EXPECT_NEAR(p1.b, 0.81f * 0.06f, 1e-5);
}

TEST(Navigation, StarPackIsAnnouncedOnceThenOpensStraightAway) {
    NavWorld w;
    w.game->packLastCompletedLevel["1"] = 11;  // 12 completed: pack 3 opens by count
    w.Show("bundle");
    auto* star = w.built.bundle->PackItems(0)[2]->GetComponent<PackListItem>();
    // Open by its count: drawn open (no padlock, no price) before its announcement too.
    ASSERT_FALSE(star->ShownLocked());
    EXPECT_FALSE(star->iconLocked->ActiveSelf());
    EXPECT_FALSE(star->lockedContainer->ActiveSelf());
    // The event log is shared by the whole program, so it is emptied before counting, or reports
    // from before this point would be included.
    FBAppEvent::Reset();
    w.Tap(*w.built.bundle->PackItems(0)[2]->FindChild("Card"));
    ASSERT_EQ(w.popups->CurrentPopupType, GamePopup::PopupUnlockPack);
    // The flag is stored under the pack's id as soon as the announcement shows, before OK is
    // pressed. That is what makes it appear once only.
    EXPECT_EQ(w.app->GetPrefs().GetString("pue_3"), "true");
    EXPECT_EQ(w.Current(), "bundle");
    w.Tap(w.popups->CurrentPopup->GetNode().Find("Card/ButtonOK"));
    // The OK button both closes the announcement and opens the pack, so the player does not have
    // to tap the card a second time.
    EXPECT_EQ(w.Current(), "pack_levels");
    EXPECT_EQ(w.built.levels->currentPackInfo, w.game->GetPackDataById("3"));
    EXPECT_EQ(FBAppEvent::Count("LEVEL_UNLOCK_PACK"), 1);

    w.screens->Back();
    w.runner->Step(40);
    ASSERT_EQ(w.Current(), "bundle");
    w.Tap(*w.built.bundle->PackItems(0)[2]->FindChild("Card"));
    // With the flag stored, the same tap skips the popup and leads straight to the levels.
    EXPECT_FALSE(w.popups->IsOpenPopupNow());
    EXPECT_EQ(w.Current(), "pack_levels");
}

TEST(Navigation, LevelListSwipesAtTwoHundredUnits) {
    NavWorld w;
    PackInfo* pack = w.game->GetPackDataById("1");
    GameEventManager::Send(GameEvents::PACK_SELECTED, {pack});
    w.Show("pack_levels");
    LevelListScreen& l = *w.built.levels;
    ASSERT_EQ(l.Page(), 0);
    // One unit short of the limit, which is twice that of the bundle list. The drag of 201 below
    // is the matching case that does turn the page.
    w.DragUnits({150, 0}, -199.0f);
    w.runner->Step(30);
    EXPECT_EQ(l.Page(), 0);
    // Started on a playable level, the swipe turns the page and starts nothing.
    w.DragFrom(*l.ItemAt(0)->GetNode().FindChild("Face"), -201.0f);
    EXPECT_EQ(l.Page(), 1);
    EXPECT_EQ(w.Current(), "pack_levels");
    EXPECT_EQ(l.pageButton[1]->GetColor().a, l.pager->activeDotColor.a);
    // A tap while the strip is still sliding is ignored.
    l.OnLevelListItemClicked(pack->LevelDatas()[0].get());
    // The handler is called directly, past any hit test, so it must be the handler itself that
    // turns the click away during the slide.
    EXPECT_EQ(w.Current(), "pack_levels");
    w.runner->StepSeconds(0.6);
    EXPECT_FLOAT_EQ(l.levelListScrollRect->AnchoredPosition().x, -720.0f);
    w.DragUnits({-150, 0}, 260.0f);
    w.runner->StepSeconds(0.6);
    EXPECT_EQ(l.Page(), 0);
    w.DragUnits({-150, 0}, 400.0f);
    EXPECT_EQ(l.Page(), 0);  // clamped
    // The strip has to come to rest again first, because the tap that follows would be ignored
    // during a slide, as shown above.
    w.runner->StepSeconds(0.6);
    // At rest, a tap on the level starts it.
    w.Tap(*l.ItemAt(0)->GetNode().FindChild("Face"));
    EXPECT_EQ(w.Current(), "game");
}

TEST(Navigation, LevelItemsShowTheirStateAndOnlyOpenOnesStart) {
    NavWorld w;
    PackInfo* pack = w.game->GetPackDataById("2");
    // Index 2 is the last one done, so items 0 to 2 are completed, item 3 is the next to play, and
    // everything from item 4 on is locked.
    w.game->packLastCompletedLevel["2"] = 2;
    GameEventManager::Send(GameEvents::PACK_SELECTED, {pack});
    w.Show("pack_levels");
    LevelListScreen& l = *w.built.levels;
    EXPECT_EQ(l.ItemAt(0)->CurrentLook(), LevelListItem::Look::Completed);
    EXPECT_EQ(l.ItemAt(2)->CurrentLook(), LevelListItem::Look::Completed);
    EXPECT_EQ(l.ItemAt(3)->CurrentLook(), LevelListItem::Look::Playable);
    EXPECT_EQ(l.ItemAt(4)->CurrentLook(), LevelListItem::Look::Locked);
    // Items count from 0 but their labels from 1, so item 4 reads "5".
    EXPECT_EQ(l.ItemAt(4)->levelNumberText->GetText(), "5");
    EXPECT_TRUE(l.ItemAt(4)->bkgDeactived->ActiveSelf());
    w.Shot("screen-levels.png");

    w.Tap(*l.ItemAt(4)->GetNode().FindChild("Face"));
    EXPECT_EQ(w.Current(), "pack_levels");
    w.Tap(*l.ItemAt(3)->GetNode().FindChild("Face"));
    EXPECT_EQ(w.Current(), "game");
    ASSERT_NE(w.game->ActiveLevelData, nullptr);
    // A level's id is its pack's id and its zero-based index, so item 3 of pack 2 is "2_3".
    EXPECT_EQ(w.game->ActiveLevelData->Id(), "2_3");
    EXPECT_EQ(w.game->ActivePackInfo, pack);

    // Back on the list, a newly completed level shows at once.
    w.game->SetLevelComplete(*w.game->ActiveLevelData);
    w.screens->Back();
    w.runner->Step(40);
    EXPECT_EQ(l.ItemAt(3)->CurrentLook(), LevelListItem::Look::Completed);
    EXPECT_EQ(l.ItemAt(4)->CurrentLook(), LevelListItem::Look::Playable);
}

TEST(Navigation, BottomBarFollowsTheScreenTable) {
    NavWorld w;
    BottomUI& bar = *w.built.bottomUI;
    // One line of the table: which buttons the bar shows on a screen and where the settings button
    // stands. settingsX counts only when settings is true, so the 0 in the two list rows is never
    // compared.
    struct Row {
        const char* screen;
        bool back, settings, shop, hint, reset, leaderboard, rating;
        float settingsX;
    };
    for (const Row& r : {Row{"main", false, true, true, false, false, true, true, -270},
                         Row{"bundle", true, false, true, false, false, false, false, 0},
                         Row{"pack_levels", true, false, true, false, false, false, false, 0},
                         Row{"game", true, true, false, true, true, false, false, -90}}) {
        // Only the event is sent and the screen manager does not change screens, so the bar has to
        // take everything from the id in the event.
        GameEventManager::Send(ScreenManager::SCREEN_SHOW, {std::string(r.screen)});
        w.runner->Step(1);
        EXPECT_EQ(bar.backButton->ActiveSelf(), r.back) << r.screen;
        EXPECT_EQ(bar.settingsButton->ActiveSelf(), r.settings) << r.screen;
        EXPECT_EQ(bar.shopButton->ActiveSelf(), r.shop) << r.screen;
        EXPECT_EQ(bar.buttonHint->ActiveSelf(), r.hint) << r.screen;
        EXPECT_EQ(bar.buttonReset->ActiveSelf(), r.reset) << r.screen;
        EXPECT_EQ(bar.buttonLeaderBoard->ActiveSelf(), r.leaderboard) << r.screen;
        EXPECT_EQ(bar.buttonRating->ActiveSelf(), r.rating) << r.screen;
        if (r.settings) {
            EXPECT_EQ(bar.settingsButton->AnchoredPosition().x, r.settingsX) << r.screen;
        }
    }
    // On the game screen the hint button shows its price without hint items, else the stock.
    EXPECT_TRUE(bar.hintCoinRect->ActiveSelf());
    EXPECT_FALSE(bar.hintAmountRect->ActiveSelf());
    EXPECT_EQ(bar.hintCointText->GetText(), "x25");
    PlayerDataManager::Instance().AddItem(ItemType::Hint, 2);
    // A hint was added, not a coin, but this event is also what makes the bar read the stock
    // again.
    GameEventManager::Send(GameEvents::GET_COIN);
    w.runner->Step(1);
    EXPECT_FALSE(bar.hintCoinRect->ActiveSelf());
    EXPECT_EQ(bar.hintAmountText->GetText(), "2");
}

// The home screen as a new player first sees it: no coins and no stars yet.
TEST(Navigation, ANewPlayersHomeScreenShowsNothingNotEarned) {
    NavWorld w;
    w.runner->Step(30);
    EXPECT_EQ(w.built.topUI->coinText->GetText(), "0");
    EXPECT_EQ(w.built.topUI->starText->GetText(), "0");
    w.Shot("screen-home.png");
}

// A badge with a count sits on a home button while something behind it waits, and goes once it is
// taken: quests done but not claimed, daily missions open today, today's gift.
TEST(Navigation, HomeButtonsCarryABadgeWhileSomethingWaits) {
    NavWorld w;
    w.popups->CloseAllPopup(false);  // the daily gift may have opened by itself
    engine::Node& home = w.built.main->GetNode();
    auto badge = [&](const char* button) {
        // Returns null when either the button or its badge is missing. It is looked up afresh on
        // every call, so no pointer is kept across frames.
        engine::Node* node = home.Find(std::string(button) + "/Button/Badge");
        return node ? node->GetComponent<CountBadge>() : nullptr;
    };
    // Badges look at their source only at intervals, not on every change. Waiting slightly longer
    // than one interval guarantees a fresh count before a check.
    auto settle = [&] { w.runner->StepSeconds(CountBadge::POLL_SECONDS + 0.05); };
    // Stops the test here if a badge is absent, since the lines below use the result of badge()
    // without checking it.
    for (const char* button : {"Quest", "DailyMission", "DailyReward"}) ASSERT_NE(badge(button), nullptr) << button;
    settle();
    EXPECT_TRUE(badge("DailyReward")->Visible()) << "today's gift is waiting";
    EXPECT_FALSE(badge("Quest")->Visible());
    EXPECT_FALSE(badge("DailyMission")->Visible()) << "no mission is open without stars";

    std::vector<Quest> quests;
    for (int i = 1; i <= 3; ++i) quests.emplace_back(i, "Quest", Quest::Condition::UsedHintCount, 99, ItemType::Coin, 10);
    // Two of the three quests are done and unclaimed, so the badge must say 2. The third shows
    // that an unfinished quest is not counted.
    quests[0].completed = quests[1].completed = true;
    QuestManager::Instance().SetQuests(quests);
    w.game->packLastCompletedLevel["1"] = 19;  // 20 stars: missions 1 and 2 are open
    settle();
    EXPECT_EQ(badge("Quest")->Count(), 2);
    EXPECT_EQ(badge("DailyMission")->Count(), 2);
    w.Shot("screen-home-badges.png");

    // Claiming one of the two finished quests leaves one waiting. Clearing mission 1 likewise
    // takes the missions from 2 down to 1.
    QuestManager::Instance().Find(1)->rewarded = true;
    DailyMissionListItem::OnMissionCleared(1);
    w.app->GetPrefs().SetInt(PopupDailyReward::KEY_LAST_INDEX, 0);
    // Writes the same two entries that mark the gift as taken today, using the app's own clock and
    // the shared date format. A date from any other clock might fall on a different day.
    w.app->GetPrefs().SetString(PopupDailyReward::KEY_LAST_TIME, DateTimeText::Format(w.app->GetClock().LocalNow()));
    settle();
    EXPECT_EQ(badge("Quest")->Count(), 1);
    EXPECT_EQ(badge("DailyMission")->Count(), 1);
    EXPECT_FALSE(badge("DailyReward")->Visible()) << "claimed: gone";
}

// A completed level's gift: its coins fly from the popup's gift row into the balance, which counts
// up as they land.
TEST(Navigation, ALevelsGiftCoinsFlyIntoTheBalance) {
    NavWorld w;
    w.popups->CloseAllPopup(false);
    TopUI& top = *w.built.topUI;
    w.runner->StepSeconds(CoinCounter::COUNT_SECONDS);
    ASSERT_EQ(top.coinText->GetText(), "0");
    // No GET_COIN is sent, so the balance is already 20 while the text still shows 0. It is the
    // popup that must set the count moving.
    PlayerDataManager::Instance().AddCoin(20);  // the level session credits the gift first
    w.popups->Show(GamePopup::PopupLevelComplete, {false, true, true, 19, 20, 20, 20}, {});
    w.runner->Step(1);
    // Coins in flight are not one per coin earned. CoinFlightCount turns the amount into a number
    // of sprites, so the test asks it rather than assuming 20.
    EXPECT_EQ(top.FlyingCoins(), PopupItemCollect::CoinFlightCount(20));
    EXPECT_EQ(top.coinText->GetText(), "0") << "held until the first coin lands";
    w.runner->StepSeconds(TopUI::COIN_FIRST_LANDING + CoinCounter::COUNT_SECONDS + 0.1);
    EXPECT_EQ(top.FlyingCoins(), 0);
    // A final 20 and not 40 also shows that the popup only displays the gift and does not credit
    // it a second time.
    EXPECT_EQ(top.coinText->GetText(), "20");
    const auto& played = w.app->GetAudio().PlayedLog();
    EXPECT_GE(std::count(played.begin(), played.end(), "coin"), 1) << "each coin rings as it lands";
}

// Coins collected in the reward popup fly from its slot into the top bar's balance when the
// player closes it; hints fly nowhere.
TEST(Navigation, CollectedCoinsFlyIntoTheBalanceAsTheRewardPopupCloses) {
    NavWorld w;
    w.popups->CloseAllPopup(false);
    TopUI& top = *w.built.topUI;
    // Each row gives the item, the amount and how many coins should take off. Hints go through the
    // very same popup, so the 0 shows that the type decides and not the amount.
    for (const auto& [type, amount, flying] :
         {std::tuple{ItemType::Coin, 50, PopupItemCollect::CoinFlightCount(50)},
          std::tuple{ItemType::Hint, 2, 0}}) {
        SCOPED_TRACE(ItemTypeName(type));
        w.popups->Show(GamePopup::PopupItemCollect, {type, amount}, {});
        w.runner->StepSeconds(0.6);
        EXPECT_EQ(top.FlyingCoins(), 0) << "nothing flies while the popup is open";
        engine::Node* close = FindNamed(w.popups->CurrentPopup->GetNode(), "ButtonClose");
        ASSERT_NE(close, nullptr);
        const auto at = w.runner->ScreenPointOf(*close);
        // Tapped through the runner with a single step after it. The fixture's own Tap runs 40
        // more frames, by which time coins might already have landed and left the count.
        w.runner->Tap(at.x, at.y);
        w.runner->Step(1);
        EXPECT_EQ(top.FlyingCoins(), flying);
        w.runner->StepSeconds(TopUI::COIN_FIRST_LANDING + CoinCounter::COUNT_SECONDS + 0.1);
    }
    // The test never calls AddCoin, so the 50 comes from the popup itself. The hint round adds
    // nothing to it.
    EXPECT_EQ(top.coinText->GetText(), "50");
}

TEST(Navigation, TopBarCountsCoinsAndStarsAndFliesCoins) {
    NavWorld w;
    TopUI& top = *w.built.topUI;
    w.game->packLastCompletedLevel["1"] = 6;
    PlayerDataManager::Instance().AddCoin(140);
    GameEventManager::Send(GameEvents::GET_COIN);
    w.runner->Step(2);
    // Read two frames into the count, so the text must lie strictly between the old balance of 0
    // and the new one of 140.
    const int rising = std::stoi(top.coinText->GetText());
    EXPECT_GT(rising, 0);
    EXPECT_LT(rising, 140) << "a rising balance counts up";
    w.runner->StepSeconds(CoinCounter::COUNT_SECONDS);
    EXPECT_EQ(top.coinText->GetText(), "140");
    // Stars are completed levels: a last index of 6 means seven are done.
    EXPECT_EQ(top.starText->GetText(), "7");
    PlayerDataManager::Instance().AddCoin(-40);
    GameEventManager::Send(GameEvents::GET_COIN);
    w.runner->Step(1);
    // 140 - 40 = 100 appears after one frame. Only a rise is animated.
    EXPECT_EQ(top.coinText->GetText(), "100") << "a falling one shows at once";

    // Coins collected from a reward hold the count until the first of them lands.
    PlayerDataManager::Instance().AddCoin(30);
    GameEventManager::Send(GameEvents::GET_COIN);
    // Called before any frame has run since GET_COIN, so the hold is in place before the text can
    // start to climb. The balance is already 130 while 100 stays on show.
    top.OnCollectCoins(3, engine::Vec2{225, 700});
    w.runner->Step(6);
    EXPECT_EQ(top.coinText->GetText(), "100");
    w.runner->StepSeconds(TopUI::COIN_FIRST_LANDING + CoinCounter::COUNT_SECONDS);
    EXPECT_EQ(top.coinText->GetText(), "130");
    EXPECT_EQ(top.FlyingCoins(), 0);
    // The event starts a flight on its own with the balance unchanged. The coins are decoration
    // and carry no amount.
    GameEventManager::Send(GameEvents::COIN_EFFECT, {3, engine::Vec2{225, 700}});
    w.runner->Step(1);
    EXPECT_EQ(top.FlyingCoins(), 3);
    w.runner->StepSeconds(0.5);
    EXPECT_EQ(top.FlyingCoins(), 0);
    GameEventManager::Send(GameEvents::COIN_EFFECT, {0, engine::Vec2{225, 700}});
    w.runner->Step(1);
    // A count of zero must start no flight at all, not a single coin as a minimum.
    EXPECT_EQ(top.FlyingCoins(), 0);
}

TEST(Navigation, FirstRunGoesIntoLevelOneAndFirstExitToTheBundleList) {
    NavWorld w(true);
    ASSERT_EQ(w.Current(), "main");
    w.Tap(*w.built.main->playButton);
    EXPECT_EQ(w.Current(), "game");
    ASSERT_NE(w.game->ActiveLevelData, nullptr);
    // On the first run the play button skips the bundle and level lists and starts the first level
    // of pack 1.
    EXPECT_EQ(w.game->ActiveLevelData->Id(), "1_0");
    w.Tap(*w.built.bottomUI->backButton);
    EXPECT_EQ(w.Current(), "bundle");
    // Leaving the first level ends the first run. The flag is cleared here, not when the level
    // starts.
    EXPECT_FALSE(PlayerDataManager::Instance().IsFirstAppInstall);
    ASSERT_FALSE(w.screens->BackStack().empty());
    // The player never passed through the bundle list on the way in, yet the home screen must lie
    // beneath it, or the next press of back would have nowhere sensible to go.
    EXPECT_EQ(w.screens->BackStack().back(), "main");
    w.Tap(*w.built.bottomUI->backButton);
    EXPECT_EQ(w.Current(), "main");
}

TEST(Navigation, HomeSideButtonsSlideInEachTimeTheHomeScreenShows) {
    NavWorld w;
    MainScreen& home = *w.built.main;
    w.Show("bundle");
    w.screens->Back();
    w.runner->Step(1);
    EXPECT_EQ(w.Current(), "main");
    // One frame after the return the button already waits far off to the left. It has to be put
    // back there on each showing, or the slide would be seen only once.
    EXPECT_LT(home.dailyRewardRect->AnchoredPosition().x, -900.0f);
    w.runner->StepSeconds(0.35);
    EXPECT_LT(home.dailyRewardRect->AnchoredPosition().x, -900.0f);  // its delay is 0.4 s
    w.runner->StepSeconds(0.7);
    // By now 0.35 + 0.7 = 1.05 seconds have passed, so after the delay of 0.4 the slide must be
    // over within about 0.65.
    EXPECT_FLOAT_EQ(home.dailyRewardRect->AnchoredPosition().x, home.xD);
    EXPECT_EQ(home.starterPackRect->ActiveSelf(), PlayerDataManager::Instance().IsStarterPackValidate());
}

TEST(Navigation, LeaderboardButtonSignsInThenShowsTheBoard) {
    NavWorld w;
    w.game->gameServices.Activate();
    w.Tap(*w.built.bottomUI->buttonLeaderBoard);
    EXPECT_TRUE(w.game->gameServices.signedIn);
    EXPECT_EQ(w.game->gameServices.leaderboardViewsOpened, 1);
    // The first view asks for a name over the board; both close by their buttons.
    ASSERT_EQ(w.popups->CurrentPopupType, PopupSignIn::TYPE);
    w.Tap(w.popups->CurrentPopup->GetNode().Find("Card/ButtonClose"));
    ASSERT_EQ(w.popups->CurrentPopupType, PopupLeaderboard::TYPE);
    w.Tap(w.popups->CurrentPopup->GetNode().Find("Card/ButtonClose"));
    w.Tap(*w.built.bottomUI->buttonLeaderBoard);
    EXPECT_EQ(w.game->gameServices.leaderboardViewsOpened, 2);
    // On the second view the board comes up directly, without asking for the name again.
    EXPECT_EQ(w.popups->CurrentPopupType, PopupLeaderboard::TYPE);
}

TEST(Navigation, RotateButtonLeadsToPackElevenEvenWithoutBuying) {
    NavWorld w;
    EXPECT_TRUE(w.built.main->rotateModeClickAlert->ActiveSelf());
    w.Tap(*w.built.main->rotateModeButton);
    ASSERT_EQ(w.popups->CurrentPopupType, GamePopup::PopupPurchaseRotateMode);
    w.Tap(w.popups->CurrentPopup->GetNode().Find("Card/ButtonClose"));
    EXPECT_EQ(w.Current(), "pack_levels");
    EXPECT_EQ(w.built.levels->currentPackInfo, w.game->GetPackDataById("11"));
    // The way in was from the home screen, but the bundle list is placed beneath the levels, so
    // back leads to the list.
    EXPECT_EQ(w.screens->BackStack().back(), "bundle");
}

TEST(Navigation, ClearedQuestsAreAnnouncedOneAfterAnotherEachOnce) {
    NavWorld w;
    GameSpec spec;
    spec.spec_quest = {{7, "Warm-up", "LevelCompleteCount", 3, "coin", 20},
                       {8, "Hint Hunter", "UsedHintCount", 2, "coin", 20}};
    // Fills the tables that the notices take their quest titles from. They are shared by the whole
    // program, which is why the test clears them at the end.
    GameDataLoader::ParseGameSpec(spec);
    TopUI& top = *w.built.topUI;
    GameEventManager::Send(GameEvents::QUEST_CLEAR, {7});
    w.runner->Step(1);
    // The second quest clears one frame after the first, while the first notice is still up. It
    // has to wait in clearedQuestId and must neither replace the first nor be lost.
    GameEventManager::Send(GameEvents::QUEST_CLEAR, {8});
    std::vector<std::string> shown;
    for (int frame = 0; frame < 60 * 14; ++frame) {
        w.runner->Step(1);
        engine::Node* notice = top.questNoticeRect.Get();
        // The notice counts as seen only when it is active and has slid below 250. While it is
        // still above the edge its title may be set without the player seeing it.
        const bool inView = notice->ActiveInHierarchy() && notice->AnchoredPosition().y < 250.0f;
        // A title is added only when it differs from the last one, so a notice that stays in view
        // for many frames gives a single entry.
        if (inView && (shown.empty() || shown.back() != top.questNoticeTitle->GetText()))
            shown.push_back(top.questNoticeTitle->GetText());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Warm-up", "Hint Hunter"}));
    EXPECT_FALSE(top.questNoticeRect->ActiveSelf());
    // Once both have been shown the queue must be empty and the notice switched off, with nothing
    // left to appear later.
    EXPECT_TRUE(top.clearedQuestId.empty());
    GameDataLoader::Clear();
}

TEST(Navigation, RotateTutorialOpensByItselfOnlyTheFirstTime) {
    NavWorld w;
    TopUI& top = *w.built.topUI;
    // Rotate mode is on from the start, so in the two halves below only the active pack decides
    // whether the tutorial appears.
    PlayerDataManager::Instance().SetRotateModeEnabled();
    w.game->ActivePackInfo = w.game->GetPackDataById("1");
    GameEventManager::Send(GameEvents::SETUP_GAME_AREA_FINISHED);
    w.runner->Step(2);
    EXPECT_FALSE(top.rotateModeTutorialButton->ActiveSelf());  // not a rotate-mode pack
    EXPECT_FALSE(w.popups->IsOpenPopupNow());

    w.game->ActivePackInfo = w.game->GetPackDataById("11");
    GameEventManager::Send(GameEvents::SETUP_GAME_AREA_FINISHED);
    w.runner->Step(2);
    ASSERT_EQ(w.popups->CurrentPopupType, GamePopup::PopupTutorialRotateMode);
    // The mark is stored when the tutorial opens, not when it closes, so leaving the game halfway
    // does not bring it up again.
    EXPECT_EQ(w.app->GetPrefs().GetInt("rotate_mode_first", 0), 1);
    EXPECT_FALSE(top.rotateModeTutorialButton->ActiveSelf());
    w.Tap(w.popups->CurrentPopup->GetNode().Find("Card/ButtonClose"));
    // The button that reopens the tutorial stays hidden while the popup is up and comes in once it
    // closes. From the second setup on it is there at once.
    EXPECT_TRUE(top.rotateModeTutorialButton->ActiveSelf());

    GameEventManager::Send(GameEvents::SETUP_GAME_AREA_FINISHED);
    w.runner->Step(2);
    EXPECT_FALSE(w.popups->IsOpenPopupNow());
    EXPECT_TRUE(top.rotateModeTutorialButton->ActiveSelf());
    GameEventManager::Send(GameEvents::LEVEL_EXIT);
    w.runner->Step(2);
    // Leaving the level hides the button again, as it belongs to the board and not to the other
    // screens.
    EXPECT_FALSE(top.rotateModeTutorialButton->ActiveSelf());
}

}  // namespace

TEST(Navigation, BackKeyClosesAPopupThroughItsOwnCloseButtonPath) {
    // What each popup's close button reports to whoever opened it, the back key reports too.
    NavWorld w;
    for (PopupType type : {GamePopup::PopupRating, GamePopup::PopupSettings, GamePopup::PopupShop,
                           GamePopup::PopupPurchaseRotateMode, GamePopup::PopupUnlockAll}) {
        int byButton = 0;
        int byBack = 0;
        // The counters are captured by reference and declared inside the loop, so each popup type
        // starts from 0 and a report for one type cannot hide a missing one for another.
        ASSERT_NE(w.popups->Show(type, {}, [&](bool, const EventData&) { ++byButton; }), nullptr);
        w.runner->Step(30);
        w.Tap(w.popups->CurrentPopup->GetNode().Find("Card/ButtonClose"));
        ASSERT_FALSE(w.popups->IsOpenPopupNow()) << static_cast<int>(type);

        ASSERT_NE(w.popups->Show(type, {}, [&](bool, const EventData&) { ++byBack; }), nullptr);
        w.runner->Step(30);
        w.PressBack();
        EXPECT_FALSE(w.popups->IsOpenPopupNow()) << static_cast<int>(type);
        // Comparing the two counts shows that both ways out report alike. The check for exactly 1
        // below rules out the case where neither reports, or both report twice.
        EXPECT_EQ(byBack, byButton) << static_cast<int>(type);
        EXPECT_EQ(byBack, 1) << static_cast<int>(type);
        EXPECT_EQ(w.Current(), "main");  // the key went to the popup, not to the screens
    }
    // A popup that follows its callback with another one: the back key leads on to it.
    bool rated = false;
    w.popups->Show(GamePopup::PopupRating, {}, [&](bool, const EventData&) {
        rated = true;
        w.popups->Show(GamePopup::PopupShop, {}, {});
    });
    w.runner->Step(30);
    w.PressBack();
    EXPECT_TRUE(rated);
    // The callback opens the shop while the rating popup is being closed. The closing must not
    // then sweep away the new popup as well.
    EXPECT_EQ(w.popups->CurrentPopupType, GamePopup::PopupShop);
}

TEST(Navigation, APadlockOnACardMeansATapDoesNotOpenThePack) {
    NavWorld w;
    w.game->packLastCompletedLevel["1"] = 11;  // 12 completed: pack 3 (10) open, pack 5 (20) not
    w.Show("bundle");
    BundleScreen& b = *w.built.bundle;
    for (int pageIndex = 0; pageIndex < 3; ++pageIndex) {
        const std::size_t count = b.PackItems(pageIndex).size();
        for (std::size_t i = 0; i < count; ++i) {
            // An earlier round may have ended on the level list, so each one starts from the
            // bundle screen again. The card is looked up after this call and not held from one
            // round to the next.
            w.Show("bundle");
            auto* item = b.PackItems(pageIndex)[i]->GetComponent<PackListItem>();
            ASSERT_NE(item->Data, nullptr);
            const std::string id = item->Data->packId;
            const bool padlock = item->iconLocked->ActiveSelf();
            EXPECT_EQ(padlock, item->ShownLocked()) << id;
            EXPECT_EQ(padlock, item->lockedContainer->ActiveSelf()) << id;
            // Called directly because cards on the other pages are out of view or hidden and
            // cannot be reached by a tap at a screen point.
            item->OnListItemClicked(item->Index, item->Data);
            w.runner->Step(40);
            if (w.popups->CurrentPopupType == GamePopup::PopupUnlockPack)
                w.Tap(w.popups->CurrentPopup->GetNode().Find("Card/ButtonOK"));
            // Clears away whatever a locked card may have offered, so only the screen reached is
            // judged and the next round starts without a popup.
            w.popups->CloseAllPopup(false);
            w.runner->Step(40);
            // The padlock and the result of the tap must agree in both directions: an open card
            // leads to the levels, and a padlocked one never does.
            EXPECT_EQ(w.Current() == "pack_levels", !padlock) << id;
        }
    }
}

TEST(Navigation, ALockedPacksLevelsDoNotStartAndTheRotatePackOffersRotateMode) {
    NavWorld w;
    // Declining the offer from the home button still shows pack 11, every level locked.
    w.Tap(*w.built.main->rotateModeButton);
    ASSERT_EQ(w.popups->CurrentPopupType, GamePopup::PopupPurchaseRotateMode);
    w.Tap(w.popups->CurrentPopup->GetNode().Find("Card/ButtonClose"));
    ASSERT_EQ(w.Current(), "pack_levels");
    LevelListScreen& l = *w.built.levels;
    ASSERT_EQ(l.currentPackInfo, w.game->GetPackDataById("11"));
    for (int i : {0, 1, 19})
        EXPECT_EQ(l.ItemAt(i)->CurrentLook(), LevelListItem::Look::Locked) << i;
    // Level 1 would be playable in an open pack with nothing done, so only the pack's own lock can
    // turn this tap away.
    w.Tap(*l.ItemAt(0)->GetNode().FindChild("Face"));
    EXPECT_EQ(w.Current(), "pack_levels");
    EXPECT_EQ(w.game->ActiveLevelData, nullptr);
    // The tap offers rotate mode; once it is on, the first level is playable and starts.
    ASSERT_EQ(w.popups->CurrentPopupType, GamePopup::PopupPurchaseRotateMode);
    // Stands for a purchase made while the offer is open. The list was drawn as locked before, so
    // closing the popup has to refresh it for the next check to hold.
    PlayerDataManager::Instance().SetRotateModeEnabled();
    w.Tap(w.popups->CurrentPopup->GetNode().Find("Card/ButtonClose"));
    EXPECT_EQ(l.ItemAt(0)->CurrentLook(), LevelListItem::Look::Playable);
    w.Tap(*l.ItemAt(0)->GetNode().FindChild("Face"));
    EXPECT_EQ(w.Current(), "game");
    ASSERT_NE(w.game->ActiveLevelData, nullptr);
    EXPECT_EQ(w.game->ActiveLevelData->Id(), "11_0");
}

TEST(Navigation, BackFromTheDeclinedRotatePackLandsOnAFullPageAndTheArrowsVisitEveryPage) {
    NavWorld w;
    w.Tap(*w.built.main->rotateModeButton);
    w.Tap(w.popups->CurrentPopup->GetNode().Find("Card/ButtonClose"));
    ASSERT_EQ(w.Current(), "pack_levels");
    w.Tap(*w.built.bottomUI->backButton);
    w.runner->StepSeconds(0.6);
    ASSERT_EQ(w.Current(), "bundle");
    BundleScreen& b = *w.built.bundle;
    // Without rotate mode the last page is the second one, and that is the one in view.
    auto shows = [&](int page, const char* title) {
        // Each check first waits out the slide and the title's fade, then compares page, strip
        // position, title and cards, which could each lag behind the others.
        w.runner->StepSeconds(0.6);
        EXPECT_EQ(b.Page(), page) << title;
        EXPECT_NEAR(b.paginationRect->LocalPosition().x, -720.0f * static_cast<float>(page), 0.01f) << title;
        EXPECT_EQ(b.bundleText->GetText(), title);
        EXPECT_FLOAT_EQ(b.bundleText->Alpha(), 1.0f) << title;
        EXPECT_FALSE(b.PackItems(page).empty()) << title;
    };
    // Pack 11 belongs to the hidden third page, so the list cannot return there. It falls back to
    // the last page that exists, and the title has to match it.
    shows(1, "Expert");
    b.OnPaginationButtonLeft();
    shows(0, "Classic");
    b.OnPaginationButtonRight();
    shows(1, "Expert");
    b.OnPaginationButtonRight();
    shows(1, "Expert");
    // A bundle whose table gave it no packs still shows a card on its page.
    w.game->bundleInfos[1].packInfos.clear();
    b.UpdateUI(false);
    ASSERT_EQ(b.PackItems(1).size(), 1u);
    EXPECT_EQ(b.PackItems(1)[0]->GetComponent<PackListItem>()->Data, nullptr);
}

TEST(Navigation, BundleTitleWithoutAnimationIsSetAtOnceAndStaysVisible) {
    NavWorld w;
    w.Show("bundle");
    BundleScreen& b = *w.built.bundle;
    // Repeated because one refresh could leave a fade running that only shows after the next. The
    // wait in each round gives such a fade time to come out.
    for (int round = 0; round < 3; ++round) {
        b.UpdateUI(false);
        EXPECT_EQ(b.bundleText->GetText(), "Classic");
        EXPECT_FLOAT_EQ(b.bundleText->Alpha(), 1.0f);
        w.runner->StepSeconds(0.6);
        EXPECT_FLOAT_EQ(b.bundleText->Alpha(), 1.0f) << round;
    }
    // Mid-swap, a refresh without animation shows the new name at once.
    b.OnPaginationButtonRight();
    w.runner->Step(3);
    // Three frames in, the old name is still fading. The refresh has to end that swap as well as
    // set the text, or the swap would go on to change the title's alpha afterwards.
    b.UpdateUI(false);
    EXPECT_EQ(b.bundleText->GetText(), "Expert");
    EXPECT_FLOAT_EQ(b.bundleText->Alpha(), 1.0f);
    w.runner->StepSeconds(0.6);
    EXPECT_EQ(b.bundleText->GetText(), "Expert");
    EXPECT_FLOAT_EQ(b.bundleText->Alpha(), 1.0f);
    // The animated swap still fades through.
    b.OnPaginationButtonLeft();
    w.runner->Step(8);
    // Eight frames after the press the fade must be visibly under way, which shows that the
    // refreshes above have not switched the animation off for good.
    EXPECT_LT(b.bundleText->Alpha(), 1.0f);
    w.runner->StepSeconds(0.6);
    EXPECT_EQ(b.bundleText->GetText(), "Classic");
    EXPECT_FLOAT_EQ(b.bundleText->Alpha(), 1.0f);
}

TEST(Navigation, EveryPackCardTextReadsOnItsCard) {
    // The contrast measure itself, on known pairs.
    EXPECT_NEAR(UiBuild::ContrastRatio(engine::Color::White(), engine::Color::Black()), 21.0f, 0.01f);
    // A grey just above the 4.5 asked of the cards below, which checks the measure close to the
    // limit where a small error would matter.
    EXPECT_NEAR(UiBuild::ContrastRatio(engine::Color::FromHex(0x767676), engine::Color::White()), 4.54f, 0.01f);
    // Fully transparent white leaves only the black behind it, so the ratio is 1. Alpha has to be
    // blended in before measuring, or faded text would pass.
    EXPECT_NEAR(UiBuild::ContrastRatio(engine::Color::White().WithAlpha(0), engine::Color::Black()), 1.0f, 1e-4);
    // Nine more packs give every pack hue; with the locked and the placeholder cards.
    NavWorld w(false, 9);
    // Index 4 means five levels done, so in pack 2 item 0 is completed and item 5 is the playable
    // one. The check of the level numbers below uses exactly these two.
    w.game->packLastCompletedLevel["2"] = 4;
    w.game->bundleInfos[1].packInfos.clear();
    w.Show("bundle");
    BundleScreen& b = *w.built.bundle;
    int cards = 0;
    for (int pageIndex = 0; pageIndex < 3; ++pageIndex)
        for (engine::Node* node : b.PackItems(pageIndex)) {
            auto* item = node->GetComponent<PackListItem>();
            const engine::Color card = item->packBackground->GetColor();
            const std::string id = item->Data ? item->Data->packId : "placeholder";
            for (engine::Text* text : {item->nameText.Get(), item->descriptionText.Get(), item->progressText.Get(),
                                       item->coinsAmountText.Get()}) {
                // Text that is hidden or empty cannot be read anyway, such as the price on an open
                // pack, and its colour may never have been set to suit the card.
                if (!text->GetNode().ActiveInHierarchy() || text->GetText().empty()) continue;
                EXPECT_GE(UiBuild::ContrastRatio(text->GetColor(), card), 4.5f)
                    << id << ": \"" << text->GetText() << "\"";
            }
            ++cards;
        }
    // Three regular and nine extra packs on the first page, one placeholder for the emptied bundle
    // 2 and one rotate pack make 14. The count shows that the loop has not passed by finding no
    // cards.
    EXPECT_EQ(cards, 3 + 9 + 1 + 1);
    // The level numbers on their hexagons: a completed and a playable one.
    GameEventManager::Send(GameEvents::PACK_SELECTED, {w.game->GetPackDataById("2")});
    w.Show("pack_levels");
    for (int level : {0, 5}) {
        LevelListItem* item = w.built.levels->ItemAt(level);
        EXPECT_GE(UiBuild::ContrastRatio(item->levelNumberText->GetColor(), item->bkg->GetColor()), 4.5f) << level;
    }
    w.Show("bundle");
    GameEventManager::Send(GameEvents::GET_COIN);  // the top bar counts the completed levels too
    w.runner->Step(2);
    w.Shot("screen-bundle-list.png");
}

TEST(Navigation, BundleIdsAndPackIdsOutOfRangeAreLeftAside) {
    NavWorld w;
    // Bundle ids without a page (the table is outside input) place nothing and break nothing.
    for (int bid : {INT_MIN, -1, 0, 4, INT_MAX}) {
        std::vector<std::unique_ptr<PackInfo>> packs;
        auto pack = std::make_unique<PackInfo>();
        pack->packId = "90";
        pack->SetLevelTexts(std::vector<std::string>(3, LEVEL), {});
        packs.push_back(std::move(pack));
        // The ids lie just outside 1 to 3 and at both ends of int. The range has to be checked
        // before subtracting 1, because INT_MIN - 1 does not fit an int.
        w.game->bundleInfos.emplace_back("BUNDLE_NAME_X", std::move(packs), bid);
    }
    w.Show("bundle");
    BundleScreen& b = *w.built.bundle;
    // The page sizes are the same as without the five extra bundles, so none of their packs was
    // put on a neighbouring page.
    EXPECT_EQ(b.PackItems(0).size(), 3u);
    EXPECT_EQ(b.PackItems(1).size(), 1u);
    EXPECT_EQ(b.PackItems(2).size(), 1u);
    EXPECT_EQ(b.bundleText->GetText(), "Classic");
    EXPECT_EQ(BundleScreen::PageOfBundle(INT_MIN), std::nullopt);
    EXPECT_EQ(BundleScreen::PageOfBundle(3), 2);

    // A pack id that is no whole number is not reported as some other pack when announced.
    w.game->packLastCompletedLevel["1"] = 11;
    // An id to give the pack, how many unlock events it should send, and the text sent with the
    // event. The last counts only when reports is not 0.
    struct Case {
        const char* id;
        int reports;
        const char* param;
    };
    PackInfo* star = w.game->GetPackDataById("3");
    for (const Case& c : {Case{"3", 1, "3,10,Star"}, Case{"3x", 0, ""}, Case{"99999999999", 0, ""},
                          Case{"", 0, ""}}) {
        // The id is changed on the live pack. The announcement flag is kept per id, so each new id
        // counts as not yet announced and the popup appears again for every case.
        star->packId = c.id;
        FBAppEvent::Reset();
        w.Show("bundle");
        w.Tap(*b.PackItems(0)[2]->FindChild("Card"));
        ASSERT_EQ(w.popups->CurrentPopupType, GamePopup::PopupUnlockPack) << c.id;
        w.Tap(w.popups->CurrentPopup->GetNode().Find("Card/ButtonOK"));
        // The pack opens even when its id cannot be reported. Only the event is dropped, not the
        // player's way in.
        EXPECT_EQ(w.Current(), "pack_levels") << c.id;
        ASSERT_EQ(FBAppEvent::Count("LEVEL_UNLOCK_PACK"), c.reports) << c.id;
        if (c.reports) {
            // The parameter is the pack id, the count that unlocks it and the unlock type, joined
            // by commas.
            EXPECT_EQ(FBAppEvent::SentEvents().back().param, c.param);
        }
        // The card of an id that is no number still takes a pack colour, not the locked grey.
        w.Show("bundle");
        EXPECT_NE(b.PackItems(0)[2]->GetComponent<PackListItem>()->packBackground->GetColor(),
                  PackListItem::PACK_LOCKED_COLOR)
            << c.id;
        // Hues are 40 degrees apart, so they repeat every 360 / 40 = 9 ids and these two must
        // match. (INT_MAX - 1) * 40 does not fit an int, so the hue cannot be worked out by plain
        // int multiplication.
        EXPECT_EQ(PackListItem::PackColor(INT_MAX), PackListItem::PackColor(INT_MAX - 9));
    }
}
