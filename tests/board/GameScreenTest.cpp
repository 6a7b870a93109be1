// The game screen around the board (title, setup on level start, paid hints, reset), the rising
// background with its play backdrop, and the pooled effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "BoardWorld.h"
#include "board/BackgroundPattern.h"
#include "board/EffectManager.h"
#include "board/GameBackground.h"
#include "board/GameEvents.h"
#include "board/GameScreen.h"
#include "progression/GameScreenWiring.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/art/SpriteFactory.h"
#include "progression/BottomUI.h"
#include "server/GameOptions.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"

namespace {

// Three pieces side by side on one row.
const std::string THREE = "1,3,2,3,4";

// Each test builds a fresh world over a temporary folder and plays on the game screen's own board
// instead of the one the world came with. Tests start levels through Start, act through the screen
// or the drag helpers, and read the outcome from Area(), player() and the world.
class GameScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameOptions::Clear();
        w = std::make_unique<BoardWorld>(tmp.path, std::getenv("TESSARA_SCREENSHOT_DIR") != nullptr);
        engine::Node& screens = w->root->CreateChild("Screens");
        screens.Stretch();
        background = &GameBackground::Build(screens);
        auto& manager = screens.AddComponent<ScreenManager>();
        bottom = &BottomUI::Build(screens);
        screen = &GameScreenWiring::Build(screens);
        manager.AddScreen(*screen);
        // The screen's board takes over from the fixture's own.
        w->area->GetNode().Parent()->SetActive(false);
        w->area = screen->gameArea.Get();
        manager.homeScreenId = "game";
        manager.Init();
        effects = &EffectManager::Build(*w->root);
        // Counts every coin effect event and keeps the count of the latest one. The size check
        // comes first because d[0] is read as a number only from a payload of two values.
        GameEventManager::Listen(
            "CoinEffectEventId",
            EventHandler::Of(this, "coin", [this](const std::string&, const EventData& d) {
                coinEffects += 1;
                if (d.size() == 2) coinEffectCount = d[0].Get<int>();
            }));
        w->runner->Step(2);
        player().PayCount = 1;  // no starter-pack offer
    }
    void TearDown() override {
        // The world goes first, while the options, the temporary folder and freeLevel, whose
        // address Start may have handed to the game, still exist.
        w.reset();
        GameOptions::Clear();
    }
    PlayerDataManager& player() { return PlayerDataManager::Instance(); }
    GameArea& Area() { return *screen->gameArea.Get(); }
    // Without a pack, index is ignored and freeLevel is played with no obstacle level. The single
    // frame afterwards runs before a test reads the board.
    void Start(PackInfo* pack, int index) {
        LevelData* level = pack ? pack->LevelDatas()[static_cast<std::size_t>(index)].get() : &freeLevel;
        LevelData* obstacle = pack ? pack->ObstacleDatas()[static_cast<std::size_t>(index)].get() : nullptr;
        w->game->StartLevel(pack, level, obstacle);
        w->runner->Step(1);
    }

    TempFolder tmp;
    std::unique_ptr<BoardWorld> w;
    GameScreen* screen = nullptr;
    GameBackground* background = nullptr;
    BottomUI* bottom = nullptr;
    EffectManager* effects = nullptr;
    LevelData freeLevel{THREE, "daily", 0};
    int coinEffects = 0;
    int coinEffectCount = 0;
};

// The title counts from one while the index counts from zero, so index 1 reads "LEVEL 2". A level
// without a pack takes the daily title. Comparing addresses shows that the board holds the very
// level object that was started.
TEST_F(GameScreenTest, LevelStartSetsTheTitleAndBuildsTheBoard) {
    PackInfo& pack = w->AddPack({THREE, THREE});
    Start(&pack, 1);
    EXPECT_EQ(screen->gameLevelText->GetText(), "LEVEL 2");
    EXPECT_EQ(Area().Pieces().size(), 3u);
    EXPECT_EQ(Area().ActiveLevel(), pack.LevelDatas()[1].get());
    Start(nullptr, 0);
    EXPECT_EQ(screen->gameLevelText->GetText(), "Daily Mission");
    EXPECT_EQ(Area().ActiveLevel(), &freeLevel);
}

