/*
 * Offers the VIP subscription and, to a player who already has it, shows the membership in its
 * place. Build lays out the card once and stores weak references to the parts that change later;
 * OnShow then sets the panels, the price line and the member or offer state. Button actions reach
 * the popup through a weak reference, so a late tap or a late store answer finds either a live
 * popup or nothing. The advert banner is hidden in OnShow and brought back in OnEventClose unless
 * the player is free of adverts. Both closing paths take the close callback out of the popup
 * before they close it and run it last.
 */
#include "monetisation/PopupSubscribe.h"

#include <functional>

#include "board/GamePopups.h"
#include "economy/DateTimeText.h"
#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "monetisation/IAPManager.h"
#include "monetisation/ShopRowItems.h"
#include "monetisation/SubscriptionHelper.h"
#include "shell/PopupManager.h"
#include "shell/PopupUtils.h"
#include "shell/UiBuild.h"
#include "tables/Settings.h"

namespace {

constexpr const char* PRIVACY_TEXT =
    "We keep your progress, purchases and settings on this device. To run the game we send the "
    "server an anonymous device id, the levels you finish and your purchase receipts. Adverts may "
    "use an advertising id; subscribers see none. We never sell your data. Ask us to delete it at "
    "any time through the support address in the store listing.";
// The three free days are written out here and in the price label that BuildPurchase creates,
// while OnShow takes them from IAPManager::SUBSCRIPTION_FREE_DAYS. A change to that constant has
// to be repeated in both texts.
constexpr const char* TERMS_TEXT =
    "The subscription starts with 3 free days, then renews each period at the price shown until "
    "you cancel it in your store account at least a day before the period ends. While it runs you "
    "play without adverts and collect a daily gift. Purchases of coins and packs are final and "
    "tied to this account.";

// Both legal texts get a panel of the same size at the same position, so one has to be inactive
// while the other shows. OnShow and the two legal buttons keep to that.
engine::Node& LegalPanel(engine::Node& card, const char* name, const char* text) {
    engine::Node& panel =
        UiBuild::Panel(card, {580, 280}, {0, -300}, engine::Color::FromHex(0xe9ecf4), false);
    panel.SetName(name);
    engine::Text& body = UiBuild::Label(panel, text, 22, {540, 250}, {0, 0}, UiBuild::TEXT_DARK);
    body.SetWrap(true);
    body.SetAlignment(engine::TextAlign::TopLeft);
    return panel;
}

// A button's action: calls the popup while it still exists.
std::function<void()> Call(engine::Weak<PopupSubscribe> weak, void (PopupSubscribe::*action)()) {
    // The weak reference and the member pointer are captured by value, so the action stays valid
    // after Build and its locals are gone.
    return [weak, action] {
        if (PopupSubscribe* p = weak.Get()) (p->*action)();
    };
}

// The title banner, the close button and the crown badge.
void BuildHeading(engine::Node& card, const engine::Weak<PopupSubscribe>& weak) {
    engine::Node& banner = UiBuild::Banner(card, {600, 120}, {0, 560}, UiBuild::ACCENT);
    UiBuild::Label(banner, "VIP Membership", 46, {460, 80}, {0, 10}, UiBuild::TEXT_DARK, true);
    UiBuild::IconButton(card, "icon_close", {84, 84}, {292, 540}, UiBuild::DANGER,
                        Call(weak, &PopupSubscribe::OnEventClose))
        .GetNode()
        .SetName("ButtonClose");

    engine::Node& badge = UiBuild::Place(card.CreateChild("Badge"), {170, 170}, {0, 380});
    auto& disc = badge.AddComponent<engine::Image>();
    disc.SetSprite("hex_button");
    disc.SetColor(UiBuild::ACCENT);
    disc.SetPreserveAspect(true);
    // The badge is decoration, so it is kept out of touch handling and cannot take a tap meant for
    // a button.
    disc.SetRaycastTarget(false);
    UiBuild::Icon(badge, "icon_crown", {100, 100}, {0, 0}, UiBuild::TEXT_DARK);
}

// What a subscriber gets, one line each.
void BuildPerks(engine::Node& card) {
    struct Perk {
        const char* icon;
        const char* text;
    };
    const Perk perks[] = {{"icon_no_ads", "No more adverts"},
                          {"icon_gift", "A daily gift of hints"},
                          {"icon_star", "Cancel at any time"}};
    for (int i = 0; i < 3; ++i) {
        // Rows go down in steps of 66 from 262, which puts the three perks at 262, 196 and 130. A
        // fourth perk would need the loop bound raised and would land at 64, close to the price
        // line at 50.
        const float y = 262.0f - static_cast<float>(i) * 66.0f;
        UiBuild::Icon(card, perks[i].icon, {52, 52}, {-220, y}, UiBuild::PRIMARY);
        engine::Text& line =
            UiBuild::Label(card, perks[i].text, 30, {440, 56}, {70, y}, UiBuild::TEXT_DARK, true);
        // A perk has one row of height 56, so wrapping is off and the best fit adapts the font
        // size to a long text instead.
        line.SetWrap(false);
        line.SetBestFit(22.0f);
        line.SetAlignment(engine::TextAlign::Left);
    }
}

// The price, the button that starts the trial and, in its place for a member, the membership line.
void BuildPurchase(PopupSubscribe& popup, engine::Node& card, const engine::Weak<PopupSubscribe>& weak) {
    // This wording is the fallback. OnShow replaces it when the shop table has exactly one row for
    // the subscription and a price text comes back.
    popup.price = &UiBuild::Label(card, "3 days free, then 4.99$ a month", 30, {580, 50}, {0, 50},
                                  UiBuild::ACCENT_TEXT, true);
    engine::Node& buy =
        UiBuild::ButtonWithLabel(card, "Start Free Trial", {440, 110}, {0, -30}, UiBuild::SUCCESS,
                                 Call(weak, &PopupSubscribe::OnClickPurchaseButton), 38)
            .GetNode();
    // The headless buyer looks this button up by name, so the name must stay in step with
    // StoreAutoBuyer.cpp.
    buy.SetName("ButtonSubscribe");
    popup.purchaseButton = &buy;
    // The membership line takes the same position as the buy button. It starts hidden, and
    // ShowMembership makes sure that only one of the two is active.
    engine::Text& member = UiBuild::Label(card, "", 30, {580, 100}, {0, -30}, UiBuild::SUCCESS, true);
    member.SetWrap(true);
    member.GetNode().SetName("Membership");
    member.GetNode().SetActive(false);
    popup.membership = &member;
}

// The privacy and terms buttons with the panels they show, and the restore button.
void BuildLegal(PopupSubscribe& popup, engine::Node& card, const engine::Weak<PopupSubscribe>& weak) {
    UiBuild::ButtonWithLabel(card, "Privacy Policy", {270, 64}, {-145, -120}, UiBuild::SECONDARY,
                             Call(weak, &PopupSubscribe::OnEventPrivacyPolicy), 26)
        .GetNode()
        .SetName("ButtonPrivacyPolicy");
    UiBuild::ButtonWithLabel(card, "Terms of Use", {270, 64}, {145, -120}, UiBuild::SECONDARY,
                             Call(weak, &PopupSubscribe::TermsOfUse), 26)
        .GetNode()
        .SetName("ButtonTermsOfUse");
    engine::Node& ppPanel = LegalPanel(card, "PrivacyPolicy", PRIVACY_TEXT);
    engine::Node& touPanel = LegalPanel(card, "TermsOfUse", TERMS_TEXT);
    popup.pp = &ppPanel;
    popup.tou = &touPanel;
    // The scroll areas are the same nodes as the two legal panels, so the size that OnShow copies
    // from one to the other applies to the panels themselves.
    popup.scrollArea = &ppPanel;
    popup.scrollArea2 = &touPanel;
    // What the store account owns comes back on a new device.
    UiBuild::ButtonWithLabel(card, "Restore Purchases", {300, 56}, {0, -475}, UiBuild::SECONDARY,
                             Call(weak, &PopupSubscribe::OnClickRestore), 24)
        .GetNode()
        .SetName("ButtonRestore");
    UiBuild::Label(card, "Payment is charged to your store account.", 22, {580, 36}, {0, -532},
                   UiBuild::SECONDARY);
}

}  // namespace

