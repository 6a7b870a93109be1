#include "progression/BundleScreen.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "analytics/FBAppEvent.h"
#include "board/GameEvents.h"
#include "board/GamePopups.h"
#include "economy/PlayerDataManager.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Number.h"
#include "engine/RectMask.h"
#include "engine/ScrollView.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "progression/GameManager.h"
#include "progression/PackInfo.h"
#include "progression/PackListItem.h"
#include "progression/PackLocks.h"
#include "server/GameText.h"
#include "shell/GameEventManager.h"
#include "shell/ObjectPool.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"
#include "shell/UiBuild.h"

namespace {

// The header (arrows around the bundle name, page dots under it) below the top bar, and the
// page lists from under the header down to the bottom bar; all from the screen's edges.
constexpr float HEADER_Y = 230.0f;  // from the top edge
constexpr float DOTS_Y = 295.0f;
constexpr float LIST_TOP_INSET = 330.0f;
constexpr float LIST_BOTTOM_INSET = UiBuild::Bands::BOTTOM_BAR + UiBuild::Bands::MARGIN;
constexpr float ITEM_STEP = 196.0f;

// Spans its parent's height less the insets, width fixed, centred across.
void SpanHeight(engine::Node& node, float width, float top, float bottom, float x = 0.0f) {
    node.SetAnchors({0.5f, 0.0f}, {0.5f, 1.0f});
    node.SetPivot({0.5f, 0.5f});
    node.SetSizeDelta({width, -(top + bottom)});
    node.SetAnchoredPosition({x, (bottom - top) / 2});
}

}  // namespace

BundleScreen::~BundleScreen() = default;

BundleScreen& BundleScreen::Build(engine::Node& parent) {
    BundleScreen& screen = Screen::Create<BundleScreen>(parent, "bundle", true);
    engine::Node& root = screen.GetNode();

    // The pages' window and the strip holding them.
    engine::Node& window = root.CreateChild("Pages");
    SpanHeight(window, 720, LIST_TOP_INSET, LIST_BOTTOM_INSET);
    window.AddComponent<engine::RectMask>();
    engine::Node& strip = window.CreateChild("PaginationRect");
    SpanHeight(strip, 720, 0, 0);
    screen.paginationRect = &strip;
    for (int i = 0; i < PAGE_COUNT; ++i) {
        engine::Node& pageNode = strip.CreateChild("Page" + std::to_string(i));
        SpanHeight(pageNode, 720, 0, 0, PAGE_WIDTH * static_cast<float>(i));
        engine::Node& list = pageNode.CreateChild("List");
        list.Stretch();
        auto& scroll = list.AddComponent<engine::ScrollView>();
        scroll.SetHorizontal(false);
        scroll.SetVertical(false);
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
    for (engine::Image* dot : UiBuild::PageDots(root, PAGE_COUNT, 24, 40, 0)) {
        engine::Node& n = dot->GetNode();
        UiBuild::PlaceAt(n, {0.5f, 1.0f}, n.SizeDelta(), {n.AnchoredPosition().x, -DOTS_Y});
        screen.pageButtons.emplace_back(dot);
    }
    return screen;
}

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
    for (std::size_t i = 1; i <= std::min<std::size_t>(bundles, pageTitles.size()); ++i)
        if (auto* t = pageTitles[i - 1].Get())
            t->SetText(GameText::Text("BUNDLE_NAME_" + std::to_string(i), "Bundle " + std::to_string(i)));
    GameEventManager::Listen(GameEvents::SHOW_ROTATE_BUNDLE,
                             EventHandler::Bind(this, &BundleScreen::OnShowRotateBundle));
}

void BundleScreen::OnDestroy() {
    if (GameEventManager* bus = GameEventManager::Instance())
        bus->UnRegisterEventHandler(GameEvents::SHOW_ROTATE_BUNDLE,
                                    EventHandler::Bind(this, &BundleScreen::OnShowRotateBundle));
    Screen::OnDestroy();
}

void BundleScreen::SetBundleIndex(int index) {
    currentBundleIndex = index;
    GameManager* game = GameManager::Instance();
    if (game && index >= 0 && index < static_cast<int>(game->BundleInfos().size()))
        GameEventManager::Send(GameEvents::BUNDLE_SELECTED, {&game->BundleInfos()[static_cast<std::size_t>(index)]});
}

void BundleScreen::Show(bool back, bool immediate) {
    Screen::Show(back, immediate);
    UpdateUI(false);
}

std::optional<int> BundleScreen::PageOfBundle(int bid) {
    // Bundle ids come from the server table: only 1 ... PAGE_COUNT have a page.
    if (bid < 1 || bid > PAGE_COUNT) return std::nullopt;
    return bid - 1;
}

int BundleScreen::MaxPage() const {
    return PlayerDataManager::Instance().RotateModeEnabled() ? 2 : 1;
}

