/*
 * Sells the shop table's bundles and hands out a limited number of free coin grants for rewarded
 * adverts. Build lays out a fixed set of rows and the free-coin button; OnShow fills the rows from
 * the sorted table and decides between an open button and a cool-down. The grants left and the
 * time of the first one are kept in the prefs, so they outlast the popup, while coolingDown merely
 * tells this popup whether FixedUpdate has a countdown to step. Purchases and adverts finish later
 * through callbacks, which therefore either own their data or hold the popup weakly.
 */
#include "monetisation/PopupShop.h"
#include "server/GameText.h"
#include "server/ServerTime.h"

#include <algorithm>
#include <cstdio>

#include "board/GamePopups.h"
#include "economy/DateTimeText.h"
#include "economy/PlayerDataManager.h"
#include "economy/PopupItemCollect.h"
#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "monetisation/IAPManager.h"
#include "monetisation/ShopRowItems.h"
#include "server/GameDataLoader.h"
#include "server/GameOptions.h"
#include "shell/PopupManager.h"
#include "shell/PopupUtils.h"
#include "shell/UiBuild.h"

namespace {
// Kept in the app's state, so the advert hook belongs to the running app and not to one popup.
struct InstalledRewardedAd {
    PopupShop::RewardedAd show;
};
}  // namespace

// Returned by reference so that the advert code can assign it; while it is empty,
// OnClickCoinRewardAD does nothing.
PopupShop::RewardedAd& PopupShop::ShowRewardedAd() {
    return engine::AppState<InstalledRewardedAd>().show;
}

namespace {

// Null while no app is running; each caller has to check.
engine::Prefs* Prefs() {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? &app->GetPrefs() : nullptr;
}

// The pairs lie flat as type, amount, type, amount: amounts 500 and 5 give "500 ... + 5 ..." with
// the item names filled in. Pairs with an amount of zero or less are left out, and the i + 1 bound
// ignores a type without an amount.
std::string GoodsText(const PacketDataSpecShop& row) {
    const EventData pairs = ShopRowItems::ItemPairs(row);
    std::string text;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const ItemType type = pairs[i].Get<ItemType>();
        const int amount = pairs[i + 1].Get<int>();
        if (amount <= 0) continue;
        if (!text.empty()) text += " + ";
        text += std::to_string(amount) + " " + PopupItemCollect::ItemName(type);
    }
    return text;
}

}  // namespace

// --- row ---------------------------------------------------------------------------------------

void ShopListItem::InitItem(const PacketDataSpecShop& data) {
    // The row keeps its own copy, as the table OnShow passes in is a local that ends with that
    // call.
    row = data;
    if (auto* t = productName.Get()) t->SetText(data.product_name);
    if (auto* t = price.Get()) t->SetText(ShopRowItems::StorePriceText(data.aos_product_id, data.price));
    if (auto* t = amount.Get()) t->SetText(GoodsText(data));
}

void ShopListItem::OnClickItem() {
    if (!row) return;
    // Copied into the callback, and the handler is static, so the goods are collected even if the
    // shop closed or the row was refilled before the store answered.
    const PacketDataSpecShop data = *row;
    (void)IAPManager::Instance().BuyProduct(
        data.aos_product_id, [data](const IAPManager::PurchaseEvent&) { OnPurchaseSuccessed(data); },
        [](platform::PurchaseFailureReason) {});
}

void ShopListItem::OnPurchaseSuccessed(const PacketDataSpecShop& data) {
    (void)ShopRowItems::Collect(ShopRowItems::ItemPairs(data), ITEM_GET_PATH::Shop);
}

// --- popup ---------------------------------------------------------------------------------------