// Only a builder is registered here. The nodes come into being when the popup list calls it with a
// parent.
void PopupSubscribe::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(GamePopup::PopupSubscribe,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

// The component is added before the card is filled, because the button actions need a weak
// reference to it and the helpers store their nodes in its fields.
engine::Node& PopupSubscribe::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "PopupSubscribe");
    PopupSubscribe& popup = root.AddComponent<PopupSubscribe>();
    engine::Weak<PopupSubscribe> weak(&popup);

    engine::Node& card = UiBuild::Panel(root, {660, 1140}, {0, -10});
    card.SetName("Card");
    popup.popupBackground = &card;
    BuildHeading(card, weak);
    BuildPerks(card);
    BuildPurchase(popup, card, weak);
    BuildLegal(popup, card, weak);
    return root;
}

void PopupSubscribe::OnShow(const EventData& inData, PopupClosed onClose) {
    Popup::OnShow(inData, std::move(onClose));
    PopupUtils::SlideInFromRandomSide(GetNode(), 0.4f);
    // Both text areas take the same place; the terms start hidden.
    if (auto* first = scrollArea.Get())
        if (auto* second = scrollArea2.Get()) second->SetSizeDelta(first->SizeDelta());
    if (auto* t = tou.Get()) t->SetActive(false);
    // Privacy is switched on again at each show, since the player may have left the terms open the
    // last time.
    if (auto* p = pp.Get()) p->SetActive(true);
    // The banner hook may be unset, so it is tested before it is called. OnEventClose makes the
    // opposite call.
    if (SubscriptionHelper::SetBannerVisible()) SubscriptionHelper::SetBannerVisible()(false);
    // The row supplies the price to fall back on when the store has none. With no matching row, or
    // more than one, the text from Build stays.
    if (auto row = ShopRowItems::FindSingleRow(IAPManager::SUBSCRIBE_PRODUCT_ID)) {
        const std::string text = ShopRowItems::StorePriceText(IAPManager::SUBSCRIBE_PRODUCT_ID, row->price);
        if (!text.empty())
            if (auto* p = price.Get())
                p->SetText(std::to_string(IAPManager::SUBSCRIPTION_FREE_DAYS) + " days free, then " + text +
                           " a month");
    }
    // This comes last because it decides whether the price line set above is visible at all.
    ShowMembership(SubscriptionHelper::IsSubscriber());
}