void BundleScreen::UpdateUI(bool animate) {
    if (pages.size() > 2)
        if (auto* p = pages[2].Get()) p->SetActive(PlayerDataManager::Instance().RotateModeEnabled());
    page = std::clamp(page, 0, MaxPage());
    // The strip always ends on the page shown (it may have been sent towards a page that is gone).
    if (engine::Node* strip = paginationRect.Get(); strip && !HorizontalDrag) {
        const float target = static_cast<float>(page) * -PAGE_WIDTH;
        if (std::fabs(strip->LocalPosition().x - target) > 0.5f) {
            if (animate) {
                MoveToPage();
            } else {
                engine::KillTweens(*strip);
                isAnimatingContainers = false;
                strip->SetLocalPosition({target, strip->LocalPosition().y});
            }
        }
    }
    UpdatePageButtons(animate);
    for (auto& pool : packListPools) pool->ReturnAllObjectsToPool();
    GameManager* game = GameManager::Instance();
    std::vector<int> rows(scrollRects.size(), 0);
    engine::Weak<BundleScreen> self(this);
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
            const std::optional<int> pageIndex = PageOfBundle(bundle.bid);
            if (!pageIndex || *pageIndex >= static_cast<int>(scrollRects.size())) continue;
            for (std::size_t i = 0; i < bundle.packInfos.size(); ++i) {
                if (!bundle.packInfos[i]) continue;
                PackInfo& pack = *bundle.packInfos[i];
                PackListItem* item = place(static_cast<std::size_t>(*pageIndex));
                if (!item) continue;
                item->Index = static_cast<int>(i);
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
            const engine::Vec2 viewport = scroll->GetNode().Size();
            // The content spans the viewport's width; only its height is set.
            scroll->Content().SetSizeDelta(
                {0, std::max(viewport.y, 32.0f + ITEM_STEP * static_cast<float>(rows[p]))});
        }
    UpdateTitle(animate);
}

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
    const std::string name = PageTitle(page);
    if (!animate) {
        // Set at once; a swap still under way would otherwise leave it faded or stale.
        engine::KillTweens(*title);
        title->SetText(name);
        title->SetAlpha(1.0f);
        titleTarget = name;
        return;
    }
    if (name == titleTarget) return;  // already showing it, or on its way there
    titleTarget = name;
    // The text-swap: fade out, change, fade in, half a second in all.
    engine::KillTweens(*title);
    engine::Weak<engine::Text> weak(title);
    engine::TweenAlpha(*title, 0.0f, 0.25f).OnComplete([weak, name] {
        if (engine::Text* t = weak.Get()) {
            t->SetText(name);
            engine::TweenAlpha(*t, 1.0f, 0.25f);
        }
    });
}

void BundleScreen::OnLeftButtonClicked() {
    if (isAnimatingContainers) return;
    previousBundleIndex = currentBundleIndex;
    SetBundleIndex(currentBundleIndex - 1);
    UpdateUI(true);
}

void BundleScreen::OnRightButtonClicked() {
    if (isAnimatingContainers) return;
    previousBundleIndex = currentBundleIndex;
    SetBundleIndex(currentBundleIndex + 1);
    UpdateUI(true);
}

void BundleScreen::MoveToPage() {
    engine::Node* strip = paginationRect.Get();
    if (!strip) return;
    engine::KillTweens(*strip);
    isAnimatingContainers = true;
    engine::Weak<BundleScreen> self(this);
    engine::TweenLocalX(*strip, static_cast<float>(page) * -PAGE_WIDTH, 0.5f)
        .SetEase(engine::Ease::OutBack)
        .OnComplete([self] {
            if (BundleScreen* s = self.Get()) s->isAnimatingContainers = false;
        });
}

void BundleScreen::OnPaginationButtonLeft() {
    page = std::clamp(page - 1, 0, MaxPage());
    MoveToPage();
    UpdatePageButtons(true);
}

void BundleScreen::OnPaginationButtonRight() {
    page = std::clamp(page + 1, 0, MaxPage());
    MoveToPage();
    UpdatePageButtons(true);
}

void BundleScreen::UpdatePageButtons(bool animate) {
    const int maxPage = MaxPage();
    if (auto* b = leftBundleButton.Get()) b->SetInteractable(page > 0);
    if (auto* b = rightBundleButton.Get()) b->SetInteractable(page < maxPage);
    for (std::size_t i = 0; i < pageButtons.size(); ++i)
        if (auto* img = pageButtons[i].Get()) {
            img->GetNode().SetActive(static_cast<int>(i) <= maxPage);
            img->SetColor(static_cast<int>(i) == page ? pageButtonActiveColor : pageButtonDefaultColor);
            img->GetNode().SetLocalScale(static_cast<int>(i) == page ? 1.25f : 1.0f);
        }
    // Dots centred for the pages there are.
    for (std::size_t i = 0; i < pageButtons.size(); ++i)
        if (auto* img = pageButtons[i].Get())
            img->GetNode().SetAnchoredPosition(
                {(static_cast<float>(i) - static_cast<float>(maxPage) / 2.0f) * 40.0f, 345});
    UpdateTitle(animate);
}

