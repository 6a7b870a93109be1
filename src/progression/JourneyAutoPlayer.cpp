#include "progression/JourneyAutoPlayer.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "board/GameArea.h"
#include "board/GameScreen.h"
#include "economy/HintPayment.h"
#include "economy/PlayerDataManager.h"
#include "economy/PopupDailyReward.h"
#include "economy/PopupItemCollect.h"
#include "economy/PopupLevelComplete.h"
#include "economy/PopupQuest.h"
#include "economy/QuestListItem.h"
#include "economy/QuestManager.h"
#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "engine/World.h"
#include "engine/headless/HeadlessRunner.h"
#include "level/LevelData.h"
#include "monetisation/AdNetworkManager.h"
#include "monetisation/IAPManager.h"
#include "monetisation/PopupPurchaseRotate.h"
#include "monetisation/StoreSheet.h"
#include "platform/DesktopAdProvider.h"
#include "progression/AutoPlayer.h"
#include "progression/BundleScreen.h"
#include "progression/GameManager.h"
#include "progression/JourneyAutoPlayerPacks.h"
#include "progression/LevelListItem.h"
#include "progression/LevelListScreen.h"
#include "progression/MainScreen.h"
#include "progression/PackListItem.h"
#include "progression/PackLocks.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"

namespace {

// Frames without any progress before the run gives up.
constexpr int STALL_FRAMES = 60 * 60;
// Frames the game screen may show one level before the run gives up on it (adverts and popups
// included); counted by the journey, so it holds however often the level's player is made anew.
constexpr int LEVEL_FRAMES = 60 * 120;
// Steps of the journey without a level solved (taps that lead nowhere, a list that never comes)
// before the run gives up.
constexpr int PROGRESS_STEPS = 60 * 300;
// Taps on one pack card, or scrolls towards it, before the card counts as leading nowhere.
constexpr int PACK_TRIES = 8;

// Searches depth first and answers the first node of that name that is active together with its
// parents, so a hidden button is never found. Null when there is none.
engine::Node* FindNamed(engine::Node& from, const std::string& name) {
    if (from.Name() == name && from.ActiveInHierarchy()) return &from;
    for (std::size_t i = 0; i < from.ChildCount(); ++i)
        if (engine::Node* n = FindNamed(from.Child(i), name)) return n;
    return nullptr;
}

class Journey {
public:
    Journey(engine::App& theApp, int levels) : app(theApp), runner(theApp), target(levels) {}

    int Run() {
        if (!runner.StepUntil(
                [] {
                    return ScreenManager::Instance() && !ScreenManager::Instance()->CurrentScreenId().empty();
                },
                60 * 30)) {
            std::fprintf(stderr, "journey: the home screen never came up\n");
            return 1;
        }
        runner.Step(30);
        hintAtStart = HintInReach();
        int idle = 0;
        while ((solved < target || goingHome) && failure.empty()) {
            if (app.QuitRequested()) {
                Fail("the game quit");
                break;
            }
            if (Act())
                idle = 0;
            else if (++idle > STALL_FRAMES)
                Fail("stuck " + Where());
            WatchLevelTime();
            if (++sinceProgress > PROGRESS_STEPS)
                Fail("nothing solved for " + std::to_string(PROGRESS_STEPS) + " steps " + Where());
            runner.Step(1);
        }
        PrintSummary();
        if (failure.empty()) return 0;
        std::fprintf(stderr, "journey: %s\n", failure.c_str());
        return 1;
    }

private:
    void Fail(const std::string& why) {
        if (failure.empty()) failure = why;
    }

    static std::string LevelName(const GameManager& game) {
        if (!game.ActiveLevelData || !game.ActivePackInfo) return "no level";
        return "pack " + game.ActivePackInfo->packId + " level " +
               std::to_string(game.ActiveLevelData->LevelIndex() + 1);
    }

    // The frames the game screen has shown the level in play; a level that takes longer than
    // LEVEL_FRAMES is given up, named.
    void WatchLevelTime() {
        GameManager* game = GameManager::Instance();
        if (!game || !game->ActiveLevelData || CurrentScreen() != "game") return;
        const std::string id = game->ActiveLevelData->Id();
        if (id != timedLevel) {
            timedLevel = id;
            levelFrames = 0;
        }
        if (++levelFrames > LEVEL_FRAMES) Fail(LevelName(*game) + " was not solved in time");
    }