void PopupShop::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(GamePopup::PopupShop,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

// Only builds the nodes and ties up the references; names, goods and prices stay empty until
// OnShow, so a popup that was built but not shown has no row to buy.
engine::Node& PopupShop::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "PopupShop");
    PopupShop& popup = root.AddComponent<PopupShop>();
    engine::Weak<PopupShop> weak(&popup);

    engine::Node& panel = UiBuild::Panel(root, {660, 1130}, {0, -10});
    panel.SetName("Card");
    popup.card = &panel;
    engine::Node& banner = UiBuild::Banner(panel, {600, 120}, {0, 560}, UiBuild::PRIMARY);
    UiBuild::Label(banner, "Shop", 50, {400, 80}, {0, 10}, UiBuild::TEXT_LIGHT, true);
    UiBuild::IconButton(panel, "icon_close", {84, 84}, {292, 540}, UiBuild::DANGER,
                        [weak] {
                            if (PopupShop* p = weak.Get()) p->OnEventClose();
                        })
        .GetNode()
        .SetName("ButtonClose");

    for (int i = 0; i < LIST_ITEM_COUNT; ++i) {
        // Rows are spaced 138 apart from the top: the first sits at y = 420, the second at 282,
        // the sixth at -270. A higher LIST_ITEM_COUNT would run into the free-coin button at -410.
        engine::Node& item = UiBuild::Panel(panel, {610, 122}, {0, 420.0f - static_cast<float>(i) * 138.0f},
                                            engine::Color::FromHex(0xffffff), false);
        item.SetName("ShopItem" + std::to_string(i));
        ShopListItem& row = item.AddComponent<ShopListItem>();
        engine::Node& badge = UiBuild::Place(item.CreateChild("Badge"), {92, 92}, {-246, 0});
        auto& disc = badge.AddComponent<engine::Image>();
        disc.SetSprite("hex_button");
        disc.SetColor(UiBuild::ACCENT);
        disc.SetPreserveAspect(true);
        disc.SetRaycastTarget(false);
        UiBuild::Icon(badge, "icon_coin", {60, 60}, {0, 0}, UiBuild::TEXT_LIGHT);
        engine::Text& name = UiBuild::Label(item, "", 30, {280, 44}, {-40, 20}, UiBuild::TEXT_DARK, true);
        name.SetAlignment(engine::TextAlign::Left);
        name.SetWrap(false);
        name.SetBestFit(20.0f);
        engine::Text& goods = UiBuild::Label(item, "", 24, {280, 36}, {-40, -22}, UiBuild::SECONDARY);
        goods.SetAlignment(engine::TextAlign::Left);
        goods.SetWrap(false);
        goods.SetBestFit(18.0f);
        row.productName = &name;
        row.amount = &goods;
        // The button's handler can outlive its row, so it holds the row weakly.
        engine::Weak<ShopListItem> weakRow(&row);
        engine::Button& buy = UiBuild::ButtonWithLabel(item, "", {170, 80}, {200, 0}, UiBuild::SUCCESS,
                                                       [weakRow] {
                                                           if (ShopListItem* r = weakRow.Get()) r->OnClickItem();
                                                       },
                                                       32);
        buy.GetNode().SetName("ButtonBuy");
        row.price = UiBuild::ButtonLabel(buy);
        // The order here is the display order: OnShow puts sorted row i into entry i.
        popup.shopListItems.emplace_back(&row);
    }

    engine::Button& free = UiBuild::ButtonWithLabel(panel, "Free Coins", {560, 104}, {0, -410},
                                                    UiBuild::PRIMARY,
                                                    [weak] {
                                                        if (PopupShop* p = weak.Get()) p->OnClickCoinRewardAD();
                                                    },
                                                    32);
    free.GetNode().SetName("ButtonFreeCoin");
    UiBuild::Icon(free.GetNode(), "icon_video", {56, 56}, {-230, 0});
    popup.freeCoinButton = &free;
    UiBuild::Label(panel, "Watch a short video for " + std::to_string(FREE_COIN_AMOUNT) + " coins", 24,
                   {560, 36}, {0, -490}, UiBuild::SECONDARY);
    popup.freeCoinText = UiBuild::ButtonLabel(free);
    return root;
}

void PopupShop::OnShow(const EventData& inData, PopupClosed onClose) {
    Popup::OnShow(inData, std::move(onClose));
    const engine::Canvas& canvas = engine::App::Current().GetWorld().GetCanvas();
    // The width is checked first because it is the divisor. A height to width quotient of at most
    // 1 shrinks the card to 0.9, since its 1130 units of height are tight there.
    if (canvas.WindowWidth() > 0 && canvas.WindowHeight() / canvas.WindowWidth() <= 1)
        if (auto* c = card.Get()) c->SetLocalScale(0.9f);
    PopupUtils::SlideInFromRandomSide(GetNode(), SLIDE_SECONDS);

    // A copy, so sorting leaves the loaded table alone. The stable sort keeps rows of equal
    // store_type in table order.
    std::vector<PacketDataSpecShop> rows = GameDataLoader::shopDatas();
    std::stable_sort(rows.begin(), rows.end(), [](const PacketDataSpecShop& a, const PacketDataSpecShop& b) {
        return a.store_type < b.store_type;
    });
    for (std::size_t i = 0; i < shopListItems.size(); ++i) {
        ShopListItem* item = shopListItems[i].Get();
        if (!item) continue;
        // A short table leaves the remaining rows hidden.
        item->GetNode().SetActive(i < rows.size());
        if (i < rows.size()) item->InitItem(rows[i]);
    }
    // The stored count decides, so reopening the shop with no grants left resumes the countdown
    // instead of offering the button again.
    if (RemainedFreeCoinCount() <= 0)
        StartCoolDown();
    else
        EnableFreeCoinButton();
}

