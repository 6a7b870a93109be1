/*
 * Builds one level button and paints it as playable, completed or locked. Build makes the nodes
 * once and keeps weak references to the parts that change; Setup can then run repeatedly, with the
 * same level after progress or with another one, and repaints those parts from what GameManager
 * and PackLocks say. A tap is reported through onClicked whatever the look, so the receiver has to
 * check the locks itself.
 */
#include "progression/LevelListItem.h"

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "level/LevelData.h"
#include "progression/GameManager.h"
#include "progression/PackInfo.h"
#include "progression/PackLocks.h"
#include "shell/UiBuild.h"

namespace {
// Both carry the white level number at 4.5:1 or more.
constexpr engine::Color OPEN_COLOR = engine::Color::FromHex(0x3068cc);
constexpr engine::Color DONE_COLOR = engine::Color::FromHex(0x278040);
constexpr engine::Color LOCKED_COLOR = engine::Color::FromHex(0x5d6680);
}  // namespace

engine::Node& LevelListItem::Build(engine::Node& parent) {
    engine::Node& root = parent.CreateChild("LevelListItem");
    root.SetSizeDelta({150, 130});
    LevelListItem& item = root.AddComponent<LevelListItem>();

    engine::Node& face = root.CreateChild("Face");
    face.Stretch();
    auto& img = face.AddComponent<engine::Image>();
    img.SetSprite("hex_button");
    img.SetColor(OPEN_COLOR);
    img.SetPreserveAspect(true);
    item.bkg = &img;
    UiBuild::MakeButton(face, [&item] { item.Clicked(); }).SetTarget(&img);

    engine::Node& dim = face.CreateChild("Deactivated");
    dim.Stretch();
    auto& dimImage = dim.AddComponent<engine::Image>();
    dimImage.SetSprite("hex_button");
    dimImage.SetColor({0.1f, 0.12f, 0.2f, 0.45f});
    dimImage.SetPreserveAspect(true);
    // The dimming layer covers the face, so it must let presses through; LevelListScreen relies on
    // taps on locked items to offer rotate mode.
    dimImage.SetRaycastTarget(false);
    item.bkgDeactived = &dim;

    engine::Node& number = face.CreateChild("Number");
    number.Stretch();
    auto& text = number.AddComponent<engine::Text>("1", 46.0f);
    text.SetBold(true);
    text.SetColor(UiBuild::TEXT_LIGHT);
    text.SetShadow(engine::Text::Effect{{0, 0, 0, 0.35f}, {0, -2}});
    item.levelNumberText = &text;

    item.completeIcon = &UiBuild::Icon(face, "icon_star", {40, 40}, {0, -40}, UiBuild::GOLD).GetNode();
    item.completeIcon->GetComponent<engine::Image>()->SetRaycastTarget(false);
    item.lockedIcon = &UiBuild::Icon(face, "icon_lock", {44, 44}, {0, 0}, {1, 1, 1, 0.85f}).GetNode();
    item.lockedIcon->GetComponent<engine::Image>()->SetRaycastTarget(false);
    item.iconGift = &UiBuild::Icon(face, "icon_gift", {36, 36}, {48, 40}, UiBuild::ACCENT).GetNode();
    // Setup does not touch the gift icon, so it stays hidden until other code shows it.
    item.iconGift->SetActive(false);
    return root;
}

void LevelListItem::Setup(LevelData* level) {
    Data = level;
    // A null level clears Data but leaves the drawn number and look as they were.
    if (!level) return;
    GameManager* game = GameManager::Instance();
    if (auto* t = levelNumberText.Get()) t->SetText(std::to_string(level->LevelIndex() + 1));
    // Every level of a locked pack is drawn locked: none of them starts.
    const PackInfo* pack = game ? game->GetPackDataById(level->PackId()) : nullptr;
    // Without a GameManager no flag below becomes true, and the item is drawn playable.
    const bool packLocked = game && pack && PackLocks::IsPackLocked(*game, *pack);
    const bool completed = !packLocked && game && game->IsLevelCompleted(*level);
    // A pack lock outranks completion, and completion outranks the level's own lock, so completed
    // and locked are never both true.
    const bool locked = packLocked || (!completed && game && PackLocks::IsLevelLocked(*game, *level));
    look = completed ? Look::Completed : locked ? Look::Locked : Look::Playable;
    auto show = [](engine::Weak<engine::Node>& n, bool v) {
        if (auto* live = n.Get()) live->SetActive(v);
    };
    show(completeIcon, completed);
    show(lockedIcon, locked);
    show(bkgDeactived, locked);
    if (auto* t = levelNumberText.Get()) {
        // The lock icon sits at the centre where the number would be, so the number is hidden
        // under it.
        t->GetNode().SetActive(!locked);
        // A completed level's number moves up 10 units to make room for the star below it.
        t->GetNode().SetAnchoredPosition({0, completed ? 10.0f : 0.0f});
    }
    if (auto* b = bkg.Get()) b->SetColor(completed ? DONE_COLOR : locked ? LOCKED_COLOR : OPEN_COLOR);
}

void LevelListItem::Clicked() {
    // Data can still be null here, so the receiver must accept a null level.
    if (onClicked) onClicked(Data);
}
