#include "progression/JourneyAutoPlayer.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "board/GameArea.h"
#include "board/GameScreen.h"
#include "level/LevelData.h"
#include "economy/PlayerDataManager.h"
#include "economy/PopupDailyReward.h"
#include "economy/PopupItemCollect.h"
#include "economy/PopupLevelComplete.h"
#include "economy/PopupQuest.h"
#include "economy/QuestListItem.h"
#include "economy/QuestManager.h"
#include "economy/HintPayment.h"
#include "engine/App.h"
#include "monetisation/AdNetworkManager.h"
#include "platform/DesktopAdProvider.h"
#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "engine/headless/HeadlessRunner.h"
#include "progression/AutoPlayer.h"
#include "progression/BundleScreen.h"
#include "progression/GameManager.h"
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

engine::Node* FindNamed(engine::Node& from, const std::string& name) {
    if (from.Name() == name && from.ActiveInHierarchy()) return &from;
    for (std::size_t i = 0; i < from.ChildCount(); ++i)
        if (engine::Node* n = FindNamed(from.Child(i), name)) return n;
    return nullptr;
}

class Journey {
public:
    Journey(engine::App& app, int levels) : app(app), runner(app), target(levels) {}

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
        while (solved < target || goingHome) {
            if (app.QuitRequested()) break;
            if (Act())
                idle = 0;
            else if (++idle > STALL_FRAMES) {
                std::fprintf(stderr, "journey: stuck on screen \"%s\"\n", CurrentScreen().c_str());
                return 1;
            }
            runner.Step(1);
        }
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
        return 0;
    }

private:
    static std::string CurrentScreen() {
        ScreenManager* screens = ScreenManager::Instance();
        return screens ? screens->CurrentScreenId() : std::string();
    }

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

    // One step of the journey; answers whether something was done.
    bool Act() {
        if (AdNetworkManager::IsAdvertOnScreen()) return WatchAdvert();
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
    bool ClaimsPending() const {
        GameManager* game = GameManager::Instance();
        if (!game || game->GetNumTotalCompletedLevels() < 1) return false;
        return (!giftTried && !PopupDailyReward::ClaimedToday()) || (!questsTried && QuestsClaimable());
    }

    // On the home screen: opens the quest list or the daily gift when they hold something.
    bool ClaimAtHome(Screen& home) {
        if (!ClaimsPending()) return false;
        auto tapSide = [&](const char* name) {
            if (engine::Node* side = FindNamed(home.GetNode(), name))
                if (engine::Node* button = side->FindChild("Button")) {
                    Tap(*button);
                    return true;
                }
            return false;
        };
        if (!questsTried && QuestsClaimable()) {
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
        std::printf("pack %s level %d solved in %d moves\n", game->ActivePackInfo->packId.c_str(),
                    game->ActiveLevelData->LevelIndex() + 1, moves);
        std::fflush(stdout);
        ++solved;
        NoteHint();
    }

    bool PickPack(BundleScreen& bundles) {
        GameManager* game = GameManager::Instance();
        if (!game) return false;
        // The first open pack of the page shown that still has levels to play.
        for (engine::Node* node : bundles.PackItems(bundles.page)) {
            auto* item = node->GetComponent<PackListItem>();
            if (!item || !item->Data || PackLocks::IsPackLocked(*game, *item->Data)) continue;
            if (unopened.count(item->Data->packId)) continue;
            if (game->GetNumCompletedLevels(*item->Data) >= static_cast<int>(item->Data->LevelDatas().size()))
                continue;
            if (engine::Node* card = node->FindChild("Card")) {
                // A list still sliding (a pack just unlocked draws it along) would take the tap on
                // another card: wait until it rests.
                const engine::Vec2 before = runner.ScreenPointOf(*card);
                runner.Step(1);
                const engine::Vec2 after = runner.ScreenPointOf(*card);
                if (std::abs(after.x - before.x) > 0.5f || std::abs(after.y - before.y) > 0.5f) return true;
                Tap(*card);
                // A card that leads nowhere is not tapped again (the run then ends as stuck
                // instead of tapping it for ever).
                if (CurrentScreen() == "bundle" && !Plover::PopupManager::Instance().IsOpenPopupNow())
                    unopened.insert(item->Data->packId);
                return true;
            }
        }
        if (bundles.page < bundles.MaxPage()) {
            bundles.OnPaginationButtonRight();
            runner.Step(40);
            return true;
        }
        return false;
    }

    bool PickLevel(LevelListScreen& list) {
        GameManager* game = GameManager::Instance();
        if (!game || !list.currentPackInfo) return false;
        const auto& levels = list.currentPackInfo->LevelDatas();
        for (std::size_t i = 0; i < levels.size(); ++i) {
            if (game->IsLevelCompleted(*levels[i]) || PackLocks::IsLevelLocked(*game, *levels[i])) continue;
            const int page = static_cast<int>(i) / 20;
            if (page != list.page) {
                // Swipe towards the level's page.
                const engine::Vec2 centre = runner.ScreenPointOf(list.GetNode());
                const float dx =
                    static_cast<float>(runner.Width()) * 0.45f * (page > list.page ? -1.0f : 1.0f);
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
            if (!player->Failure().empty()) {
                std::fprintf(stderr, "journey: %s\n", player->Failure().c_str());
                player->GetNode().Destroy();
                player.Reset();
            }
            return !player.Get() ? false : !player->Finished();
        }
        if (player.Get()) player->GetNode().Destroy();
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
    std::set<std::string> unopened;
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
