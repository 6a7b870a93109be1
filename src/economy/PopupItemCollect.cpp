/*
 * Credits a list of items to the player and shows them as a reward card. The caller sets GetPath
 * and then shows the popup with type and amount pairs; OnShow grants each pair through
 * PlayerDataManager and fills the slots that Build created. The grant therefore happens on
 * opening, and the Collect button only closes the card. On closing, the coin total gathered by
 * OnShow decides whether COINS_COLLECTED is sent to start the coin flight, before the popup closes
 * and the caller's callback runs.
 */
#include "economy/PopupItemCollect.h"

#include <algorithm>

#include "board/EffectManager.h"
#include "board/GamePopups.h"
#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "server/GameText.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/SoundManager.h"
#include "shell/UiBuild.h"

namespace {
// Kept as app state rather than in the popup, so a caller can set the path before the popup is
// shown.
struct RewardPath {
    ITEM_GET_PATH path = ITEM_GET_PATH::Other;
};
}  // namespace

// Returns a reference for callers to assign to. OnShow reads the value without resetting it, so it
// stays in force until the next assignment and each caller should set its own before Show.
ITEM_GET_PATH& PopupItemCollect::GetPath() {
    return engine::AppState<RewardPath>().path;
}

void PopupItemCollect::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(GamePopup::PopupItemCollect,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

// The switch has no default label, so compilers that check enum switches can warn when a new
// ItemType has no case here.
std::string PopupItemCollect::ItemName(ItemType type) {
    std::string key;
    switch (type) {
        case ItemType::Hint:
            key = "ITEM_NAME_HINT";
            break;
        case ItemType::Coin:
            key = "ITEM_NAME_COIN";
            break;
        case ItemType::ADRemoved:
            key = "ITEM_NAME_ADREMOVED";
            break;
        case ItemType::Last:
            break;
    }
    return GameText::Text(key, ItemTypeName(type));
}

// The gift icon also serves values outside the enum, which are possible because OnShow casts plain
// integers to ItemType.
std::string PopupItemCollect::ItemIcon(ItemType type) {
    switch (type) {
        case ItemType::Hint:
            return "icon_hint";
        case ItemType::Coin:
            return "icon_coin";
        case ItemType::ADRemoved:
            return "icon_no_ads";
        case ItemType::Last:
            break;
    }
    return "icon_gift";
}

engine::Node& PopupItemCollect::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "PopupItemCollect");
    PopupItemCollect& popup = root.AddComponent<PopupItemCollect>();

    engine::Node& burst = UiBuild::Place(root.CreateChild("EffRibbonFireworks"), {700, 700}, {0, 120});
    burst.SetDecoration(true);
    auto& burstImage = burst.AddComponent<engine::Image>();
    burstImage.SetSprite("burst");
    burstImage.SetColor(UiBuild::GOLD.WithAlpha(0.45f));
    burstImage.SetRaycastTarget(false);
    // The linear ease keeps the speed constant, so the burst turns without a visible jolt where
    // one turn ends and the next begins.
    engine::TweenRotation(burst, 360, 14, engine::RotateMode::FullTurn)
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1);

    engine::Node& card = UiBuild::Panel(root, {620, 620}, {0, 0});
    card.SetName("Card");
    engine::Node& banner = UiBuild::Banner(card, {580, 120}, {0, 300}, UiBuild::ACCENT);
    popup.title = &UiBuild::Label(banner, "Reward!", 48, {440, 80}, {0, 10}, UiBuild::TEXT_LIGHT, true);

    // Slots 0, 1 and 2 start at x = -180, 0 and 180; OnShow moves the ones it uses.
    for (int i = 0; i < SLOT_COUNT; ++i) {
        engine::Node& slot = UiBuild::Place(card.CreateChild("Slot" + std::to_string(i)), {160, 160},
                                            {(static_cast<float>(i) - 1.0f) * 180.0f, 90});
        auto& disc = slot.AddComponent<engine::Image>();
        disc.SetSprite("hex_button");
        disc.SetColor(UiBuild::PRIMARY.WithAlpha(0.18f));
        disc.SetPreserveAspect(true);
        disc.SetRaycastTarget(false);
        ItemUI ui;
        ui.slot = &slot;
        ui.icon = &UiBuild::Icon(slot, "icon_coin", {100, 100}, {0, 6});
        engine::Node& amountRect = UiBuild::Place(slot.CreateChild("Amount"), {110, 44}, {0, -66});
        auto& pill = amountRect.AddComponent<engine::Image>();
        pill.SetSprite("bar");
        pill.SetColor(UiBuild::TEXT_DARK);
        pill.SetRaycastTarget(false);
        ui.itemAmount = &UiBuild::Label(amountRect, "", 28, {100, 40}, {0, 1}, UiBuild::TEXT_LIGHT, true);
        ui.itemAmountRect = &amountRect;
        // The order matters: OnShow puts pair j into entry j, and SetAdRemoveIcon relies on index
        // 2.
        popup.itemUIs.push_back(ui);
    }
    popup.desc = &UiBuild::Label(card, "", 32, {540, 120}, {0, -80}, UiBuild::TEXT_DARK, true);
    engine::Weak<PopupItemCollect> weak(&popup);
    UiBuild::ButtonWithLabel(card, "Collect", {280, 100}, {0, -220}, UiBuild::SUCCESS,
                             [weak] {
                                 if (PopupItemCollect* p = weak.Get()) p->OnEventClose();
                             })
        .GetNode()
        .SetName("ButtonClose");
    return root;
}