    void PrintSummary() {
        GameManager* game = GameManager::Instance();
        PlayerDataManager& data = PlayerDataManager::Instance();
        int completedQuests = 0;
        for (const Quest& q : QuestManager::Instance().quests()) completedQuests += q.completed;
        // One summary line; its last words are the quests completed so far.
        std::string hint;
        if (firstHintLevel > 0)
            hint = ", first free hint after level " + std::to_string(firstHintLevel) + " (" +
                   std::to_string(firstHintCoins) + " coins, " + std::to_string(firstHintItems) + " hints)";
        std::printf("coins %d, hints %d, completed levels %d, quests claimed %d%s, quests completed %d\n", data.Coin(),
                    data.GetItemAmount(ItemType::Hint), game ? game->GetNumTotalCompletedLevels() : 0, claimedQuests,
                    hint.c_str(), completedQuests);
        std::fflush(stdout);
    }

    static std::string CurrentScreen() {
        ScreenManager* screens = ScreenManager::Instance();
        return screens ? screens->CurrentScreenId() : std::string();
    }

    // The point is worked out at the moment of the tap, so the node should be at rest. Thirty
    // frames pass before this returns, which lets callers such as PickPack() check straight away
    // which screen the tap led to.
    void Tap(engine::Node& node) {
        const engine::Vec2 p = runner.ScreenPointOf(node);
        runner.Tap(p.x, p.y);
        runner.Step(30);  // transitions and slides settle
    }

    // An interstitial over the game: said once, watched through its countdown and closed by its
    // button, as a player would.
    bool WatchAdvert() {
        platform::DesktopAdProvider* ads = AdNetworkManager::Instance().DesktopProvider();
        if (!ads) return false;
        // Act() comes here on every frame of the advert; the flag keeps it to one printed line and
        // is cleared after the close button is tapped, ready for the next advert.
        if (!advertReported) {
            std::printf("interstitial after level %d\n", solved);
            std::fflush(stdout);
            advertReported = true;
        }
        engine::Node* close = ads->CloseButton();
        if (!close) return true;  // the countdown still runs
        Tap(*close);
        advertReported = false;
        return true;
    }

    // Where the journey stands, for a failure line: the screen and the popup open on it.
    std::string Where() const {
        std::string where = "on screen \"" + CurrentScreen() + "\"";
        if (Plover::PopupManager::Exists())
            if (Popup* popup = Plover::PopupManager::Instance().CurrentPopup.Get())
                where += " under popup \"" + popup->GetNode().Name() + "\"";
        return where;
    }

    // One step of the journey; answers whether something was done.
    bool Act() {
        if (AdNetworkManager::IsAdvertOnScreen()) return WatchAdvert();
        if (StoreSheet* sheet = StoreSheet::Current()) return ConfirmPurchase(*sheet);
        auto& popups = Plover::PopupManager::Instance();
        if (popups.IsOpenPopupNow()) return ClosePopup(popups);
        const std::string screen = CurrentScreen();
        ScreenManager* screens = ScreenManager::Instance();
        if (!screens) return false;
        Screen* current = screens->CurrentScreen();
        if (!current) return false;
        if (goingHome && screen != "main") {
            screens->Back();
            runner.Step(30);
            return true;
        }
        if (screen == "main") {
            if (ClaimAtHome(*current)) return true;
            goingHome = false;
            if (solved >= target) return true;
            giftTried = questsTried = false;
            if (wantRotateMode && !PlayerDataManager::Instance().RotateModeEnabled()) return BuyRotateMode(*current);
            if (engine::Node* play = FindNamed(current->GetNode(), "ButtonPlay")) {
                Tap(*play);
                return true;
            }
        } else if (screen == "bundle") {
            return PickPack(*static_cast<BundleScreen*>(current));
        } else if (screen == "pack_levels") {
            return PickLevel(*static_cast<LevelListScreen*>(current));
        } else if (screen == "game") {
            return Play(*current);
        }
        return false;
    }