TEST_F(GameScreenTest, ADamagedLevelLeavesTheBoardAsItWasAndSaysWhyOnce) {
    PackInfo& pack = w->AddPack({THREE});
    Start(&pack, 0);
    int finished = 0;
    // Registered after the good level has started, so the count covers only the damaged levels and
    // has to stay at zero.
    GameEventManager::Listen(GameEvents::SETUP_GAME_AREA_FINISHED,
                             EventHandler::Of(this, "finished", [&finished](const std::string&, const EventData&) {
                                 finished += 1;
                             }));
    // The three texts are damaged in different ways: a cell of -4, one cell where a 1 by 3 board
    // needs three, and a cell that is not a number.
    for (const char* text : {"1,3,2,3,-4", "1,3,2", "3,3,x"}) {
        LevelData broken{text, "daily", 0};
        // The capture spans both the start and the frame after it, so a message repeated by either
        // would raise the line count above one.
        testing::internal::CaptureStderr();
        w->game->StartLevel(nullptr, &broken, nullptr);
        w->runner->Step(1);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Area().Pieces().size(), 3u) << text;
        EXPECT_EQ(Area().ActiveLevel(), pack.LevelDatas()[0].get()) << text;
        EXPECT_NE(said.find("cannot be played"), std::string::npos) << text;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(finished, 0) << text;
    }
}

TEST_F(GameScreenTest, PaidHintsNeverRepeatAPieceOrShowOneAtItsPlace) {
    PackInfo& pack = w->AddPack({THREE});
    Start(&pack, 0);
    // Piece 0 already lies at its solution place.
    w->game->SetShapePlaced(w->game->ActiveLevelData->Shapes()[0], CellPos(0, 0));
    // Adding the difference sets the balance to exactly 30 whatever the player started with. The
    // hint then leaves 5, so its price is 25.
    player().AddCoin(30 - player().Coin());

    screen->OnHintClicked(false);
    EXPECT_EQ(player().Coin(), 5);
    EXPECT_EQ(coinEffects, 1);
    // The 10 is the count carried by the effect event. It is separate from the 25 coins charged.
    EXPECT_EQ(coinEffectCount, 10);
    ASSERT_EQ(Area().Hints().size(), 1u);
    const int first = Area().Hints()[0]->shape->index;
    EXPECT_NE(first, 0);
    EXPECT_TRUE(w->game->HintUsed);

    // One hint item pays for the next; it picks the remaining piece.
    player().AddItem(ItemType::Hint, 1);
    // Only 5 coins are left, too few for a price of 25, so this hint can come only from the item.
    // With piece 0 placed and one piece already hinted, a single piece remains to choose.
    screen->OnHintClicked(false);
    ASSERT_EQ(Area().Hints().size(), 2u);
    EXPECT_NE(Area().Hints()[1]->shape->index, first);
    EXPECT_NE(Area().Hints()[1]->shape->index, 0);
    EXPECT_EQ(player().GetItemAmount(ItemType::Hint), 0);
    EXPECT_EQ(w->game->ActiveLevelSaveData->hintsPlaced.size(), 2u);

    // Nothing is left to hint: nothing is charged.
    player().AddCoin(100);
    // The balance is now 105, enough for four more hints, so an unchanged balance shows that the
    // lack of pieces stopped the charge and not a lack of coins.
    const int coins = player().Coin();
    screen->OnHintClicked(false);
    EXPECT_EQ(player().Coin(), coins);
    EXPECT_EQ(Area().Hints().size(), 2u);
}

TEST_F(GameScreenTest, BottomBarButtonsReachTheScreen) {
    PackInfo& pack = w->AddPack({THREE});
    Start(&pack, 0);
    EXPECT_EQ(screen->bottomHitnButtonRect.Get(), bottom->buttonHint.Get());
    player().AddItem(ItemType::Hint, 1);
    ASSERT_TRUE(bottom->onHintClicked);
    // Calls the bar's own callback rather than OnHintClicked, so the wiring between the bar and
    // the screen is tested along with the hint.
    bottom->onHintClicked();
    EXPECT_EQ(Area().Hints().size(), 1u);
    ASSERT_TRUE(w->DragHomeTo(*Area().FindShapeObject(1), {1, 0}));
    bottom->onResetClicked();
    // The drag above recorded piece 1 at (1,0). The reset has to clear both that record and the
    // piece's place on the grid, since either one alone would leave board and save data
    // disagreeing.
    EXPECT_EQ(w->Recorded(1), std::nullopt);
    EXPECT_FALSE(Area().FindShapeObject(1)->isOnGrid);
    // The reset keeps the paid hint.
    EXPECT_EQ(Area().Hints().size(), 1u);
}

