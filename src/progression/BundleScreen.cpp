/*
 * Builds the bundle list and keeps its paged strip, header and pooled pack items in step with the
 * game's bundles. Build makes the nodes and ties the arrows and the pager to the screen.
 * Initialize then makes the item pools, which UpdateUI draws from whenever it refills the pages.
 * The pager holds the page shown, and the arrows, the title and the rotate-mode event all go
 * through it. currentBundleIndex is a separate value, a position in the game's bundle list that
 * travels with the selection event and the unlock popup. A tap on a pack ends in the level screen,
 * in an unlock popup or in nothing, depending on the pack's lock.
 */
#include "progression/BundleScreen.h"

#include <algorithm>
#include <optional>

#include "analytics/FBAppEvent.h"
#include "board/GameEvents.h"
#include "board/GamePopups.h"
#include "economy/PlayerDataManager.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Number.h"
#include "engine/RectMask.h"
#include "engine/ScrollView.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "progression/GameManager.h"
#include "progression/PackInfo.h"
#include "progression/PackListItem.h"
#include "progression/PackLocks.h"
#include "server/GameText.h"
#include "shell/GameEventManager.h"
#include "shell/ObjectPool.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"
#include "shell/SwipePager.h"
#include "shell/UiBuild.h"

namespace {

// The header (arrows around the bundle name, page dots under it) below the top bar, and the
// page lists from under the header down to the bottom bar; all from the screen's edges.
constexpr float HEADER_Y = 230.0f;  // from the top edge
constexpr float DOTS_Y = 295.0f;
constexpr float LIST_TOP_INSET = 330.0f;
// Measured from the bottom edge, so a taller bottom bar shortens the lists without a change here.
constexpr float LIST_BOTTOM_INSET = UiBuild::Bands::BOTTOM_BAR + UiBuild::Bands::MARGIN;
constexpr float ITEM_STEP = 196.0f;

// Spans its parent's height less the insets, width fixed, centred across.
void SpanHeight(engine::Node& node, float width, float top, float bottom, float x = 0.0f) {
    // The anchors stretch from the parent's bottom to its top, so the size delta's height is added
    // to the parent's height instead of replacing it.
    node.SetAnchors({0.5f, 0.0f}, {0.5f, 1.0f});
    node.SetPivot({0.5f, 0.5f});
    node.SetSizeDelta({width, -(top + bottom)});
    // Uneven insets move the centre by half their difference. With 330 above and 130 below, the
    // node is 460 shorter than its parent and sits 100 lower than its middle.
    node.SetAnchoredPosition({x, (bottom - top) / 2});
}

}  // namespace

// Defaulted here because the header only forward-declares ObjectPool, and destroying the
// unique_ptrs to it needs the full type.
BundleScreen::~BundleScreen() = default;