    bool ClosePopup(Plover::PopupManager& popups) {
        Popup* popup = popups.CurrentPopup.Get();
        if (!popup) return false;
        runner.Step(20);  // its opening slide
        if (auto* gift = dynamic_cast<PopupDailyReward*>(popup)) {
            if (gift->isAuto && !reportedAutoGift) {
                reportedAutoGift = true;
                std::printf("daily reward opened by itself\n");
            }
            if (gift->CanRewarded() && !gift->pressed && !gift->boxRect.empty()) {
                if (engine::Node* box = gift->boxRect.front().node.Get()) {
                    Tap(*box);
                    runner.Step(90);  // the box opens
                    return true;
                }
            }
            if (gift->pressed) return true;
        }
        if (dynamic_cast<PopupQuest*>(popup)) {
            for (const auto& row : static_cast<PopupQuest*>(popup)->questListItems) {
                QuestListItem* item = row.Get();
                if (!item || item->CurrentState != QuestListItem::State::COMPLETED) continue;
                Tap(item->GetNode());
                ++claimedQuests;
                return true;
            }
        }
        if (dynamic_cast<PopupPurchaseRotate*>(popup) && !PlayerDataManager::Instance().RotateModeEnabled()) {
            // Offered on the way into a rotate pack's level, or asked for at home: bought as a
            // player buys it, once the offer shows its price after its sample piece was turned.
            wantRotateMode = true;
            engine::Node* card = popup->GetNode().FindChild("Card");
            engine::Node* buy = card ? card->FindChild("ButtonBuy") : nullptr;
            engine::Node* sample = card ? card->FindChild("Badge") : nullptr;
            if (buy && !buy->ActiveSelf() && sample) {
                Tap(*sample);
                runner.Step(15);
                return true;
            }
            if (buy) {
                Tap(*buy);
                return true;
            }
        }
        if (dynamic_cast<PopupItemCollect*>(popup)) NoteHint();
        if (dynamic_cast<PopupLevelComplete*>(popup)) {
            Report();
            // Rewards waiting (today's gift, claimable quests): home to take them, so what a
            // player owns depends only on the levels completed so far.
            if (ClaimsPending()) {
                if (engine::Node* list = FindNamed(popup->GetNode(), "back_to_level_list")) {
                    goingHome = true;
                    Tap(*list);
                    return true;
                }
            }
            if (solved >= target) return true;
            if (engine::Node* next = FindNamed(popup->GetNode(), "next_level")) {
                Tap(*next);
                return true;
            }
            return false;
        }
        for (const char* name : {"ButtonClose", "ButtonOK"})
            if (engine::Node* close = FindNamed(popup->GetNode(), name)) {
                Tap(*close);
                return true;
            }
        return false;
    }

    // Rewards a player would take at home: today's gift and quests ready to claim. None before
    // the first completed level (the very first start goes straight into level 1).
    static bool QuestsClaimable() {
        for (const Quest& q : QuestManager::Instance().quests())
            if (q.completed && !q.rewarded) return true;
        return false;
    }
    // The tried flags keep a reward that could not be taken from counting as pending again during
    // the same trip home, which would hold the run there.
    bool ClaimsPending() const {
        GameManager* game = GameManager::Instance();
        if (!game || game->GetNumTotalCompletedLevels() < 1) return false;
        return (!giftTried && !PopupDailyReward::ClaimedToday()) || (!questsTried && QuestsClaimable());
    }

    // On the home screen: opens the quest list or the daily gift when they hold something.
    bool ClaimAtHome(Screen& home) {
        if (!ClaimsPending()) return false;
        // The side entry is only a holder: the part that takes the tap is its child named
        // "Button".
        auto tapSide = [&](const char* name) {
            if (engine::Node* side = FindNamed(home.GetNode(), name))
                if (engine::Node* button = side->FindChild("Button")) {
                    Tap(*button);
                    return true;
                }
            return false;
        };
        if (!questsTried && QuestsClaimable()) {
            // Set before the tap, so a missing button or a claim that fails is tried once per
            // visit and not on every frame. The answer is true either way, as the attempt itself
            // moved the run on.
            questsTried = true;
            return tapSide("Quest") || true;
        }
        if (!giftTried && !PopupDailyReward::ClaimedToday()) {
            giftTried = true;
            return tapSide("DailyReward") || true;
        }
        return false;
    }

    // The first moment a hint can be had without paying money: an owned hint or its price in
    // coins.
    static bool HintInReach() {
        PlayerDataManager& data = PlayerDataManager::Instance();
        return data.GetItemAmount(ItemType::Hint) > 0 || data.Coin() >= HintPayment::HintPrice();
    }
    // Keeps the first moment only. Called before any level is completed it stores level 0, which
    // still reads as "not noted", so a later call may overwrite it.
    void NoteHint() {
        if (hintAtStart || firstHintLevel > 0 || !HintInReach()) return;
        GameManager* game = GameManager::Instance();
        PlayerDataManager& data = PlayerDataManager::Instance();
        firstHintLevel = game ? game->GetNumTotalCompletedLevels() : 0;
        firstHintCoins = data.Coin();
        firstHintItems = data.GetItemAmount(ItemType::Hint);
    }

