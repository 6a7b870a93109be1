/*
 * Shows the levels of one pack as pages of buttons and starts the level that is tapped. A
 * PACK_SELECTED event brings the pack in: UpdateList fills the title and the list, and SetPage
 * turns to where the player's progress stands. The pager moves the strip and tells the list
 * handler which page is current, while the handler keeps the items and passes their taps back. The
 * handler is created with the first pack and reused for later ones, so code here must allow for it
 * being null.
 */
#include "progression/LevelListScreen.h"

#include <algorithm>

#include "board/GameEvents.h"
#include "board/GamePopups.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/RectMask.h"
#include "engine/Text.h"
#include "level/LevelData.h"
#include "monetisation/AdViewController.h"
#include "progression/GameManager.h"
#include "progression/LevelListContainer.h"
#include "progression/LevelListItem.h"
#include "progression/PackInfo.h"
#include "progression/PackLocks.h"
#include "server/GameText.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"
#include "shell/SwipePager.h"
#include "shell/UiBuild.h"

LevelListScreen::~LevelListScreen() = default;

LevelListScreen& LevelListScreen::Build(engine::Node& parent) {
    LevelListScreen& screen = Screen::Create<LevelListScreen>(parent, "pack_levels", true);
    engine::Node& root = screen.GetNode();

    // The pack's name on a ribbon.
    engine::Node& banner = UiBuild::Banner(root, {560, 110}, {0, 420}, UiBuild::PRIMARY);
    screen.packNameText = &UiBuild::Label(banner, "", 50, {430, 80}, {0, 8}, UiBuild::TEXT_LIGHT, true);
    screen.packNameText->GetNode().SetName("PackName");

    engine::Node& window = UiBuild::Place(root.CreateChild("Pages"), {720, 760}, {0, -20});
    window.AddComponent<engine::RectMask>();
    // Presses anywhere on the pages count for swiping.
    auto& hit = window.AddComponent<engine::Image>();
    // Fully transparent: the image is there to receive presses, not to be seen.
    hit.SetColor({0, 0, 0, 0});
    engine::Node& strip = UiBuild::Place(window.CreateChild("LevelListScrollRect"), {720, 760}, {0, 0});
    screen.levelListScrollRect = &strip;

    const std::vector<engine::Image*> dots =
        UiBuild::PageDots(root, PageListHandler<LevelData*, LevelListItem>::PAGE_COUNT, 26, 44, -430);
    for (engine::Image* dot : dots) screen.pageButton.emplace_back(dot);
    auto& pager = window.AddComponent<SwipePager>();
    SwipePager::Options options;
    options.pageWidth = PAGE_WIDTH;
    options.pageChange = thr;
    options.dotSpacing = 44.0f;
    pager.Setup(strip, options, dots);
    pager.SetPageCount(PageListHandler<LevelData*, LevelListItem>::PAGE_COUNT);
    // The callback holds the screen weakly, so a page change reported after the screen is gone
    // does nothing.
    engine::Weak<LevelListScreen> self(&screen);
    pager.onPageChanged = [self](int p) {
        if (LevelListScreen* s = self.Get(); s && s->levelListHandler) s->levelListHandler->SetPage(p);
    };
    screen.pager = &pager;
    return screen;
}

void LevelListScreen::Initialize() {
    Screen::Initialize();
    GameEventManager::Listen(GameEvents::PACK_SELECTED,
                             EventHandler::Bind(this, &LevelListScreen::OnPackSelected));
}

void LevelListScreen::OnDestroy() {
    // Binds the same object and method as Initialize did, so that the bus can match the handler;
    // left registered, it would point at a destroyed screen. The bus itself may already be gone at
    // this point.
    if (GameEventManager* bus = GameEventManager::Instance())
        bus->UnRegisterEventHandler(GameEvents::PACK_SELECTED,
                                    EventHandler::Bind(this, &LevelListScreen::OnPackSelected));
    Screen::OnDestroy();
}

void LevelListScreen::OnPackSelected(const std::string&, const EventData& data) {
    if (data.empty()) return;
    PackInfo* pack = data[0].Object<PackInfo>();
    if (!pack) return;
    // Choosing the same pack again keeps its list; Show refreshes the looks of the items.
    if (pack != currentPackInfo) UpdateList(*pack);
    GameManager* game = GameManager::Instance();
    const int completed = game ? game->GetNumCompletedLevels(*pack) : 0;
    // When levels are completed in order, the completed count is the index of the next level. If a
    // page held 20 items, 45 completed would open page 2, and 60 would give 3, which the clamp
    // holds at 2.
    SetPage(std::clamp(completed / PageListHandler<LevelData*, LevelListItem>::ITEMS_PER_PAGE, 0, 2));
}