// Creates the node tree once and stores weak handles to it. The pages get no items here: the pools
// they come from are made in Initialize, and UpdateUI fills them. The strip has to exist before
// pager.Setup, which receives it together with the dots.
BundleScreen& BundleScreen::Build(engine::Node& parent) {
    BundleScreen& screen = Screen::Create<BundleScreen>(parent, "bundle", true);
    engine::Node& root = screen.GetNode();

    // The pages' window and the strip holding them.
    engine::Node& window = root.CreateChild("Pages");
    SpanHeight(window, 720, LIST_TOP_INSET, LIST_BOTTOM_INSET);
    window.AddComponent<engine::RectMask>();
    auto& pager = window.AddComponent<SwipePager>();
    screen.pager = &pager;
    engine::Node& strip = window.CreateChild("PaginationRect");
    SpanHeight(strip, 720, 0, 0);
    screen.paginationRect = &strip;
    for (int i = 0; i < PAGE_COUNT; ++i) {
        engine::Node& pageNode = strip.CreateChild("Page" + std::to_string(i));
        // Pages sit side by side at x 0, 720 and 1440, matching the page width given to the pager
        // below.
        SpanHeight(pageNode, 720, 0, 0, PAGE_WIDTH * static_cast<float>(i));
        engine::Node& list = pageNode.CreateChild("List");
        list.Stretch();
        // The list takes the vertical drags; the horizontal ones go on to the pager.
        auto& scroll = list.AddComponent<engine::ScrollView>();
        scroll.SetHorizontal(false);
        // Catch presses between items so the list can be dragged there too.
        auto& hit = list.AddComponent<engine::Image>();
        hit.SetColor({0, 0, 0, 0});
        engine::Node& title = UiBuild::PlaceAt(pageNode.CreateChild("Title"), {0.5f, 1.0f}, {600, 50}, {0, -30});
        auto& titleText = title.AddComponent<engine::Text>("", 30.0f);
        titleText.SetColor({1, 1, 1, 0.7f});
        title.SetActive(false);  // the header names the page
        screen.scrollRects.emplace_back(&scroll);
        screen.pageTitles.emplace_back(&titleText);
        screen.pages.emplace_back(&pageNode);
    }

    // Header: arrows around the bundle name, page dots under it.
    screen.bundleText = &UiBuild::Label(root, "", 56, {400, 80}, {}, UiBuild::TEXT_LIGHT, true);
    screen.bundleText->GetNode().SetName("BundleTitle");
    UiBuild::PlaceAt(screen.bundleText->GetNode(), {0.5f, 1.0f}, {400, 80}, {0, -HEADER_Y});
    auto& left = UiBuild::IconButton(root, "icon_arrow_left", {100, 100}, {}, UiBuild::PRIMARY,
                                     [&screen] { screen.OnPaginationButtonLeft(); });
    left.GetNode().SetName("ButtonLeft");
    auto& right = UiBuild::IconButton(root, "icon_arrow_right", {100, 100}, {}, UiBuild::PRIMARY,
                                      [&screen] { screen.OnPaginationButtonRight(); });
    right.GetNode().SetName("ButtonRight");
    UiBuild::PlaceAt(left.GetNode(), {0.5f, 1.0f}, {100, 100}, {-280, -HEADER_Y});
    UiBuild::PlaceAt(right.GetNode(), {0.5f, 1.0f}, {100, 100}, {280, -HEADER_Y});
    screen.leftBundleButton = &left;
    screen.rightBundleButton = &right;
    const std::vector<engine::Image*> dots = UiBuild::PageDots(root, PAGE_COUNT, 24, 40, 0);
    for (engine::Image* dot : dots) {
        engine::Node& n = dot->GetNode();
        // The dots keep the x that PageDots gave them. Only their anchor and height change, so
        // that they hang from the top edge like the rest of the header.
        UiBuild::PlaceAt(n, {0.5f, 1.0f}, n.SizeDelta(), {n.AnchoredPosition().x, -DOTS_Y});
        screen.pageButtons.emplace_back(dot);
    }
    SwipePager::Options options;
    options.pageWidth = PAGE_WIDTH;
    options.pageChange = PAGE_CHANGE;
    // Same 40 as passed to PageDots above; change the two together.
    options.dotSpacing = 40.0f;
    pager.Setup(strip, options, dots);
    // The pager's callbacks hold the screen weakly, so one that arrives after the screen is gone
    // does nothing.
    engine::Weak<BundleScreen> self(&screen);
    pager.onPageChanged = [self](int) {
        if (BundleScreen* s = self.Get()) s->UpdatePageButtons(true);
    };
    pager.onSwiping = [self](bool swiping) {
        if (BundleScreen* s = self.Get()) s->SetArrowsVisible(!swiping);
    };
    return screen;
}

// Needs the game's bundles to be loaded already, since it counts them for the pools. Without a
// GameManager the count is 0, and PAGE_COUNT pools are still made.
void BundleScreen::Initialize() {
    Screen::Initialize();
    engine::Node& container = ObjectPool::CreatePoolContainer(GetNode(), "pool_container");
    poolContainer = &container;
    packListPools.clear();
    GameManager* game = GameManager::Instance();
    const std::size_t bundles = game ? game->BundleInfos().size() : 0;
    // One pool per bundle, and one for every page even without its bundle (it shows a placeholder).
    for (std::size_t i = 0; i < std::max<std::size_t>(bundles, PAGE_COUNT); ++i)
        packListPools.push_back(std::make_unique<ObjectPool>(
            [](engine::Node& parent) -> engine::Node& { return PackListItem::Build(parent); }, 1, container));
    previousBundleIndex = -1;
    SetBundleIndex(0);
    // Pages count from 0 but the text keys from 1, so pageTitles[0] takes BUNDLE_NAME_1. The
    // smaller of the two counts bounds the loop, so surplus bundles have no title to write to.
    for (std::size_t i = 1; i <= std::min<std::size_t>(bundles, pageTitles.size()); ++i)
        if (auto* t = pageTitles[i - 1].Get())
            t->SetText(GameText::Text("BUNDLE_NAME_" + std::to_string(i), "Bundle " + std::to_string(i)));
    GameEventManager::Listen(GameEvents::SHOW_ROTATE_BUNDLE,
                             EventHandler::Bind(this, &BundleScreen::OnShowRotateBundle));
}