TEST_F(GameScreenTest, ShortOfCoinsOrAdvertFailedDrawsNoHint) {
    PackInfo& pack = w->AddPack({THREE});
    Start(&pack, 0);
    // 24 is one coin below the price of 25, the closest balance that must still be refused.
    player().AddCoin(24 - player().Coin());
    screen->OnHintClicked(false);
    EXPECT_EQ(player().Coin(), 24);
    EXPECT_TRUE(Area().Hints().empty());
    Plover::PopupManager::Instance().CloseAllPopup(false);

    // A rewarded hint: nothing without success, the hint with it, and never a charge.
    bool success = false;
    int adverts = 0;
    screen->hooks.isRewardHintActive = [] { return true; };
    screen->hooks.showRewardedAd = [&](std::function<void(bool)> done) {
        ++adverts;
        done(success);
    };
    screen->OnHintClicked(true);
    EXPECT_EQ(adverts, 1);
    EXPECT_TRUE(Area().Hints().empty());
    success = true;
    screen->OnHintClicked(true);
    EXPECT_EQ(Area().Hints().size(), 1u);
    EXPECT_EQ(player().Coin(), 24);
}

TEST_F(GameScreenTest, ResetOpensAReadOnlyLevelForPlay) {
    PackInfo& pack = w->AddPack({"1,2,2,-1"}, {"1,2,-1,2"});
    Start(&pack, 0);
    ASSERT_TRUE(w->DragHomeTo(*Area().FindShapeObject(0), {0, 0}));
    // The drop puts the piece at its solution place. After this wait and the closing of popups,
    // starting the same level again brings it up locked, with the piece still on the grid.
    w->runner->StepSeconds(1.5);
    Plover::PopupManager::Instance().CloseAllPopup(false);
    Start(&pack, 0);
    ASSERT_TRUE(Area().InputLocked());
    EXPECT_TRUE(Area().FindShapeObject(0)->isOnGrid);
    // No hint is charged on a read-only board.
    player().AddCoin(50 - player().Coin());
    // 50 coins would pay for two hints, so the balance can stay the same only because the board is
    // locked.
    screen->OnHintClicked(false);
    EXPECT_EQ(player().Coin(), 50);

    screen->OnResetClicked();
    EXPECT_FALSE(Area().InputLocked());
    EXPECT_FALSE(Area().FindShapeObject(0)->isOnGrid);
    // A completed drag proves more than the cleared lock flag: the board takes pointer input again
    // after the reset.
    EXPECT_TRUE(w->DragHomeTo(*Area().FindShapeObject(1), {1, 0}));
}

TEST_F(GameScreenTest, BackgroundPatternsAndPlayBackdrop) {
    w->runner->StepSeconds(1.0);
    EXPECT_GE(GameBackground::SpawnCount(), 30);
    EXPECT_LE(GameBackground::SpawnCount(), GameBackground::MAX_COUNT);
    EXPECT_EQ(BackgroundPattern::firstCount(), 0);
    // Long enough for the first batch to drift off: never more than the cap alive.
    for (int i = 0; i < 12; ++i) {
        w->runner->StepSeconds(10.0);
        EXPECT_LE(GameBackground::SpawnCount(), GameBackground::MAX_COUNT);
    }
    // After two more minutes patterns are still alive, so new ones keep replacing those that
    // drifted off.
    EXPECT_GT(GameBackground::SpawnCount(), 0);

    engine::Image& backdrop = *background->inGameActiveBackground.Get();
    EXPECT_FLOAT_EQ(backdrop.Alpha(), 0.0f);
    GameEventManager::Send(GameEvents::LEVEL_STARTED);
    w->runner->StepSeconds(1.1);
    EXPECT_FLOAT_EQ(backdrop.Alpha(), 1.0f);
    // Leaving and starting again within a second ends at full opacity.
    GameEventManager::Send(GameEvents::LEVEL_EXIT);
    w->runner->StepSeconds(0.3);
    // The exit fade is still under way here, so the next start interrupts it. A fade-out left
    // running would pull the opacity below 1 again by the final check.
    EXPECT_LT(backdrop.Alpha(), 1.0f);
    GameEventManager::Send(GameEvents::LEVEL_STARTED);
    w->runner->StepSeconds(1.5);
    EXPECT_FLOAT_EQ(backdrop.Alpha(), 1.0f);
}

