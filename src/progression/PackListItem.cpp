/*
 * Builds and fills one row of the pack list. Build creates the node tree once, with empty texts,
 * and stores weak references to the parts that change. Setup(PackInfo&) then shows a pack as
 * locked or open, while Setup() turns the same item into a placeholder. Both end in
 * FitTextsToCard, because the text colour depends on the background they have just set. Neither
 * sets Index, and the pack form leaves Data and the click callback to the item's owner as well.
 */
#include "progression/PackListItem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Number.h"
#include "engine/Text.h"
#include "progression/GameManager.h"
#include "progression/PackInfo.h"
#include "progression/PackLocks.h"
#include "server/GameText.h"
#include "shell/UiBuild.h"

namespace {

constexpr engine::Vec2 ITEM_SIZE{620, 176};

}  // namespace

engine::Color PackListItem::FromHSV(float h, float s, float v) {
    // Wraps any hue into one turn, negative ones too: 1.25 becomes 0.25 and -0.25 becomes 0.75.
    h = h - std::floor(h);
    const float c = v * s;
    const float hp = h * 6.0f;
    // c is the strongest channel's share and x the middle one's, which rises and falls between 0
    // and c across the six sectors of the colour circle.
    const float x = c * (1.0f - std::fabs(std::fmod(hp, 2.0f) - 1.0f));
    float r = 0, g = 0, b = 0;
    // The sector decides which channel gets c and which gets x; the third stays 0. The default
    // case is sector 5, between magenta and red.
    switch (static_cast<int>(hp) % 6) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    // Adding m to all three channels lifts the strongest to exactly v and the weakest to v - c.
    const float m = v - c;
    return {r + m, g + m, b + m, 1.0f};
}

// The hue moves 40 degrees per id, so nine packs differ before the colours repeat: pid 1 gives 8,
// pid 2 gives 48 and pid 10 gives 8 again. C++ keeps the sign in a remainder, hence the added 360
// and second modulo: pid 0 gives -32, which becomes 328.
engine::Color PackListItem::PackColor(int pid) {
    // In 64 bits: any int id, however large, gives its hue without overflow.
    const std::int64_t hue = (((static_cast<std::int64_t>(pid) - 1) * 40 + 8) % 360 + 360) % 360;
    return FromHSV(static_cast<float>(hue) / 360.0f, 0.94f, 0.81f);
}