// Binds the same object and method as Initialize did, so that the bus can find the handler to
// remove. The bus may already be gone at shutdown, hence the check.
void BundleScreen::OnDestroy() {
    if (GameEventManager* bus = GameEventManager::Instance())
        bus->UnRegisterEventHandler(GameEvents::SHOW_ROTATE_BUNDLE,
                                    EventHandler::Bind(this, &BundleScreen::OnShowRotateBundle));
    Screen::OnDestroy();
}

// Stores the index as given and announces it only when it lies inside the bundle list. The event
// carries a pointer into that list, which holds only until GameManager rebuilds its bundles.
void BundleScreen::SetBundleIndex(int index) {
    currentBundleIndex = index;
    GameManager* game = GameManager::Instance();
    if (game && index >= 0 && index < static_cast<int>(game->BundleInfos().size()))
        GameEventManager::Send(GameEvents::BUNDLE_SELECTED, {&game->BundleInfos()[static_cast<std::size_t>(index)]});
}

// Refills the lists on each showing, because packs may have been unlocked or completed while
// another screen was up. Nothing is animated, so the title is right from the first frame.
void BundleScreen::Show(bool back, bool immediate) {
    Screen::Show(back, immediate);
    UpdateUI(false);
}

std::optional<int> BundleScreen::PageOfBundle(int bid) {
    // Bundle ids come from the server table: only 1 ... PAGE_COUNT have a page.
    if (bid < 1 || bid > PAGE_COUNT) return std::nullopt;
    // Ids count from 1 and pages from 0: bundle 3 is page 2, while ids 0 and 4 were turned away
    // above.
    return bid - 1;
}

// The highest page index, not a count: callers add 1 for SetPageCount.
int BundleScreen::MaxPage() const {
    return PlayerDataManager::Instance().RotateModeEnabled() ? 2 : 1;
}

// Rebuilds all that depends on the bundles: which pages exist, the arrows, the title and every
// list. It can be called repeatedly, as each run hands back the items of the last one before
// placing new ones.
void BundleScreen::UpdateUI(bool animate) {
    if (pages.size() > 2)
        if (auto* p = pages[2].Get()) p->SetActive(PlayerDataManager::Instance().RotateModeEnabled());
    // The strip always ends on the page shown (it may have been sent towards a page that is gone).
    if (SwipePager* p = pager.Get()) {
        // The count goes first so that SetPage works with the current limit. If rotate mode is
        // off, the count is 2 and page 2 no longer exists.
        p->SetPageCount(MaxPage() + 1);
        p->SetPage(p->Page(), animate);
    }
    UpdatePageButtons(animate);
    // All pools are emptied before the first item is placed, because the row counters below start
    // again from 0 and leftover items would lie under the new ones.
    for (auto& pool : packListPools) pool->ReturnAllObjectsToPool();
    GameManager* game = GameManager::Instance();
    std::vector<int> rows(scrollRects.size(), 0);
    engine::Weak<BundleScreen> self(this);
    // Takes an item from the page's pool and puts it in the next free row. Rows 0, 1 and 2 land at
    // y -16, -212 and -408. Without a list or a pool it answers null and uses up no row.
    auto place = [&](std::size_t pageIndex) -> PackListItem* {
        engine::ScrollView* scroll = scrollRects[pageIndex].Get();
        if (!scroll || pageIndex >= packListPools.size()) return nullptr;
        engine::Node& item = packListPools[pageIndex]->GetObject(scroll->Content());
        item.SetAnchor({0.5f, 1});
        item.SetPivot({0.5f, 1});
        item.SetAnchoredPosition({0, -16.0f - ITEM_STEP * static_cast<float>(rows[pageIndex]++)});
        return item.GetComponent<PackListItem>();
    };
    if (game) {
        for (BundleInfo& bundle : game->BundleInfos()) {
            // The page follows from the bundle's id, not from its place in the list, so the
            // table's order does not matter. Bundles with any other id are skipped.
            const std::optional<int> pageIndex = PageOfBundle(bundle.bid);
            if (!pageIndex || *pageIndex >= static_cast<int>(scrollRects.size())) continue;
            for (std::size_t i = 0; i < bundle.packInfos.size(); ++i) {
                if (!bundle.packInfos[i]) continue;
                PackInfo& pack = *bundle.packInfos[i];
                PackListItem* item = place(static_cast<std::size_t>(*pageIndex));
                if (!item) continue;
                // The pack's place in its bundle, which differs from its row if an empty entry was
                // skipped.
                item->Index = static_cast<int>(i);
                // A pack without levels still takes a row, but is set up without pack data.
                if (!pack.LevelDatas().empty()) {
                    item->Setup(pack);
                    item->Data = &pack;
                    item->OnListItemClicked = [self](int index, PackInfo* data) {
                        if (BundleScreen* s = self.Get()) s->OnPackItemSelected(index, data);
                    };
                } else {
                    item->Setup();
                }
            }
        }
    }
    // No page is left blank: one without packs says more are coming.
    for (std::size_t p = 0; p < scrollRects.size(); ++p)
        if (rows[p] == 0)
            if (PackListItem* item = place(p)) item->Setup();
    for (std::size_t p = 0; p < scrollRects.size(); ++p)
        if (engine::ScrollView* scroll = scrollRects[p].Get()) {
            // Content at least as tall as the viewport keeps short lists filling the window. Five
            // rows need 32 + 5 * 196 = 1012 units, the 32 being the 16 above the first row and as
            // much after the last.
            const engine::Vec2 viewport = scroll->GetNode().Size();
            // The content spans the viewport's width; only its height is set.
            scroll->Content().SetSizeDelta(
                {0, std::max(viewport.y, 32.0f + ITEM_STEP * static_cast<float>(rows[p]))});
        }
    // UpdatePageButtons above has already updated the title. When animating, this second call
    // finds the name unchanged and returns without restarting the fade.
    UpdateTitle(animate);
}