    void Report() {
        GameManager* game = GameManager::Instance();
        if (!game || !game->ActiveLevelData || !game->ActivePackInfo) return;
        const std::string id = game->ActiveLevelData->Id();
        if (id == lastReported) return;
        lastReported = id;
        const int moves = game->ActiveLevelSaveData ? game->ActiveLevelSaveData->moveCount : 0;
        std::printf("%s solved in %d moves\n", LevelName(*game).c_str(), moves);
        std::fflush(stdout);
        // A level completed before (the first start replays level 1) is not one more of the run.
        if (!replaying) ++solved;
        sinceProgress = 0;
        NoteHint();
    }

    // A tap there reaches the node (or one of its children), not something over it.
    bool Reachable(const engine::Node& node) const {
        const engine::Vec2 p = runner.ScreenPointOf(node);
        if (p.x < 0 || p.y < 0 || p.x >= static_cast<float>(runner.Width()) ||
            p.y >= static_cast<float>(runner.Height()))
            return false;
        const engine::Node* hit = app.GetWorld().HitTest(p);
        return hit && hit->IsDescendantOf(node);
    }

    // Waits while a node still slides (a list drawn along by a change); answers whether it rests.
    bool Resting(const engine::Node& node) {
        const engine::Vec2 before = runner.ScreenPointOf(node);
        runner.Step(1);
        const engine::Vec2 after = runner.ScreenPointOf(node);
        return std::abs(after.x - before.x) <= 0.5f && std::abs(after.y - before.y) <= 0.5f;
    }

    // Drags a list so that the node comes towards the middle of the view.
    void ScrollTowards(const engine::Node& node, const engine::Node& view) {
        const engine::Vec2 centre = runner.ScreenPointOf(view);
        const float dy = runner.ScreenPointOf(node).y > centre.y ? -0.3f : 0.3f;
        runner.Drag(centre, centre + engine::Vec2{0, dy * static_cast<float>(runner.Height())}, 12);
        runner.Step(40);
    }

    // The bundle list: the first pack with levels left that opens, in the order of the pages;
    // when only rotate mode would open the rest, home to buy it.
    bool PickPack(BundleScreen& bundles) {
        GameManager* game = GameManager::Instance();
        if (!game) return false;
        const std::optional<JourneyPacks::Choice> next = JourneyPacks::NextOpen(*game, bundles.MaxPage());
        if (!next) {
            if (JourneyPacks::WaitingForRotateMode(*game) && !wantRotateMode) {
                wantRotateMode = goingHome = true;
                return true;
            }
            Fail(JourneyPacks::WhyNoneOpen(*game));
            return false;
        }
        if (next->page != bundles.Page()) {
            if (next->page > bundles.Page())
                bundles.OnPaginationButtonRight();
            else
                bundles.OnPaginationButtonLeft();
            runner.Step(40);
            return true;
        }
        for (engine::Node* node : bundles.PackItems(bundles.Page())) {
            auto* item = node->GetComponent<PackListItem>();
            engine::Node* card = node->FindChild("Card");
            if (!item || item->Data != next->pack || !card) continue;
            if (!Resting(*card)) return true;
            if (++packTries[next->pack->packId] > PACK_TRIES) {
                Fail("pack " + next->pack->packId + " does not open from the bundle list");
                return false;
            }
            const auto page = static_cast<std::size_t>(bundles.Page());
            engine::ScrollView* scroll = page < bundles.scrollRects.size() ? bundles.scrollRects[page].Get() : nullptr;
            if (!Reachable(*card) && scroll) {
                ScrollTowards(*card, scroll->GetNode());
                return true;
            }
            Tap(*card);
            return true;
        }
        Fail("pack " + next->pack->packId + " has no card on the bundle list");
        return false;
    }

    // Home: rotate mode from its button, through the store's buy sheet.
    bool BuyRotateMode(Screen& home) {
        IAPManager& store = IAPManager::Instance();
        if (!runner.StepUntil([&] { return store.IsStoreInitialized || store.IsStoreInitFailed; }, 60 * 10) ||
            !store.IsStoreInitialized) {
            Fail("rotate mode cannot be bought: the store did not start");
            return false;
        }
        if (++rotateTries > PACK_TRIES) {
            Fail("rotate mode could not be bought");
            return false;
        }
        engine::Node* button = FindNamed(home.GetNode(), "ButtonRotateMode");
        if (!button) {
            Fail("the home screen has no rotate mode button");
            return false;
        }
        Tap(*button);
        return true;
    }