// Expects inData as type, amount, type, amount and so on. With fewer than two entries nothing is
// granted and all slots stay hidden, though the sound and the effect still play.
void PopupItemCollect::OnShow(const EventData& inData, PopupClosed onClose) {
    Popup::OnShow(inData, std::move(onClose));
    coinsCredited = 0;
    // Every slot is hidden first, so that one filled by an earlier showing does not reappear with
    // old contents.
    for (auto& ui : itemUIs)
        if (auto* s = ui.slot.Get()) s->SetActive(false);
    SoundManager::PlayEffect("complete");

    if (inData.size() >= 2) {
        std::string description;
        PlayerDataManager& player = PlayerDataManager::Instance();
        // Integer division drops a trailing type without an amount: five entries make two pairs.
        const std::size_t pairs = inData.size() / 2;
        for (std::size_t j = 0; j < pairs; ++j) {
            const EventArg& typeArg = inData[j * 2];
            // The type may arrive as a plain int, as PopupFreeCoin sends it, or as an ItemType.
            const ItemType type =
                typeArg.Is<int>() ? static_cast<ItemType>(typeArg.Get<int>()) : typeArg.Get<ItemType>();
            const int amount = inData[j * 2 + 1].Get<int>();
            // Pairs beyond the available slots are not drawn, but they are still described and
            // granted below.
            if (j < itemUIs.size()) {
                ItemUI& ui = itemUIs[j];
                if (auto* s = ui.slot.Get()) s->SetActive(true);
                // A single item shows its icon alone; the amount appears from 2 upwards.
                if (auto* r = ui.itemAmountRect.Get()) r->SetActive(amount > 1);
                if (auto* t = ui.itemAmount.Get()) t->SetText(std::to_string(amount));
                if (auto* i = ui.icon.Get()) {
                    i->SetSprite(ItemIcon(type));
                    i->SetColor(type == ItemType::Hint        ? UiBuild::ACCENT
                                : type == ItemType::ADRemoved ? UiBuild::DANGER
                                                              : UiBuild::TEXT_LIGHT);
                }
            }
            if (j > 0) description += "\n";
            description += std::to_string(amount) + " New " + ItemName(type) + "!";
            player.GrantReward(type, amount, GetPath());
            // Coins from several pairs are added up, while the flight starts from the last coin
            // pair that has a slot.
            if (type == ItemType::Coin && amount > 0) {
                coinsCredited += amount;
                if (j < itemUIs.size()) coinSlot = itemUIs[j].slot;
            }
        }
        // Centre the slots in use.
        const std::size_t shown = std::min(pairs, itemUIs.size());
        // One slot lands at x = 0, two at -90 and 90, three at -180, 0 and 180.
        for (std::size_t j = 0; j < shown; ++j)
            if (auto* s = itemUIs[j].slot.Get())
                s->SetAnchoredPosition(
                    {(static_cast<float>(j) - static_cast<float>(shown - 1) / 2.0f) * 180.0f, 90});
        if (auto* d = desc.Get()) d->SetText(description);
    }
    if (EffectManager* effects = EffectManager::Instance()) (void)effects->CreateEffect("EffRibbonFireworks");
}

// Call it after OnShow, which hides all slots. It changes only the display of the third slot and
// grants nothing.
void PopupItemCollect::SetAdRemoveIcon() {
    if (itemUIs.size() < 3) return;
    ItemUI& ui = itemUIs[2];
    if (auto* s = ui.slot.Get()) s->SetActive(true);
    if (auto* i = ui.icon.Get()) {
        i->SetSprite(ItemIcon(ItemType::ADRemoved));
        i->SetColor(UiBuild::DANGER);
    }
    if (auto* r = ui.itemAmountRect.Get()) r->SetActive(false);
}

// One flying coin per ten credited, kept between 3 and 10: 20 coins give 3, 50 give 5 and 250 give
// 10.
int PopupItemCollect::CoinFlightCount(int amount) {
    return std::clamp(amount / 10, 3, 10);
}

// The coins were already credited in OnShow, so the event carries only the number to fly and the
// start point. It is sent before Close, while the slot can still give its screen position.
void PopupItemCollect::OnEventClose() {
    // The collected coins fly from their slot into the balance in the top bar.
    if (coinsCredited > 0)
        if (engine::Node* slot = coinSlot.Get())
            GameEventManager::Send(COINS_COLLECTED,
                                   {CoinFlightCount(coinsCredited), slot->LocalToScreen({0, 0})});
    // Zeroed so that a second close does not send the coins flying again.
    coinsCredited = 0;
    // Taken out of the member before Close for the same reason: the callback runs once, after this
    // popup has been told to close, so it can act on the state that follows.
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager::Instance().Close();
    if (callback) callback(false, {});
    if (EffectManager* effects = EffectManager::Instance()) effects->ClearEffect("EffRibbonFireworks");
}