// Uses the first bundle whose id maps to the page. A bundle without a page yields an empty
// optional, which never equals an int, so it cannot match. With no bundle for page 1, the key is
// BUNDLE_NAME_2 and the fallback text "Bundle 2".
std::string BundleScreen::PageTitle(int pageIndex) const {
    if (GameManager* game = GameManager::Instance())
        for (const auto& bundle : game->BundleInfos())
            if (PageOfBundle(bundle.bid) == pageIndex)
                return GameText::Text(bundle.bundleName, "Bundle " + std::to_string(bundle.bid));
    const std::string number = std::to_string(pageIndex + 1);
    return GameText::Text("BUNDLE_NAME_" + number, "Bundle " + number);
}

void BundleScreen::UpdateTitle(bool animate) {
    engine::Text* title = bundleText.Get();
    if (!title) return;
    const std::string name = PageTitle(Page());
    if (!animate) {
        // Set at once; a swap still under way would otherwise leave it faded or stale.
        engine::KillTweens(*title);
        title->SetText(name);
        title->SetAlpha(1.0f);
        titleTarget = name;
        return;
    }
    // Compares with the target and not with the text on display, which still shows the old name
    // during the fade out.
    if (name == titleTarget) return;  // already showing it, or on its way there
    titleTarget = name;
    // The text-swap: fade out, change, fade in, half a second in all.
    engine::KillTweens(*title);
    engine::Weak<engine::Text> weak(title);
    // The name is captured by value, as the local is gone when the fade ends.
    engine::TweenAlpha(*title, 0.0f, 0.25f).OnComplete([weak, name] {
        if (engine::Text* t = weak.Get()) {
            t->SetText(name);
            engine::TweenAlpha(*t, 1.0f, 0.25f);
        }
    });
}

// Falls back to the first page when there is no pager.
int BundleScreen::Page() const {
    const SwipePager* p = pager.Get();
    return p ? p->Page() : 0;
}

// Steps the chosen bundle, not the page, and ignores presses while the strip is still moving.
void BundleScreen::OnLeftButtonClicked() {
    if (pager.Get() && !pager->IsResting()) return;
    previousBundleIndex = currentBundleIndex;
    SetBundleIndex(currentBundleIndex - 1);
    UpdateUI(true);
}

void BundleScreen::OnRightButtonClicked() {
    if (pager.Get() && !pager->IsResting()) return;
    previousBundleIndex = currentBundleIndex;
    SetBundleIndex(currentBundleIndex + 1);
    UpdateUI(true);
}

// Needs no range check of its own: UpdatePageButtons disables this arrow on page 0 and the right
// one on the last page.
void BundleScreen::OnPaginationButtonLeft() {
    if (SwipePager* p = pager.Get()) p->SetPage(p->Page() - 1, true);
}

