/*
 * Builds a purchase sheet in code, as a root node of the app's world, and reports a yes or no
 * through a callback. Show creates the node tree and stores the callback; the dimmed backdrop,
 * Cancel and Buy all end in Answer, which destroys the node and then calls back. No pointer to the
 * open sheet is kept: Current looks it up by root name, and Show uses that to turn down an earlier
 * sheet before making its own.
 */
#include "monetisation/StoreSheet.h"

#include "monetisation/LocalePrice.h"

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "shell/UiBuild.h"

namespace {
// Show creates the root under this name and Current searches for it, so both must use the same
// constant.
constexpr const char* ROOT_NAME = "StoreSheet";
}

StoreSheet* StoreSheet::Current() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return nullptr;
    engine::Node* root = app->GetWorld().FindRoot(ROOT_NAME);
    return root ? root->GetComponent<StoreSheet>() : nullptr;
}

// Formats the numeric price for the player's language and falls back to the store's own price text
// when that yields nothing. Only subscriptions get a suffix: with 7 free days and "$2.99" the line
// is "7 days free, then $2.99 a month", with 0 days "$2.99 a month".
std::string StoreSheet::PriceLine(const platform::StoreProduct& product) {
    std::string amount =
        LocalePrice::Format(product.localizedPrice, product.isoCurrencyCode, LocalePrice::PlayerLanguage());
    if (amount.empty()) amount = product.localizedPriceString;
    if (product.type != platform::StoreProductType::Subscription) return amount;
    if (product.freeTrialDays <= 0) return amount + " a month";
    return std::to_string(product.freeTrialDays) + " days free, then " + amount + " a month";
}

StoreSheet* StoreSheet::Show(const platform::StoreProduct& product, std::function<void(bool)> answer) {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) {
        // Without an app the callback runs before Show returns, so a caller must cope with both an
        // immediate refusal and a null result.
        if (answer) answer(false);
        return nullptr;
    }
    // The earlier purchase gets its refusal here, so its caller is not left waiting; that callback
    // runs before the new sheet is created.
    if (StoreSheet* open = Current()) open->Answer(false);
    engine::Node& root = app->GetWorld().CreateRoot(ROOT_NAME);
    root.Stretch();
    StoreSheet& sheet = root.AddComponent<StoreSheet>();
    sheet.answer = std::move(answer);
    // The button handlers hold this weak handle instead of a raw pointer, so a tap that arrives
    // once the sheet is gone does nothing.
    engine::Weak<StoreSheet> weak(&sheet);

    // The dimmed screen takes every touch; tapping it cancels, as on the phones.
    engine::Node& dim = UiBuild::FullScreen(root, "Dim", engine::Color{0, 0, 0, 0.55f});
    UiBuild::MakeButton(dim, [weak] {
        if (StoreSheet* s = weak.Get()) s->Answer(false);
    });

    engine::Node& card = UiBuild::Panel(root, {680, 520}, {0, -370});
    card.SetName("Sheet");
    UiBuild::Label(card, "Confirm Purchase", 40, {600, 56}, {0, 200}, UiBuild::TEXT_DARK, true);
    engine::Node& line = UiBuild::Place(card.CreateChild("Rule"), {600, 3}, {0, 160});
    line.AddComponent<engine::Image>().SetColor(UiBuild::SECONDARY.WithAlpha(0.35f));
    UiBuild::Icon(card, product.type == platform::StoreProductType::Subscription ? "icon_crown" : "icon_shop",
                  {96, 96}, {-230, 80}, UiBuild::PRIMARY);
    engine::Text& title =
        UiBuild::Label(card, product.title, 36, {400, 52}, {40, 104}, UiBuild::TEXT_DARK, true);
    title.SetAlignment(engine::TextAlign::Left);
    sheet.productTitle = &title;
    engine::Text& note = UiBuild::Label(card,
                                        product.type == platform::StoreProductType::Subscription
                                            ? "Renews automatically. Cancel at any time."
                                            : "One-time purchase",
                                        26, {400, 40}, {40, 56}, UiBuild::SECONDARY);
    note.SetAlignment(engine::TextAlign::Left);
    engine::Text& cost = UiBuild::Label(card, PriceLine(product), 52, {600, 70}, {0, -20},
                                        UiBuild::ACCENT_TEXT, true);
    cost.SetWrap(false);
    cost.SetBestFit(28.0f);
    sheet.price = &cost;
    UiBuild::Label(card, "Test store: nothing is charged", 24, {600, 36}, {0, -76}, UiBuild::SECONDARY);
    UiBuild::ButtonWithLabel(card, "Cancel", {280, 96}, {-160, -178}, UiBuild::SECONDARY,
                             [weak] {
                                 if (StoreSheet* s = weak.Get()) s->Answer(false);
                             })
        .GetNode()
        .SetName("ButtonCancel");
    UiBuild::ButtonWithLabel(card, "Buy", {280, 96}, {160, -178}, UiBuild::SUCCESS,
                             [weak] {
                                 if (StoreSheet* s = weak.Get()) s->Answer(true);
                             })
        .GetNode()
        .SetName("ButtonBuy");

    // The card's laid-out position is the end of the slide, so it is read before the card is
    // shifted. A rest of y -370 gives a start of y -970.
    const engine::Vec2 rest = card.AnchoredPosition();
    card.SetAnchoredPosition(rest + engine::Vec2{0, -600});
    engine::TweenAnchoredPosition(card, rest, 0.25f).SetEase(engine::Ease::OutCubic);
    return &sheet;
}

void StoreSheet::Answer(bool buy) {
    // The callback is moved to a local because Destroy ends the sheet that owns it; no member is
    // touched after that call.
    std::function<void(bool)> callback = std::move(answer);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly; a second
    // Answer then finds nothing to call.
    answer = {};
    GetNode().Destroy();
    if (callback) callback(buy);
}