void BundleScreen::SetArrowsVisible(bool visible) {
    if (auto* b = leftBundleButton.Get()) b->GetNode().SetActive(visible);
    if (auto* b = rightBundleButton.Get()) b->GetNode().SetActive(visible);
}

void BundleScreen::Update() {
    ScreenManager* screens = ScreenManager::Instance();
    const bool current = screens && screens->CurrentScreenId() == id && IsShown();
    const engine::Input& input = GetNode().GetWorldRef().GetInput();
    const bool down = input.AnyDown();
    const bool popupOpen =
        Plover::PopupManager::Exists() && Plover::PopupManager::Instance().IsOpenPopupNow();
    if (current && !popupOpen) {
        const engine::Canvas& canvas = GetNode().GetWorldRef().GetCanvas();
        engine::Vec2 screenPoint = input.LastPosition();
        for (const auto& p : input.Pointers())
            if (p.down) {
                screenPoint = p.position;
                break;
            }
        const engine::Vec2 point = canvas.ScreenToCanvas(screenPoint);
        if (!pointerWasDown && (down || input.AnyPressedThisFrame())) OnPointerPressed(point);
        if (tracking && down) OnPointerHeld(point);
        if (tracking && !down) OnPointerReleased(point);
    } else if (tracking && !down) {
        OnPointerReleased(lastPointerPos);
    }
    pointerWasDown = down;
    // The lists scroll only on vertical drags. They claim a drag when it starts, which can be
    // in the same frame the drag is told apart here, so they stay ready unless it is horizontal.
    for (auto& weak : scrollRects)
        if (auto* scroll = weak.Get()) scroll->SetVertical(!HorizontalDrag);
}

void BundleScreen::OnPointerPressed(engine::Vec2 point) {
    HorizontalDrag = false;
    VerticalDrag = false;
    firstPointerPos = point;
    lastPointerPos = point;
    tracking = true;
    if (auto* strip = paginationRect.Get()) paginationRectAnchor = strip->AnchoredPosition();
}

void BundleScreen::OnPointerHeld(engine::Vec2 point) {
    lastPointerPos = point;
    const engine::Vec2 d = lastPointerPos - firstPointerPos;
    if (std::fabs(d.x) > DRAG_DECIDE && !HorizontalDrag && !VerticalDrag)
        HorizontalDrag = true;
    else if (std::fabs(d.y) > DRAG_DECIDE && !HorizontalDrag && !VerticalDrag)
        VerticalDrag = true;
    if (HorizontalDrag) {
        if (auto* strip = paginationRect.Get()) {
            engine::KillTweens(*strip);
            strip->SetAnchoredPosition({paginationRectAnchor.x + d.x, paginationRectAnchor.y});
        }
        SetArrowsVisible(false);
    }
}

void BundleScreen::OnPointerReleased(engine::Vec2 point) {
    tracking = false;
    lastPointerPos = point;
    if (HorizontalDrag) {
        const float dx = lastPointerPos.x - firstPointerPos.x;
        if (dx > PAGE_CHANGE)
            page -= 1;
        else if (dx < -PAGE_CHANGE)
            page += 1;
        page = std::clamp(page, 0, MaxPage());
        MoveToPage();
    }
    UpdatePageButtons(true);
    SetArrowsVisible(true);
    HorizontalDrag = false;
    VerticalDrag = false;
}

void BundleScreen::OnShowRotateBundle(const std::string&, const EventData&) {
    // The rotate-mode page, or the last page there is while rotate mode is still locked.
    page = std::min(2, MaxPage());
    MoveToPage();
    UpdateUI(true);
}

void BundleScreen::OnPackItemSelected(int /*index*/, PackInfo* pack) {
    GameManager* game = GameManager::Instance();
    // A press that became a drag of the pages or the list is no tap on a pack.
    if (!pack || !game || HorizontalDrag || VerticalDrag) return;
    auto& popups = Plover::PopupManager::Instance();
    engine::Weak<BundleScreen> self(this);
    if (!PackLocks::IsPackLocked(*game, *pack)) {
        if (pack->unlockType == PackUnlockType::Star && !PackLocks::IsPackAnnounced(*pack)) {
            PackLocks::SetPackAnnounced(*pack);
            bool opened = popups.Show(GamePopup::PopupUnlockPack, {}, [pack](bool, const EventData&) {
                GameEventManager::Send(GameEvents::PACK_SELECTED, {pack});
                if (ScreenManager* screens = ScreenManager::Instance()) screens->Show("pack_levels");
                // A pack id that is no number has no analytics id to report.
                if (const std::optional<int> pid = engine::ParseNumber(pack->packId))
                    FBAppEvent::SendUnlockPack(*pid, pack->unlockCoinsAmount, "Star");
            }) != nullptr;
            UpdateUI(false);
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
    popups.Show(GamePopup::PopupUnlockAll, {currentBundleIndex, pack}, [self](bool, const EventData&) {
        if (BundleScreen* s = self.Get()) s->UpdateUI(false);
    });
}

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