void BundleScreen::OnPaginationButtonRight() {
    if (SwipePager* p = pager.Get()) p->SetPage(p->Page() + 1, true);
}

// Runs on each page change and from UpdateUI. Without rotate mode the last page is 1, so the right
// arrow is already disabled there.
void BundleScreen::UpdatePageButtons(bool animate) {
    const int page = Page();
    if (auto* b = leftBundleButton.Get()) b->SetInteractable(page > 0);
    if (auto* b = rightBundleButton.Get()) b->SetInteractable(page < MaxPage());
    UpdateTitle(animate);
}

// Hides the nodes only. Whether each arrow can be pressed is kept separately by UpdatePageButtons
// and still holds when they return.
void BundleScreen::SetArrowsVisible(bool visible) {
    if (auto* b = leftBundleButton.Get()) b->GetNode().SetActive(visible);
    if (auto* b = rightBundleButton.Get()) b->GetNode().SetActive(visible);
}

void BundleScreen::OnShowRotateBundle(const std::string&, const EventData&) {
    // The rotate-mode page, or the last page there is while rotate mode is still locked.
    if (SwipePager* p = pager.Get()) {
        // Rotate mode may have been unlocked since the last UpdateUI, and with the old count page
        // 2 would still be out of reach.
        p->SetPageCount(MaxPage() + 1);
        p->SetPage(2, true);
    }
    UpdateUI(true);
}

// An unlocked pack opens its levels, with a one-time popup before that if stars unlocked it. A
// locked pack offers the unlock popup, except one sold by purchase, which ignores the tap.
void BundleScreen::OnPackItemSelected(int /*index*/, PackInfo* pack) {
    GameManager* game = GameManager::Instance();
    if (!pack || !game) return;
    auto& popups = Plover::PopupManager::Instance();
    engine::Weak<BundleScreen> self(this);
    if (!PackLocks::IsPackLocked(*game, *pack)) {
        if (pack->unlockType == PackUnlockType::Star && !PackLocks::IsPackAnnounced(*pack)) {
            // Marked before the popup opens, so the next tap on this pack goes straight to its
            // levels.
            PackLocks::SetPackAnnounced(*pack);
            // The level screen opens when the popup closes, whether or not it was cancelled. The
            // pack is held by plain pointer, which stays valid until the bundles are rebuilt.
            bool opened = popups.Show(GamePopup::PopupUnlockPack, {}, [pack](bool, const EventData&) {
                GameEventManager::Send(GameEvents::PACK_SELECTED, {pack});
                if (ScreenManager* screens = ScreenManager::Instance()) screens->Show("pack_levels");
                // A pack id that is no number has no analytics id to report.
                if (const std::optional<int> pid = engine::ParseNumber(pack->packId))
                    FBAppEvent::SendUnlockPack(*pid, pack->unlockCoinsAmount, "Star");
            }) != nullptr;
            UpdateUI(false);
            // With no popup there is no closing to wait for, so the tap leads to the levels right
            // away.
            if (!opened) {
                GameEventManager::Send(GameEvents::PACK_SELECTED, {pack});
                if (ScreenManager* screens = ScreenManager::Instance()) screens->Show("pack_levels");
            }
            return;
        }
        GameEventManager::Send(GameEvents::PACK_SELECTED, {pack});
        if (ScreenManager* screens = ScreenManager::Instance()) screens->Show("pack_levels");
        return;
    }
    if (pack->unlockType == PackUnlockType::IAP) return;
    // The list is refilled on any closing, since the pack may have been unlocked in the popup.
    popups.Show(GamePopup::PopupUnlockAll, {currentBundleIndex, pack}, [self](bool, const EventData&) {
        if (BundleScreen* s = self.Get()) s->UpdateUI(false);
    });
}

// Counts only active children of the page's content, and answers an empty list for a page out of
// range.
std::vector<engine::Node*> BundleScreen::PackItems(int pageIndex) const {
    std::vector<engine::Node*> out;
    if (pageIndex < 0 || pageIndex >= static_cast<int>(scrollRects.size())) return out;
    if (auto* scroll = scrollRects[static_cast<std::size_t>(pageIndex)].Get()) {
        engine::Node& content = scroll->Content();
        for (std::size_t i = 0; i < content.ChildCount(); ++i)
            if (content.Child(i).ActiveSelf()) out.push_back(&content.Child(i));
    }
    return out;
}
