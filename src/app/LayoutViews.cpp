#include "app/LayoutViews.h"

#include <cstdlib>
#include <set>
#include <utility>

#include "board/GamePopups.h"
#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "engine/headless/HeadlessRunner.h"
#include "level/LevelData.h"
#include "monetisation/AdNetworkManager.h"
#include "monetisation/StoreSheet.h"
#include "platform/DesktopAdProvider.h"
#include "progression/GameManager.h"
#include "progression/PackListItem.h"
#include "progression/PackLocks.h"
#include "progression/PopupLeaderboard.h"
#include "server/ItemType.h"
#include "shell/PopupManager.h"
#include "shell/Screen.h"
#include "shell/ScreenManager.h"

namespace {

// Frames for a screen's or a popup's entrance to end.
constexpr int SETTLE_FRAMES = 45;

ScreenManager* Navigator() { return ScreenManager::Instance(); }

// Unlocks every pack while it lives, so that every shipped level can be shown.
class AllPacksOpen {
public:
    AllPacksOpen() : saved(PackLocks::OpenAll()) {
        PackLocks::OpenAll() = [] { return true; };
    }
    ~AllPacksOpen() { PackLocks::OpenAll() = saved; }
    AllPacksOpen(const AllPacksOpen&) = delete;
    AllPacksOpen& operator=(const AllPacksOpen&) = delete;

private:
    std::function<bool()> saved;
};

// What a popup is opened with when the game opens it, for the popups that show data: a reward of
// coins and hints, and a level completed with its gift paid (last level of the pack: no, gift
// progressed and awarded, from 19 to 20 levels of the 20 a gift takes, 40 coins).
EventData DataFor(PopupType type) {
    if (type == GamePopup::PopupItemCollect) return {static_cast<int>(ItemType::Coin), 100, static_cast<int>(ItemType::Hint), 3};
    if (type == GamePopup::PopupLevelComplete) return {false, true, true, 19, 20, 20, 40};
    return {};
}

}  // namespace

void LayoutViews::Visit(const std::function<void(LayoutReport::View)>& seen, bool levels) {
    runner.StepUntil([] { return Navigator() && Navigator()->CurrentScreenId() == "main"; }, 60 * 30);
    runner.Step(SETTLE_FRAMES);
    Plover::PopupManager::Instance().CloseAllPopup();
    runner.Step(SETTLE_FRAMES);
    NavigationViews(seen);
    Popups(seen);
    ReachedViews(seen);
    AdvertViews(seen);
    if (levels) Levels(seen);
    Plover::PopupManager::Instance().CloseAllPopup();
    ShowScreen("main");
}

std::vector<const engine::Node*> LayoutViews::ScreenRoots() const {
    std::vector<const engine::Node*> roots;
    if (ScreenManager* screens = Navigator())
        if (Screen* s = screens->CurrentScreen()) roots.push_back(&s->GetNode());
    if (engine::Node* scene = app.GetWorld().FindRoot("FirstLoad"))
        if (engine::Node* bars = scene->FindChild("Bars")) roots.push_back(bars);
    if (auto* ads = ServiceRegistry::Get<AdNetworkManager>())
        if (platform::DesktopAdProvider* provider = ads->DesktopProvider())
            for (std::size_t i = 0; i < provider->GetNode().ChildCount(); ++i) {
                // A banner made anew replaces the old one at the end of the frame.
                const engine::Node& child = provider->GetNode().Child(i);
                if (child.Name() == "Banner" && child.ActiveInHierarchy() && !child.IsDestroying())
                    roots.push_back(&child);
            }
    return roots;
}

void LayoutViews::ShowScreen(const std::string& id) {
    if (ScreenManager* screens = Navigator(); screens && screens->CurrentScreenId() != id) screens->Show(id);
    runner.Step(SETTLE_FRAMES);
}