    bool ConfirmPurchase(StoreSheet& sheet) {
        runner.Step(30);  // its slide
        engine::Node* buy = FindNamed(sheet.GetNode(), "ButtonBuy");
        if (!buy || !wantRotateMode) {
            sheet.Answer(false);
            return true;
        }
        Tap(*buy);
        rotateBought = true;
        return true;
    }

    // Says once per pack how the player got past its lock.
    void NotePackEntered(const PackInfo& pack) {
        GameManager* game = GameManager::Instance();
        // A rotate pack's list shows before rotate mode is bought (its levels offer it): said once open.
        if (pack.unlockType == PackUnlockType::Rotate && !PlayerDataManager::Instance().RotateModeEnabled()) return;
        if (!game || !entered.insert(pack.packId).second) return;
        std::printf("%s\n", JourneyPacks::HowOpened(*game, pack, rotateBought).c_str());
        std::fflush(stdout);
    }

    bool PickLevel(LevelListScreen& list) {
        GameManager* game = GameManager::Instance();
        if (!game || !list.currentPackInfo) return false;
        NotePackEntered(*list.currentPackInfo);
        const auto& levels = list.currentPackInfo->LevelDatas();
        for (std::size_t i = 0; i < levels.size(); ++i) {
            if (game->IsLevelCompleted(*levels[i]) || PackLocks::IsLevelLocked(*game, *levels[i])) continue;
            const int page = static_cast<int>(i) / 20;
            if (page != list.Page()) {
                // Swipe towards the level's page.
                const engine::Vec2 centre = runner.ScreenPointOf(list.GetNode());
                const float dx =
                    static_cast<float>(runner.Width()) * 0.45f * (page > list.Page() ? -1.0f : 1.0f);
                runner.Drag(centre, centre + engine::Vec2{dx, 0}, 12);
                runner.Step(40);
                return true;
            }
            LevelListItem* item = list.ItemAt(static_cast<int>(i));
            if (!item) return false;
            if (engine::Node* face = item->GetNode().FindChild("Face")) {
                Tap(*face);
                return true;
            }
            return false;
        }
        // Every level of the pack is done: back to the bundle list.
        if (ScreenManager* screens = ScreenManager::Instance()) screens->Back();
        runner.Step(30);
        return true;
    }

    bool Play(Screen& screen) {
        GameManager* game = GameManager::Instance();
        auto* gameScreen = dynamic_cast<GameScreen*>(&screen);
        if (!game || !gameScreen || !game->ActiveLevelData) return false;
        if (game->IsCompletionRunning()) return false;
        const std::string id = game->ActiveLevelData->Id();
        if (player.Get() && playingId == id) {
            // A level the player cannot finish ends the run; it is not tried again.
            if (!player->Failure().empty()) {
                Fail(LevelName(*game) + ": " + player->Failure());
                return false;
            }
            return !player->Finished();
        }
        if (player.Get()) player->GetNode().Destroy();
        if (game->ActivePackInfo) NotePackEntered(*game->ActivePackInfo);
        replaying = game->IsLevelCompleted(*game->ActiveLevelData);
        engine::Node& holder = screen.GetNode().CreateChild("JourneyAutoPlayer");
        AutoPlayer& autoPlayer = holder.AddComponent<AutoPlayer>();
        autoPlayer.gameArea = gameScreen->gameArea.Get();
        player = &autoPlayer;
        playingId = id;
        return true;
    }

    engine::App& app;
    engine::HeadlessRunner runner;
    int target;
    int solved = 0;
    bool advertReported = false;
    std::string lastReported;
    std::string playingId;
    engine::Weak<AutoPlayer> player;
    std::set<std::string> entered;
    std::map<std::string, int> packTries;
    std::string failure;
    std::string timedLevel;
    int levelFrames = 0;
    int sinceProgress = 0;
    bool replaying = false;
    bool wantRotateMode = false;
    bool rotateBought = false;
    int rotateTries = 0;
    bool giftTried = false;
    bool questsTried = false;
    bool goingHome = false;
    bool hintAtStart = false;
    bool reportedAutoGift = false;
    int claimedQuests = 0;
    int firstHintLevel = 0;
    int firstHintCoins = 0;
    int firstHintItems = 0;
};

}  // namespace

int RunJourneyAutoplay(engine::App& app, int levels) {
    Journey journey(app, levels);
    return journey.Run();
}