void LevelListScreen::UpdateList(PackInfo& pack) {
    currentPackInfo = &pack;
    if (auto* t = packNameText.Get()) t->SetText(GameText::Text(pack.packName, "Pack " + pack.packId));
    std::vector<LevelData*> levels;
    // The list gets plain pointers to levels the pack owns, so the pack has to outlive its use
    // here.
    for (const auto& level : pack.LevelDatas()) levels.push_back(level.get());
    // A later pack swaps the data only; the pages and the click callback set up for the first one
    // stay in use.
    if (levelListHandler) {
        levelListHandler->UpdateDataObjects(std::move(levels));
        return;
    }
    engine::Node* strip = levelListScrollRect.Get();
    if (!strip) return;
    levelListHandler = std::make_unique<PageListHandler<LevelData*, LevelListItem>>(
        std::move(levels),
        [](engine::Node& parent) -> engine::Node& { return LevelListContainer::Build(parent); },
        [](engine::Node& parent) -> engine::Node& { return LevelListItem::Build(parent); }, *strip);
    engine::Weak<LevelListScreen> self(this);
    levelListHandler->OnListItemClicked = [self](LevelData* level) {
        if (LevelListScreen* s = self.Get()) s->OnLevelListItemClicked(level);
    };
    levelListHandler->Setup();
}

void LevelListScreen::Show(bool back, bool immediate) {
    Screen::Show(back, immediate);
    // Completions and locks can change while another screen is up, so the items are brought up to
    // date each time this one is shown.
    if (levelListHandler) levelListHandler->Refresh();
}

void LevelListScreen::SetPage(int p) {
    SwipePager* swipes = pager.Get();
    if (!swipes) return;
    // The page count is set first, so that the pager works with the new pack's limits when the
    // page is chosen. Before any list exists, the pager's own count is written back unchanged.
    swipes->SetPageCount(levelListHandler ? levelListHandler->maxPage : swipes->PageCount());
    swipes->SetPage(p, false);
}

int LevelListScreen::Page() const {
    const SwipePager* swipes = pager.Get();
    return swipes ? swipes->Page() : 0;
}

void LevelListScreen::OnLevelListItemClicked(LevelData* level) {
    GameManager* game = GameManager::Instance();
    if (!level || !game || !currentPackInfo) return;
    // Still sliding to its page: the tap was aimed at where the item was.
    if (pager.Get() && !pager->IsResting()) return;
    // Locked items report taps too, so both the pack's lock and the level's are checked here
    // before anything starts.
    if (PackLocks::IsPackLocked(*game, *currentPackInfo)) {
        // None of a locked pack's levels start; a rotate-mode pack offers rotate mode instead.
        if (currentPackInfo->unlockType == PackUnlockType::Rotate) OfferRotateMode();
        return;
    }
    if (PackLocks::IsLevelLocked(*game, *level)) return;
    // Stays null when no obstacle data shares the level's index, and StartLevel is then called
    // without any. If several entries match, the last one is used.
    LevelData* obstacle = nullptr;
    for (const auto& o : currentPackInfo->ObstacleDatas())
        if (o->LevelIndex() == level->LevelIndex()) obstacle = o.get();
    game->StartLevel(currentPackInfo, level, obstacle);
    if (game->adViewController) {
        // The count is raised before CheckInterstitial runs, so this start is already included in
        // it.
        game->adViewController->lobbyToGameCount += 1;
        game->CheckInterstitial();
    }
}

void LevelListScreen::OfferRotateMode() {
    engine::Weak<LevelListScreen> self(this);
    // The callback ignores the popup's result and holds the screen weakly, since the popup may
    // close after the screen is gone.
    Plover::PopupManager::Instance().Show(GamePopup::PopupPurchaseRotateMode, {}, [self](bool, const EventData&) {
        // Bought or not, the items show what a tap on them now does.
        if (LevelListScreen* s = self.Get(); s && s->levelListHandler) s->levelListHandler->Refresh();
    });
}

LevelListItem* LevelListScreen::ItemAt(int levelIndex) const {
    // A negative index is refused before the cast, which would turn -1 into a huge position. The
    // answer is also null until a first pack has created the list.
    return levelListHandler && levelIndex >= 0
               ? levelListHandler->ItemAt(static_cast<std::size_t>(levelIndex))
               : nullptr;
}