void LayoutViews::NavigationViews(const std::function<void(LayoutReport::View)>& seen) {
    const engine::World& world = app.GetWorld();
    // A first-time player is taken from home straight into the first level; the lists are
    // reported as every later visit shows them.
    ScreenManagerHooks& hooks = Navigator()->hooks;
    const auto firstRun = std::exchange(hooks.routeShow, nullptr);
    seen(LayoutReport::Capture("main", world, ScreenRoots()));
    ShowScreen("bundle");
    seen(LayoutReport::Capture("bundle", world, ScreenRoots()));
    // A pack's levels, opened as a player opens them: by a tap on its card.
    if (Screen* bundle = Navigator()->CurrentScreen())
        if (auto* item = bundle->GetNode().GetComponentInChildren<PackListItem>()) {
            const engine::Vec2 p = runner.ScreenPointOf(item->GetNode());
            runner.Tap(p.x, p.y);
            runner.Step(SETTLE_FRAMES);
            if (Navigator()->CurrentScreenId() == "pack_levels")
                seen(LayoutReport::Capture("pack_levels", world, ScreenRoots()));
        }
    ShowScreen("main");
    hooks.routeShow = firstRun;
}

void LayoutViews::Popups(const std::function<void(LayoutReport::View)>& seen) {
    Plover::PopupManager& popups = Plover::PopupManager::Instance();
    std::set<int> done;
    for (PopupType type : std::vector<PopupType>(popups.m_PopupList.listPopupType)) {
        if (type == PopupType::PopupLoading || !done.insert(static_cast<int>(type)).second) continue;
        popups.CloseAllPopup();
        runner.Step(2);
        Popup* popup = popups.Show(type, DataFor(type), {});
        if (!popup) continue;
        runner.Step(SETTLE_FRAMES);
        // The popup may have closed itself or opened another on top.
        Popup* shown = popups.CurrentPopup.Get();
        if (!shown) continue;
        std::string name = shown->GetNode().Name();
        if (name.empty()) name = "popup " + std::to_string(static_cast<int>(type));
        seen(LayoutReport::Capture(name, app.GetWorld(), {&shown->GetNode()}));
        // The daily gift again once a box is open: the gift in it and the offer of one more.
        if (type == GamePopup::PopupDailyReward)
            if (engine::Node* box = shown->GetNode().Find("Card/Box0")) {
                engine::Weak<Popup> daily(shown);
                const engine::Vec2 p = runner.ScreenPointOf(*box);
                runner.Tap(p.x, p.y);
                runner.Step(SETTLE_FRAMES * 2);
                // The gift is handed over in a popup of its own; the box shows once it is closed.
                if (popups.CurrentPopup.Get() != daily.Get()) popups.Close();
                runner.Step(SETTLE_FRAMES);
                if (Popup* again = daily.Get(); again && again->GetNode().ActiveInHierarchy())
                    seen(LayoutReport::Capture(name + " opened", app.GetWorld(), {&again->GetNode()}));
            }
    }
    popups.CloseAllPopup();
    runner.Step(2);
}

void LayoutViews::ReachedViews(const std::function<void(LayoutReport::View)>& seen) {
    Plover::PopupManager& popups = Plover::PopupManager::Instance();
    popups.CloseAllPopup();
    ShowScreen("main");
    if (engine::Node* scene = app.GetWorld().FindRoot("FirstLoad"))
        if (engine::Node* button = scene->Find("Bars/BottomUI/Strip/ButtonLeaderBoard");
            button && button->ActiveInHierarchy()) {
            const engine::Vec2 p = runner.ScreenPointOf(*button);
            runner.Tap(p.x, p.y);
            runner.Step(SETTLE_FRAMES);
            if (Popup* shown = popups.CurrentPopup.Get())
                seen(LayoutReport::Capture(shown->GetNode().Name(), app.GetWorld(), {&shown->GetNode()}));
            popups.CloseAllPopup();
            runner.Step(2);
        }
    // The leaderboard itself, as it shows with no server to ask.
    if (!popups.m_PopupList.GetPopup(PopupLeaderboard::TYPE))
        popups.m_PopupList.AddPopup(PopupLeaderboard::TYPE,
                                    [](engine::Node& parent) -> engine::Node& { return PopupLeaderboard::Build(parent); });
    if (auto* board = dynamic_cast<PopupLeaderboard*>(popups.Show(PopupLeaderboard::TYPE, {}, {}))) {
        board->SelectPeriod("all");
        runner.Step(SETTLE_FRAMES);
        seen(LayoutReport::Capture(board->GetNode().Name(), app.GetWorld(), {&board->GetNode()}));
    }
    popups.CloseAllPopup();
    runner.Step(2);
    // The product with the longest name.
    platform::StoreProduct product;
    product.id = "layout_subscription";
    product.type = platform::StoreProductType::Subscription;
    product.title = "Premium Subscription";
    product.localizedPrice = "4.99";
    product.localizedPriceString = "4.99$";
    if (StoreSheet::Show(product, [](bool) {})) {
        runner.Step(SETTLE_FRAMES);
        if (StoreSheet* sheet = StoreSheet::Current())
            seen(LayoutReport::Capture("StoreSheet", app.GetWorld(), {&sheet->GetNode()}));
        if (StoreSheet* sheet = StoreSheet::Current()) sheet->Answer(false);
        runner.Step(2);
    }
}