TEST_F(GameScreenTest, EffectsComeFromPoolsAndGoBack) {
    EXPECT_EQ(effects->CreateEffect("NoSuchEffect"), nullptr);
    for (const char* name : {"EffCoin", "EffOpenBox", "EffRibbonFireworks", "Game_Clear"}) {
        engine::Node* a = effects->CreateEffect(name);
        // Both effects are in use at the same time, so the pool has to hand out two different
        // nodes.
        engine::Node* b = effects->CreateEffect(name);
        ASSERT_TRUE(a && b) << name;
        EXPECT_NE(a, b);
        EXPECT_EQ(a->Parent(), effects->effectRoot.Get());
        EXPECT_TRUE(a->ActiveInHierarchy());
        w->runner->StepSeconds(0.5);
        // With a node given, only that one goes back and b plays on. The call with the name alone
        // then returns whatever is still out under that name.
        effects->ClearEffect(name, *a);
        EXPECT_FALSE(a->ActiveInHierarchy()) << name;
        effects->ClearEffect(name);
        EXPECT_FALSE(b->ActiveInHierarchy()) << name;
        // Reused, playing from its start again.
        EXPECT_EQ(effects->CreateEffect(name), a);
        effects->ClearEffect(name);
    }
    // The ribbons fly out from the centre.
    engine::Node* fireworks = effects->CreateEffect("EffRibbonFireworks");
    w->runner->StepSeconds(0.7);
    float farthest = 0;
    for (std::size_t i = 0; i < fireworks->ChildCount(); ++i)
        farthest = std::max(farthest, fireworks->Child(i).LocalPosition().Length());
    EXPECT_GT(farthest, 200.0f);
}

// Pictures of the game screen for a look by eye: set TESSARA_SCREENSHOT_DIR to write them.
TEST_F(GameScreenTest, Screenshots) {
    const char* dir = std::getenv("TESSARA_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "TESSARA_SCREENSHOT_DIR not set";
    PackInfo& pack =
        w->AddPack({"7,7,0,2,2,3,3,3,0,4,2,5,5,1,6,6,4,4,5,7,7,8,8,9,9,1,7,10,8,11,11,9,10,10,10,0,12,12,13,"
                    "13,14,0,0,0,12,13,"
                    "14,0,0,0,0"});
    Start(&pack, 0);
    GameArea& a = Area();
    a.DisplayHint(3);
    ASSERT_TRUE(w->DragHomeTo(*a.FindShapeObject(0), a.FindShapeObject(0)->shape->Anchor()));
    w->runner->StepSeconds(0.5);
    w->runner->Screenshot(std::filesystem::path(dir) / "board_rest.png");
    // Mid-drag, over a valid place.
    ShapeObject& piece = *a.FindShapeObject(5);
    const engine::Vec2 from = w->HomeScreen(piece);
    w->runner->PointerDown(0, from.x, from.y);
    // The piece has to be picked up before the target is worked out, because the offset between
    // pointer and tile is measured on the lifted piece.
    w->runner->Step(1);
    // The pointer aims so that the first tile, not the pointer, lands on the anchor cell. If the
    // tile is drawn 40 pixels above the pointer, the offset is (0,-40) and the target lies 40
    // pixels below the cell.
    const engine::Vec2 to =
        w->CellScreen(piece.shape->Anchor()) - (w->Screen(piece.FirstTile()->GetNode()) - from);
    w->MoveTo(from, to);
    w->runner->Screenshot(std::filesystem::path(dir) / "board_drag.png");
    w->runner->PointerUp(0, to.x, to.y);
    w->runner->Step(1);
    effects->CreateEffect("Game_Clear");
    effects->CreateEffect("EffRibbonFireworks");
    w->runner->StepSeconds(0.4);
    w->runner->Screenshot(std::filesystem::path(dir) / "effects.png");
}

}  // namespace
