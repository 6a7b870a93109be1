#include "progression/LevelListScreen.h"

#include <algorithm>
#include <cmath>

#include "board/GameEvents.h"
#include "board/GamePopups.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/RectMask.h"
#include "engine/Text.h"
#include "engine/World.h"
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
    hit.SetColor({0, 0, 0, 0});
    engine::Node& strip = UiBuild::Place(window.CreateChild("LevelListScrollRect"), {720, 760}, {0, 0});
    screen.levelListScrollRect = &strip;

    for (engine::Image* dot : UiBuild::PageDots(root, 3, 26, 44, -430)) screen.pageButton.emplace_back(dot);
    return screen;
}

void LevelListScreen::Initialize() {
    Screen::Initialize();
    GameEventManager::Listen(GameEvents::PACK_SELECTED, EventHandler::Bind(this, &LevelListScreen::OnPackSelected));
    SetPageButtonColor(0);
}

void LevelListScreen::OnDestroy() {
    if (GameEventManager* bus = GameEventManager::Instance())
        bus->UnRegisterEventHandler(GameEvents::PACK_SELECTED,
                                    EventHandler::Bind(this, &LevelListScreen::OnPackSelected));
    Screen::OnDestroy();
}

void LevelListScreen::OnPackSelected(const std::string&, const EventData& data) {
    if (data.empty()) return;
    PackInfo* pack = data[0].Object<PackInfo>();
    if (!pack) return;
    if (pack != currentPackInfo) UpdateList(*pack);
    forcemove = true;
    GameManager* game = GameManager::Instance();
    const int completed = game ? game->GetNumCompletedLevels(*pack) : 0;
    SetPage(std::clamp(completed / PageListHandler<LevelData*, LevelListItem>::ITEMS_PER_PAGE, 0, 2));
}

void LevelListScreen::UpdateList(PackInfo& pack) {
    currentPackInfo = &pack;
    if (auto* t = packNameText.Get()) t->SetText(GameText::Text(pack.packName, "Pack " + pack.packId));
    std::vector<LevelData*> levels;
    for (const auto& level : pack.LevelDatas()) levels.push_back(level.get());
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
    levelListHandler->OnSetPage = [self](int p) {
        if (LevelListScreen* s = self.Get()) s->SetPageButtonColor(p);
    };
}

void LevelListScreen::Show(bool back, bool immediate) {
    Screen::Show(back, immediate);
    if (levelListHandler) levelListHandler->Refresh();
}

void LevelListScreen::SetPage(int p) {
    const int maxPage = levelListHandler ? levelListHandler->maxPage : 3;
    page = std::clamp(p, 0, maxPage - 1);
    if (levelListHandler) levelListHandler->SetPage(page);
    engine::Node* strip = levelListScrollRect.Get();
    targetPosition = {static_cast<float>(page) * -PAGE_WIDTH, strip ? strip->AnchoredPosition().y : 0.0f};
}

void LevelListScreen::SetPageButtonColor(int currentPage) {
    for (std::size_t i = 0; i < pageButton.size(); ++i)
        if (auto* img = pageButton[i].Get()) {
            img->SetColor(static_cast<int>(i) == currentPage ? pageButtonActiveColor
                                                             : pageButtonDefaultColor);
            img->GetNode().SetLocalScale(static_cast<int>(i) == currentPage ? 1.25f : 1.0f);
        }
}

void LevelListScreen::Update() {
    ScreenManager* screens = ScreenManager::Instance();
    const bool current = screens && screens->CurrentScreenId() == id && IsShown();
    const engine::Input& input = GetNode().GetWorldRef().GetInput();
    const bool down = input.AnyDown();
    const bool popupOpen =
        Plover::PopupManager::Exists() && Plover::PopupManager::Instance().IsOpenPopupNow();
    if (current && !popupOpen) {
        engine::Vec2 screenPoint = input.LastPosition();
        for (const auto& p : input.Pointers())
            if (p.down) {
                screenPoint = p.position;
                break;
            }
        lastTouchedPosition = GetNode().GetWorldRef().GetCanvas().ScreenToCanvas(screenPoint);
        if (!pointerWasDown && (down || input.AnyPressedThisFrame()) && !pressed) {
            pressed = true;
            firstTouchedPosition = lastTouchedPosition;
        }
        if (down && pressed) CheckPagination(false);
        if (!down && pressed) CheckPagination(true);
    } else if (!down) {
        pressed = false;
    }
    pointerWasDown = down;

    engine::Node* strip = levelListScrollRect.Get();
    if (!strip) return;
    if (forcemove) {
        strip->SetAnchoredPosition(targetPosition);
        forcemove = false;
    }
    if (!pressed) {
        const engine::Vec2 at = strip->AnchoredPosition();
        const engine::Vec2 remaining = targetPosition - at;
        animating = std::fabs(remaining.x) > 0.5f || std::fabs(remaining.y) > 0.5f;
        strip->SetAnchoredPosition(animating ? at + remaining * 0.2f : targetPosition);
    }
}

void LevelListScreen::CheckPagination(bool force) {
    const float dx = lastTouchedPosition.x - firstTouchedPosition.x;
    if (dx > thr) {
        SetPage(page - 1);
        pressed = false;
    } else if (dx < -thr) {
        SetPage(page + 1);
        pressed = false;
    }
    if (force) pressed = false;
}

void LevelListScreen::OnLevelListItemClicked(LevelData* level) {
    GameManager* game = GameManager::Instance();
    engine::Node* strip = levelListScrollRect.Get();
    if (!level || !game || !currentPackInfo || !strip) return;
    const engine::Vec2 off = strip->AnchoredPosition() - targetPosition;
    if (std::sqrt(off.x * off.x + off.y * off.y) > 10.0f) return;
    if (PackLocks::IsPackLocked(*game, *currentPackInfo)) {
        // None of a locked pack's levels start; a rotate-mode pack offers rotate mode instead.
        pressed = false;
        if (currentPackInfo->unlockType == PackUnlockType::Rotate) OfferRotateMode();
        return;
    }
    if (PackLocks::IsLevelLocked(*game, *level)) return;
    LevelData* obstacle = nullptr;
    for (const auto& o : currentPackInfo->ObstacleDatas())
        if (o->LevelIndex() == level->LevelIndex()) obstacle = o.get();
    game->StartLevel(currentPackInfo, level, obstacle);
    pressed = false;
    if (game->adViewController) {
        game->adViewController->lobbyToGameCount += 1;
        game->CheckInterstitial();
    }
}

void LevelListScreen::OfferRotateMode() {
    engine::Weak<LevelListScreen> self(this);
    Plover::PopupManager::Instance().Show(GamePopup::PopupPurchaseRotateMode, {}, [self](bool, const EventData&) {
        // Bought or not, the items show what a tap on them now does.
        if (LevelListScreen* s = self.Get(); s && s->levelListHandler) s->levelListHandler->Refresh();
    });
}

LevelListItem* LevelListScreen::ItemAt(int levelIndex) const {
    return levelListHandler && levelIndex >= 0
               ? levelListHandler->ItemAt(static_cast<std::size_t>(levelIndex))
               : nullptr;
}
