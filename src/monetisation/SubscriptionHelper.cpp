/*
 * Tracks the daily gift of one subscription product and tells the interface whether a subscription
 * is running. The constructor loads the stored gift date; GetReward grants the ad-free state,
 * reads the date again and hands out the product's items if the day is still unpaid. The activated
 * flag is only read here, through IAPManager's list, so IsSubscriber and the VIP button show
 * whatever was last set there.
 */
#include "monetisation/SubscriptionHelper.h"
#include "server/ServerTime.h"

#include "analytics/FBAppEvent.h"
#include "economy/DateTimeText.h"
#include "economy/PlayerDataManager.h"
#include "economy/PopupItemCollect.h"
#include "engine/App.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "monetisation/IAPManager.h"
#include "monetisation/ShopRowItems.h"
#include "shell/PopupManager.h"
#include "shell/PopupUtils.h"
#include "shell/UiBuild.h"

namespace {
struct InstalledBannerSwitch {
    SubscriptionHelper::BannerSwitch set;
};
}  // namespace

// Returns a reference so that one caller can install the function through it and GetReward can
// test it before calling.
SubscriptionHelper::BannerSwitch& SubscriptionHelper::SetBannerVisible() {
    return engine::AppState<InstalledBannerSwitch>().set;
}

SubscriptionHelper::SubscriptionHelper(std::string productId) : id(std::move(productId)) {
    if (engine::App* app = engine::App::CurrentOrNull())
        lastRecievedDateTime = app->GetPrefs().GetString(KEY_RECEIVED_PREFIX + id, "");
    HasReceivedToday = ReceivedOn(lastRecievedDateTime);
}

bool SubscriptionHelper::ReceivedOn(const std::string& storedDate) {
    // As the daily reward: only a later calendar day pays. A date ahead of the clock (the clock
    // was moved back after a gift) counts as today's, so moving it to and fro pays nothing.
    const auto stored = DateTimeText::Parse(storedDate + " 00:00:00");
    if (!stored) return false;
    return !PopupUtils::IsDifferentDay(*stored, ServerTime::LocalNow());
}

std::string SubscriptionHelper::Today() {
    engine::App* app = engine::App::CurrentOrNull();
    const auto now = app ? ServerTime::LocalNow() : std::chrono::system_clock::now();
    // The first ten characters are the "yyyy-MM-dd" part, the form ReceivedOn expects.
    return DateTimeText::Format(now).substr(0, 10);
}

bool SubscriptionHelper::IsAdFree() { return PlayerDataManager::Instance().ADFree(); }

void SubscriptionHelper::GetReward() {
    // This and the banner switch come before the gift check, so a second call on the same day
    // still applies them.
    PlayerDataManager::Instance().SetAdFree();
    if (SetBannerVisible()) SetBannerVisible()(false);
    // The date may have turned since the record was made.
    engine::App* app = engine::App::CurrentOrNull();
    if (app) {
        lastRecievedDateTime = app->GetPrefs().GetString(KEY_RECEIVED_PREFIX + id, "");
        HasReceivedToday = ReceivedOn(lastRecievedDateTime);
    }
    if (HasReceivedToday) return;
    lastRecievedDateTime = Today();
    // The date is stored before the items are collected, so an interruption between the two cannot
    // pay the gift twice.
    if (app) app->GetPrefs().SetString(KEY_RECEIVED_PREFIX + id, lastRecievedDateTime);
    HasReceivedToday = true;

    const std::optional<PacketDataSpecShop> row = ShopRowItems::FindSingleRow(id);
    if (!row) return;  // no row: today's gift is gone
    Popup* popup = ShopRowItems::Collect(ShopRowItems::ItemPairs(*row), ITEM_GET_PATH::Subscribe);
    // The icon exists only on the item-collect popup; a null or different popup simply goes
    // without it.
    if (auto* collect = dynamic_cast<PopupItemCollect*>(popup)) collect->SetAdRemoveIcon();
    FBAppEvent::SendPurchase("Subscribe", row->product_name);
}

bool SubscriptionHelper::IsSubscriber() {
    if (!IAPManager::Exists()) return false;
    for (const auto& s : IAPManager::Instance().subscriptions)
        if (s.IsActivated) return true;
    return false;
}

void SubscriptionHelper::ShowButtonState(engine::Node& vipButton) {
    const bool on = IsSubscriber();
    if (engine::Node* button = vipButton.FindChild("Button"))
        if (auto* image = button->GetComponent<engine::Image>())
            image->SetColor(on ? UiBuild::SUCCESS : UiBuild::SECONDARY);
    // Only direct children are visited, so each text component directly under the holder gets the
    // caption.
    for (std::size_t i = 0; i < vipButton.ChildCount(); ++i)
        if (auto* caption = vipButton.Child(i).GetComponent<engine::Text>())
            caption->SetText(on ? "VIP Active" : "VIP");
}