void LayoutViews::AdvertViews(const std::function<void(LayoutReport::View)>& seen) {
    auto* ads = ServiceRegistry::Get<AdNetworkManager>();
    platform::DesktopAdProvider* provider = ads ? ads->DesktopProvider() : nullptr;
    if (!provider) return;
    using Format = platform::DesktopAdProvider::Format;
    for (const Format format : {Format::Interstitial, Format::Rewarded}) {
        const bool rewarded = format == Format::Rewarded;
        auto show = [&] {
            if (rewarded)
                ads->ShowRewardAVIAd([](bool) {});
            else
                ads->ShowInterstitalAd();
            return provider->ShowingFormat() == format;
        };
        // An advert not loaded yet is asked for by the first call and shown by a later one.
        if (!runner.StepUntil(show, 60 * 10)) continue;
        if (!runner.StepUntil([provider] { return provider->CloseButton() != nullptr; }, 60 * 30)) continue;
        const char* node = rewarded ? "RewardedAdvert" : "InterstitialAdvert";
        if (engine::Node* card = provider->GetNode().FindChild(node))
            seen(LayoutReport::Capture(rewarded ? "advert rewarded" : "advert interstitial", app.GetWorld(), {card}));
        if (engine::Node* close = provider->CloseButton()) {
            const engine::Vec2 p = runner.ScreenPointOf(*close);
            runner.Tap(p.x, p.y);
        }
        runner.StepUntil([provider] { return !provider->ShowingFormat(); }, 60 * 5);
        runner.Step(SETTLE_FRAMES);
        Plover::PopupManager::Instance().CloseAllPopup();
    }
}

void LayoutViews::Levels(const std::function<void(LayoutReport::View)>& seen) {
    GameManager* game = GameManager::Instance();
    if (!game) return;
    AllPacksOpen open;
    const bool allLevels = std::exchange(game->unlockAllLevels, true);
    // Rotate packs as a player with the rotate mode plays them: pieces start turned. The mode's
    // tutorial, which opens by itself on the first such level, counts as seen.
    PlayerDataManager& player = PlayerDataManager::Instance();
    if (!player.RotateModeEnabled()) {
        app.GetPrefs().SetInt("rotate_mode_first", 1);
        player.SetRotateModeEnabled();
    }
    // Levels are shown with the advert banner, which leaves the least room.
    AdNetworkManager* ads = ServiceRegistry::Get<AdNetworkManager>();
    if (ads) ads->ShowBanner();
    runner.Step(2);
    bool first = true;
    for (BundleInfo& bundle : game->BundleInfos())
        for (auto& pack : bundle.packInfos) {
            const auto& levels = pack->LevelDatas();
            const auto& obstacles = pack->ObstacleDatas();
            for (std::size_t i = 0; i < levels.size(); ++i) {
                LevelData* obstacle = i < obstacles.size() ? obstacles[i].get() : nullptr;
                game->StartLevel(pack.get(), levels[i].get(), obstacle);
                if (game->ActiveLevelData != levels[i].get()) continue;
                runner.Step(first ? SETTLE_FRAMES : 1);
                first = false;
                const int packNumber = std::atoi(pack->packId.c_str());
                const int gid = (packNumber - 1) * GameOptions::LEVELS_PER_PACK + static_cast<int>(i) + 1;
                seen(LayoutReport::Capture("level " + std::to_string(gid), app.GetWorld(), ScreenRoots()));
            }
        }
    game->unlockAllLevels = allLevels;
    if (ads) ads->HideBanner();
    Plover::PopupManager::Instance().CloseAllPopup();
}