engine::Node& PackListItem::Build(engine::Node& parent) {
    engine::Node& root = parent.CreateChild("PackListItem");
    // Laid out by the list: pivot at the top so items stack downward.
    root.SetAnchor({0.5f, 1});
    root.SetPivot({0.5f, 1});
    // The root is 20 units taller than its card, which leaves a gap between stacked cards.
    root.SetSizeDelta({ITEM_SIZE.x, ITEM_SIZE.y + 20});
    PackListItem& item = root.AddComponent<PackListItem>();

    engine::Node& card = UiBuild::Panel(root, ITEM_SIZE, {0, 0}, PACK_LOCKED_COLOR);
    card.SetName("Card");
    item.packBackground = card.GetComponent<engine::Image>();
    // The callback keeps a plain reference to the item, whose node is the parent of this card. The
    // card's own image is the button's target.
    UiBuild::MakeButton(card, [&item] { item.Clicked(); }).SetTarget(card.GetComponent<engine::Image>());

    // The icon disc on the left.
    engine::Node& disc = UiBuild::Place(card.CreateChild("IconDisc"), {120, 120}, {-228, 0});
    auto& discImage = disc.AddComponent<engine::Image>();
    discImage.SetSprite("hex_button");
    discImage.SetColor({1, 1, 1, 0.25f});
    // Decoration must not catch the tap that is meant for the card's button; the same holds for
    // the progress bar's images.
    discImage.SetRaycastTarget(false);
    // The three icons share one place on the disc, and both forms of Setup leave exactly one of
    // them active.
    item.iconStar = &UiBuild::Icon(disc, "icon_star", {72, 72}, {0, 2}, UiBuild::GOLD).GetNode();
    item.iconCrown = &UiBuild::Icon(disc, "icon_crown", {76, 76}, {0, 2}, UiBuild::GOLD).GetNode();
    item.iconLocked = &UiBuild::Icon(disc, "icon_lock", {64, 64}, {0, 2}).GetNode();

    item.nameText = &UiBuild::Label(card, "", 40, {400, 52}, {50, 50}, UiBuild::TEXT_LIGHT, true);
    item.nameText->SetAlignment(engine::TextAlign::Left);
    item.descriptionText = &UiBuild::Label(card, "", 24, {400, 36}, {50, 4}, UiBuild::TEXT_LIGHT);
    item.descriptionText->SetAlignment(engine::TextAlign::Left);
    item.descriptionText->SetWrap(false);

    engine::Node& bar = UiBuild::Place(card.CreateChild("ProgressBar"), {250, 26}, {0, -48});
    auto& track = bar.AddComponent<engine::Image>();
    track.SetSprite("bar");
    track.SetColor({0, 0, 0, 0.25f});
    track.SetRaycastTarget(false);
    engine::Node& fill = bar.CreateChild("Fill");
    fill.Stretch();
    auto& fillImage = fill.AddComponent<engine::Image>();
    fillImage.SetSprite("bar");
    fillImage.SetColor({1, 1, 1, 0.95f});
    fillImage.SetRaycastTarget(false);
    item.progressBarContainer = &bar;
    item.progressBarFill = &fillImage;
    item.progressText = &UiBuild::Label(card, "", 26, {120, 36}, {210, -48}, UiBuild::TEXT_LIGHT, true);

    // The price of a locked pack: stars needed, or the rotate-mode cost.
    engine::Node& locked = UiBuild::Place(card.CreateChild("Locked"), {160, 44}, {190, -48});
    // This group lies in the same strip of the card as the progress display, so Setup shows one
    // and hides or blanks the other.
    item.lockedContainer = &locked;
    item.needStar = &UiBuild::Icon(locked, "icon_star", {40, 40}, {-50, 0}, UiBuild::GOLD).GetNode();
    item.coinsAmountText = &UiBuild::Label(locked, "", 30, {100, 40}, {20, 0}, UiBuild::TEXT_LIGHT, true);
    return root;
}

void PackListItem::Clicked() {
    // After Setup() the callback is empty, so a tap on the placeholder does nothing.
    if (OnListItemClicked) OnListItemClicked(Index, Data);
}