// A missing entry counts as the full allowance, so a new player starts with the option's maximum,
// 5 by default.
int PopupShop::RemainedFreeCoinCount() {
    const int max = GameOptions::GetOptionValue(GameOptions::SHOP_FREE_COIN_COUNT_MAX, 5);
    engine::Prefs* prefs = Prefs();
    return prefs ? prefs->GetInt(PlayerDataManager::KEY_SHOP_FREE_COIN_COUNT, max) : max;
}

// Also the end of a cool-down: clearing the flag stops FixedUpdate from stepping it. The label
// shows the grants left, held at zero or above.
void PopupShop::EnableFreeCoinButton() {
    coolingDown = false;
    if (auto* b = freeCoinButton.Get()) b->SetInteractable(true);
    if (auto* t = freeCoinText.Get())
        t->SetText(GameText::Text("POPUP_SHOP_FREE_COIN_BUTTON", "Free Coins") + " (" +
                   std::to_string(std::max(0, RemainedFreeCoinCount())) + ")");
}

void PopupShop::OnClickCoinRewardAD() {
    // Both checks come before the advert, so none is played that could not be paid out.
    if (coolingDown || !ShowRewardedAd()) return;
    engine::Weak<PopupShop> weak(this);
    // Runs when the reward was earned, perhaps after the shop closed. The grant is booked and the
    // coins are shown regardless; the weak reference matters just for refreshing the button.
    ShowRewardedAd()([weak] {
        engine::Prefs* prefs = Prefs();
        if (!prefs) return;
        // Stamped on the first grant of a round only, so the wait counts from there. With the
        // defaults, a first grant at 12:00 and the fifth at 12:20 leave 40 minutes to wait.
        if (prefs->GetString(PlayerDataManager::KEY_SHOP_FREE_COIN_TIME, "").empty())
            prefs->SetString(PlayerDataManager::KEY_SHOP_FREE_COIN_TIME,
                             DateTimeText::Format(ServerTime::LocalNow()));
        // Booked before the collect popup opens, so its close callback reads the lowered count.
        prefs->SetInt(PlayerDataManager::KEY_SHOP_FREE_COIN_COUNT, RemainedFreeCoinCount() - 1);
        // Set before Show, so that the collect popup finds the path when it opens.
        PopupItemCollect::GetPath() = ITEM_GET_PATH::Shop;
        Plover::PopupManager::Instance().Show(GamePopup::PopupItemCollect, {ItemType::Coin, FREE_COIN_AMOUNT},
                                              [weak](bool, const EventData&) {
                                                  PopupShop* self = weak.Get();
                                                  if (!self) return;
                                                  if (RemainedFreeCoinCount() <= 0)
                                                      self->StartCoolDown();
                                                  else
                                                      self->EnableFreeCoinButton();
                                              });
    });
}

void PopupShop::StartCoolDown() {
    // The flag must be set before StepCoolDown: if the time has already run out, that call clears
    // it again through EnableFreeCoinButton. The other way round, the button would stay stuck in a
    // cool-down for another step.
    coolingDown = true;
    if (auto* b = freeCoinButton.Get()) b->SetInteractable(false);
    StepCoolDown();
}

// Hours are not wrapped into days: 3725 gives "01:02:05" and 90000 gives "25:00:00". Negative
// spans show as zero.
std::string PopupShop::FormatSpan(long long seconds) {
    if (seconds < 0) seconds = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    return buf;
}

// Works out the time left from the stored stamp at each step instead of counting down, so time
// spent with the shop closed counts too.
void PopupShop::StepCoolDown() {
    engine::Prefs* prefs = Prefs();
    if (!prefs) return;
    const std::string stored = prefs->GetString(PlayerDataManager::KEY_SHOP_FREE_COIN_TIME, "");
    const auto first = DateTimeText::Parse(stored);
    long long left = 0;
    if (first) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
                                 ServerTime::LocalNow() - *first)
                                 .count();
        left = GameOptions::GetOptionValue(GameOptions::SHOP_FREE_COIN_RESET_SECOND, 3600) - elapsed;
    }
    // An unreadable or missing time ends the cool-down as a run-out one does.
    if (left <= 0) {
        // Emptying the stamp lets the next grant start a new round, and the count goes back to the
        // full allowance before the button reads it for its label.
        prefs->SetString(PlayerDataManager::KEY_SHOP_FREE_COIN_TIME, "");
        prefs->SetInt(PlayerDataManager::KEY_SHOP_FREE_COIN_COUNT,
                      GameOptions::GetOptionValue(GameOptions::SHOP_FREE_COIN_COUNT_MAX, 5));
        EnableFreeCoinButton();
        return;
    }
    if (auto* t = freeCoinText.Get()) t->SetText(FormatSpan(left));
}

void PopupShop::FixedUpdate() {
    if (coolingDown) StepCoolDown();
}

void PopupShop::OnEventClose() {
    // Taken out and cleared before closing, so the opener is answered once even if this is called
    // again.
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager::Instance().Close();
    if (callback) callback(false, {});
}