// Switches the card between offer and membership: the buy button and the price are active for a
// non-member, the membership line for a member. It can be called again while the popup is open, as
// OnClickRestore does. A member whose expiry is unknown gets the line without a date.
void PopupSubscribe::ShowMembership(bool member) {
    std::string renews;
    if (member && IAPManager::Exists())
        if (auto expiry = IAPManager::Instance().SubscriptionExpiry()) {
            engine::App* app = engine::App::CurrentOrNull();
            // The expiry is moved from UTC to local time so that the player reads their own
            // calendar day: 23:00 UTC with an offset of two hours becomes the next day. Without an
            // app the offset is zero and the date stays in UTC.
            const auto offset = app ? app->GetClock().LocalNow() - app->GetClock().UtcNow()
                                    : std::chrono::system_clock::duration{};
            // The first ten characters are the date, in the form YYYY-MM-DD; the time of day is
            // cut off.
            renews = DateTimeText::Format(*expiry + offset).substr(0, 10);
        }
    if (auto* b = purchaseButton.Get()) b->SetActive(!member);
    if (auto* p = price.Get()) p->GetNode().SetActive(!member);
    if (auto* m = membership.Get()) {
        m->GetNode().SetActive(member);
        m->SetText(renews.empty() ? "You are a VIP member."
                                  : "You are a VIP member.\nRenews on " + renews + ".");
    }
}

void PopupSubscribe::OnEventPrivacyPolicy() {
    if (auto* p = pp.Get()) p->SetActive(true);
    if (auto* t = tou.Get()) t->SetActive(false);
}

void PopupSubscribe::TermsOfUse() {
    if (auto* p = pp.Get()) p->SetActive(false);
    if (auto* t = tou.Get()) t->SetActive(true);
}

void PopupSubscribe::OnClickPurchaseButton() {
    // The store answers later, when the player may have closed the popup. The success handler
    // therefore holds a weak reference and still runs the subscription check if the popup is gone.
    engine::Weak<PopupSubscribe> weak(this);
    (void)IAPManager::Instance().BuyProduct(
        IAPManager::SUBSCRIBE_PRODUCT_ID,
        [weak](const IAPManager::PurchaseEvent&) {
            if (PopupSubscribe* p = weak.Get()) {
                // The callback is moved into a local first, because the popup is not touched again
                // once Close has run.
                PopupClosed callback = p->onCloseCallback;
                p->onCloseCallback = {};
                Plover::PopupManager& popups = Plover::PopupManager::Instance();
                // Close acts on the top popup, so it is called only while this one is on top;
                // otherwise it would shut a different popup.
                if (popups.CurrentPopup.Get() == p) popups.Close();
                // The subscription is checked before the callback runs, so whoever opened the
                // popup already sees the result of the purchase.
                OnPurchaseSuccessed();
                if (callback) callback(false, {});
                return;
            }
            OnPurchaseSuccessed();
        },
        [](platform::PurchaseFailureReason) {});
}

// The popup stays open: the answer of the check made after the restore request picks the
// membership or the offer.
void PopupSubscribe::OnClickRestore() {
    IAPManager& iap = IAPManager::Instance();
    iap.RestorePurchases();
    ShowMembership(iap.CheckSubscription());
}

// It is static and uses no popup state, so the purchase handler can call it even when the popup no
// longer exists.
void PopupSubscribe::OnPurchaseSuccessed() {
    // The check rewards the records of the subscriptions that now run.
    (void)IAPManager::Instance().CheckSubscription();
}

// The callback is copied and cleared before Close, so it runs once from here and does not depend
// on the popup afterwards.
void PopupSubscribe::OnEventClose() {
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager::Instance().Close();
    // A player without adverts, which includes one who has just become so, must not get the banner
    // back.
    if (!PlayerDataManager::Instance().ADFree() && SubscriptionHelper::SetBannerVisible())
        SubscriptionHelper::SetBannerVisible()(true);
    if (callback) callback(false, {});
}