void PackListItem::Setup(PackInfo& packInfo) {
    GameManager* game = GameManager::Instance();
    // An item may be filled again after showing a locked pack, which hid the bar, so it is
    // switched back on first.
    if (auto* b = progressBarContainer.Get()) b->SetActive(true);
    if (auto* t = nameText.Get()) t->SetText(GameText::Text(packInfo.packName, "Pack " + packInfo.packId));
    if (auto* t = descriptionText.Get()) t->SetText(GameText::Text(packInfo.packDescription));
    // Asking for the count makes the pack's level objects if they do not exist yet.
    const auto levelCount = static_cast<int>(packInfo.LevelDatas().size());
    const int completed = game ? game->GetNumCompletedLevels(packInfo) : 0;
    // Without a game manager the pack is drawn as open with nothing completed.
    shownLocked = game && PackLocks::IsPackShownLocked(*game, packInfo);

    auto show = [](engine::Weak<engine::Node>& n, bool v) {
        if (auto* live = n.Get()) live->SetActive(v);
    };
    // Only a locked Star pack turns this on again, so a star left from an earlier pack does not
    // stay beside a Rotate amount.
    show(needStar, false);
    if (shownLocked) {
        if (auto* t = progressText.Get()) t->SetText("");
        if (auto* bg = packBackground.Get()) bg->SetColor(packLockedColor);
        show(iconLocked, true);
        show(iconCrown, false);
        show(iconStar, false);
        show(progressBarContainer, false);
        show(lockedContainer, true);
        std::string amount;
        // A Star pack shows its required level count beside a star, a Rotate pack the bare number.
        if (packInfo.unlockType == PackUnlockType::Star) {
            amount = std::to_string(packInfo.unlockCoinsAmount);
            show(needStar, true);
        } else if (packInfo.unlockType == PackUnlockType::Rotate) {
            amount = std::to_string(packInfo.unlockCoinsAmount);
        }
        if (auto* t = coinsAmountText.Get()) t->SetText(amount);
    } else {
        // An id that is no number takes the first pack's colour.
        if (auto* bg = packBackground.Get()) bg->SetColor(PackColor(engine::ParseNumber(packInfo.packId).value_or(1)));
        show(iconLocked, false);
        show(lockedContainer, false);
        if (auto* t = coinsAmountText.Get()) t->SetText("");
        // The cast keeps the division from being a whole-number one, and a pack without levels
        // counts as 0 instead of dividing by zero.
        const float progress =
            levelCount > 0 ? static_cast<float>(completed) / static_cast<float>(levelCount) : 0.0f;
        if (auto* f = progressBarFill.Get()) {
            // The bar grows from the left with its rounded ends; never thinner than it is tall.
            engine::Node& fill = f->GetNode();
            const float fraction = progress;
            const engine::Vec2 track = fill.Parent()->Size();
            // The smallest share at which the fill is as wide as it is tall. The 250 by 26 track
            // gives 0.104, so 1 level of 50 (0.02) is drawn at 0.104.
            const float minimum = track.x > 0 ? track.y / track.x : 0.0f;
            // At zero progress the fill is hidden, since the minimum width would otherwise show
            // some progress.
            fill.SetActive(fraction > 0.0f);
            fill.SetAnchors({0, 0}, {std::clamp(fraction, minimum, 1.0f), 1});
            // With no size of its own on top, the fill spans exactly the part of the track between
            // its anchors.
            fill.SetSizeDelta({0, 0});
        }
        if (auto* t = progressText.Get())
            t->SetText(std::to_string(completed) + "/" + std::to_string(levelCount));
        // The level count is tested too, because 0 of 0 would otherwise earn a crown.
        const bool crown = levelCount > 0 && completed >= levelCount;
        show(iconCrown, crown);
        show(iconStar, !crown);
    }
    FitTextsToCard();
}

// Reads the card's current colour, so it has to run after the background is set; called earlier it
// would fit the texts to the previous pack's colour.
void PackListItem::FitTextsToCard() {
    engine::Image* bg = packBackground.Get();
    if (!bg) return;
    const engine::Color text = UiBuild::ReadableTextOn(bg->GetColor());
    for (engine::Weak<engine::Text>* t : {&nameText, &descriptionText, &progressText, &coinsAmountText})
        if (engine::Text* label = t->Get()) UiBuild::SetLabelColor(*label, text);
}

// Clears what an earlier pack left behind, including the pointer and the click callback. The price
// label and its star need no reset, because they sit inside the hidden locked container.
void PackListItem::Setup() {
    shownLocked = false;
    Data = nullptr;
    OnListItemClicked = {};
    if (auto* t = nameText.Get()) t->SetText(GameText::Text("PACK_CONTINUE", "More Soon"));
    if (auto* t = descriptionText.Get())
        t->SetText(GameText::Text("PACK_CONTINUE_DISCRIPTION", "New packs are on their way."));
    if (auto* bg = packBackground.Get()) bg->SetColor(packLockedColor);
    if (auto* n = iconCrown.Get()) n->SetActive(false);
    if (auto* n = iconLocked.Get()) n->SetActive(false);
    if (auto* n = iconStar.Get()) n->SetActive(true);
    if (auto* n = progressBarContainer.Get()) n->SetActive(false);
    if (auto* n = lockedContainer.Get()) n->SetActive(false);
    if (auto* t = progressText.Get()) t->SetText("");
    FitTextsToCard();
}
