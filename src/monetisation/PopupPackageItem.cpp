/*
 * Runs the shared life of a one-product offer popup. BuildWith creates the node and its component,
 * stores the product id and has Fill lay out the card; OnShow then finds the shop row by that id,
 * and the buy button purchases it. The outcome goes to the virtual purchase handlers a derived
 * popup overrides, and CloseAndReport ends the popup and answers whoever opened it.
 */
#include "monetisation/PopupPackageItem.h"

#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "monetisation/IAPManager.h"
#include "monetisation/ShopRowItems.h"
#include "shell/PopupManager.h"
#include "shell/PopupUtils.h"
#include "shell/UiBuild.h"

void PopupPackageItem::OnShow(const EventData& inData, PopupClosed onClose) {
    Popup::OnShow(inData, std::move(onClose));
    PopupUtils::SlideInFromRandomSide(GetNode(), SLIDE_SECONDS);
    if (packageId.empty()) return;
    // Looked up again at each show. Without a row the price label keeps its text and a click on
    // the buy button does nothing.
    shopData = ShopRowItems::FindSingleRow(packageId);
    if (shopData)
        if (auto* p = price.Get()) p->SetText(ShopRowItems::StorePriceText(shopData->aos_product_id, shopData->price));
}

// The store may answer after this popup is gone, so both callbacks hold a weak reference; a
// failure then has no one to tell and is dropped.
void PopupPackageItem::OnClickPurchasePackage() {
    if (!shopData) return;
    engine::Weak<PopupPackageItem> weak(this);
    (void)IAPManager::Instance().BuyProduct(
        shopData->aos_product_id,
        [weak](const IAPManager::PurchaseEvent& purchase) {
            if (PopupPackageItem* p = weak.Get())
                p->OnPurchaseSuccessed();
            else
                IAPManager::Instance().DeliverGoods(purchase);  // paid for: the goods still arrive
        },
        [weak](platform::PurchaseFailureReason) {
            if (PopupPackageItem* p = weak.Get()) p->OnPurchaseFailed();
        },
        PurchasePayload());
}

void PopupPackageItem::CloseAndReport() {
    // The callback is taken out and cleared before Close, so a second call, or code reached from
    // Close, finds it empty and the opener is answered once.
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager& popups = Plover::PopupManager::Instance();
    // Another popup may be in front by now; it must not be closed in this one's stead.
    if (popups.CurrentPopup.Get() == this) popups.Close();
    if (callback) callback(false, {});
}

void PopupPackageItem::OnEventClose() { CloseAndReport(); }

engine::Node& PopupPackageItem::Layout(engine::Node& parent, const char* name) {
    return UiBuild::FullScreen(parent, name);
}

// PopupPurchaseRotate finds the nodes Card, Badge and ButtonBuy by name, so a rename here must be
// made there too.
void PopupPackageItem::Fill(engine::Node& root, PopupPackageItem& popup, const Look& look) {
    engine::Weak<PopupPackageItem> weak(&popup);
    engine::Node& card = UiBuild::Panel(root, {620, 760}, {0, 0});
    card.SetName("Card");
    engine::Node& banner = UiBuild::Banner(card, {580, 120}, {0, 370}, look.banner);
    popup.title = &UiBuild::Label(banner, look.titleText, 46, {460, 80}, {0, 10},
                                  UiBuild::ReadableTextOn(look.banner), true);
    UiBuild::IconButton(card, "icon_close", {84, 84}, {272, 350}, UiBuild::DANGER,
                        [weak] {
                            if (PopupPackageItem* p = weak.Get()) p->OnEventClose();
                        })
        .GetNode()
        .SetName("ButtonClose");
    engine::Node& badge = UiBuild::Place(card.CreateChild("Badge"), {200, 200}, {0, 170});
    auto& disc = badge.AddComponent<engine::Image>();
    disc.SetSprite("hex_button");
    disc.SetColor(look.banner);
    disc.SetPreserveAspect(true);
    disc.SetRaycastTarget(false);
    UiBuild::Icon(badge, look.icon, {120, 120}, {0, 0}, UiBuild::ReadableTextOn(look.banner));
    popup.desc = &UiBuild::Label(card, look.descText, 30, {540, 110}, {0, 0}, UiBuild::TEXT_DARK);
    popup.desc->SetWrap(true);
    popup.itemDesc = &UiBuild::Label(card, look.itemText, 28, {540, 50}, {0, -80}, UiBuild::ACCENT_TEXT, true);
    engine::Button& buy = UiBuild::ButtonWithLabel(card, "Buy", {340, 110}, {0, -250}, UiBuild::SUCCESS,
                                                   [weak] {
                                                       if (PopupPackageItem* p = weak.Get())
                                                           p->OnClickPurchasePackage();
                                                   },
                                                   40);
    buy.GetNode().SetName("ButtonBuy");
    // The price label is the buy button's own text, so it reads "Buy" until OnShow puts in the
    // store price.
    popup.price = UiBuild::ButtonLabel(buy);
}
