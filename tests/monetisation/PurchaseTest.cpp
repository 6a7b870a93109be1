// Purchases through the real popups and the desktop test store, answered on its buy sheet by
// pointer: what the shop rows credit, the payment statistics, failures that change nothing, the
// offers, and a purchase credited exactly once across a kill.
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "StoreWorld.h"
#include "board/GamePopups.h"
#include "economy/PopupItemCollect.h"
#include "engine/Text.h"
#include "monetisation/LocalePrice.h"
#include "monetisation/PopupPurchaseRotate.h"
#include "monetisation/PopupShop.h"
#include "monetisation/PopupStarterPack.h"
#include "monetisation/PopupUnlockAll.h"
#include "monetisation/PopupUnlockPack.h"
#include "monetisation/PurchaseLedger.h"
#include "monetisation/StoreAutoBuyer.h"
#include "platform/DesktopTestStore.h"
#include "progression/PackInfo.h"
#include "server/IRVManager.h"

namespace {

using namespace storetest;

class Purchases : public ::testing::Test {
protected:
    // The order of these members matters: the settings and the folder must exist before the world
    // starts the game, and in reverse order the world stops before the folder and the settings go.
    ScopedSettings settings;
    TempFolder dir;
    std::unique_ptr<StoreWorld> world = std::make_unique<StoreWorld>(dir.path);

    // Finds the row by the product id of its table entry, so it does not depend on the sort order.
    // Items without a row are skipped, and an unlisted product gives null.
    ShopListItem* ShopRow(PopupShop& shop, const std::string& product) {
        for (auto& item : shop.shopListItems)
            if (ShopListItem* r = item.Get(); r && r->row && r->row->aos_product_id == product) return r;
        return nullptr;
    }
    // Opens the shop and taps the product's price; the buy sheet is then open.
    void TapShopPrice(const std::string& product) {
        // A failed ASSERT leaves only this helper, not the calling test. Callers therefore assert
        // AnswerSheet next, which answers false when no sheet is open.
        auto* shop = world->Open<PopupShop>(GamePopup::PopupShop);
        ASSERT_NE(shop, nullptr);
        ShopListItem* row = ShopRow(*shop, product);
        ASSERT_NE(row, nullptr) << product;
        world->Tap(*FindNamed(row->GetNode(), "ButtonBuy"));
    }
};

TEST_F(Purchases, ShopRowsAreSortedPricedAndCreditWhatTheirAmountsSay) {
    auto* shop = world->Open<PopupShop>(GamePopup::PopupShop);
    ASSERT_NE(shop, nullptr);
    // ShopTable starts with store types 2, 1, 4, 3, so this order can only come from sorting.
    const char* order[] = {"qz_coin_01", "qz_coin_02", "qz_coin_03", "qz_coin_04", "qz_coin_05", "qz_coin_06"};
    for (std::size_t i = 0; i < PopupShop::LIST_ITEM_COUNT; ++i)
        EXPECT_EQ(shop->shopListItems[i]->row->aos_product_id, order[i]);
    EXPECT_EQ(ShopRow(*shop, "qz_coin_04")->price->GetText(), "$4.99");
    EXPECT_EQ(ShopRow(*shop, "qz_coin_01")->price->GetText(), "$0.99");

    struct Case {
        const char* product;
        int coins;
        int hints;
        int slots;
    };
    // (500, 0): only the first pair. (0, 3): both pairs, the first with amount 0.
    const Case cases[] = {{"qz_coin_01", 500, 0, 1}, {"qz_coin_02", 0, 3, 2}, {"qz_coin_04", 1300, 5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        // The same player goes through all cases, so balances are compared with those before the
        // purchase. Coins go 0, 500, 500, 1800 and hints 0, 0, 3, 8.
        const int coins = world->Player().Coin();
        const int hints = world->Player().GetItemAmount(ItemType::Hint);
        TapShopPrice(c.product);
        ASSERT_TRUE(world->AnswerSheet(true));
        auto* collect = world->Current<PopupItemCollect>();
        ASSERT_NE(collect, nullptr);
        EXPECT_EQ(PopupItemCollect::GetPath(), ITEM_GET_PATH::Shop);
        int shown = 0;
        // ActiveSelf adds 1 for a visible slot, so the sum is the number of item pairs on show.
        for (const auto& ui : collect->itemUIs) shown += ui.slot->ActiveSelf();
        EXPECT_EQ(shown, c.slots);
        EXPECT_EQ(world->Player().Coin(), coins + c.coins);
        EXPECT_EQ(world->Player().GetItemAmount(ItemType::Hint), hints + c.hints);
        ASSERT_TRUE(world->TapInPopup("ButtonClose"));  // the collect popup
        ASSERT_TRUE(world->TapInPopup("ButtonClose"));  // the shop
        EXPECT_FALSE(world->popups->IsOpenPopupNow());
    }
}

TEST_F(Purchases, PaymentStatisticsCountTheListPrice) {
    TapShopPrice("qz_coin_04");
    ASSERT_TRUE(world->AnswerSheet(true));
    EXPECT_EQ(world->Player().PayCount, 1);
    EXPECT_FLOAT_EQ(world->Player().PayTotalDollar, 4.99f);
    EXPECT_TRUE(world->iap->Store()->Product("qz_coin_04"));
    // An empty list means the store has heard the confirmation and will not deliver this purchase
    // again.
    EXPECT_TRUE(dynamic_cast<platform::DesktopTestStore*>(world->iap->Store())->OwedPurchases().empty());
    world->Restart();
    EXPECT_EQ(world->Player().PayCount, 1);
    // The total now comes from the stored player data, so a small tolerance is allowed.
    EXPECT_NEAR(world->Player().PayTotalDollar, 4.99f, 1e-4);
}

TEST_F(Purchases, FailedCancelledOrEarlyPurchasesChangeNothing) {
    // These counters see only purchases that are given the two handlers below. The cancelled one
    // goes through the shop's own button, so the two failing modes alone bring fails to 2.
    int fails = 0;
    int successes = 0;
    auto success = [&](const IAPManager::PurchaseEvent&) { ++successes; };
    auto fail = [&](platform::PurchaseFailureReason) { ++fails; };

    // Cancel on the sheet.
    TapShopPrice("qz_coin_01");
    ASSERT_TRUE(world->AnswerSheet(false));
    // Failing stores.
    for (const char* mode : {"network", "purchase"}) {
        settings.Set("store_fail", mode);
        EXPECT_TRUE(world->iap->BuyProduct("qz_coin_01", success, fail));
        // The answer is not asserted, because a failing store need not open a sheet; what counts
        // is that the fail handler runs once per mode.
        world->AnswerSheet(true);
    }
    settings.Set("store_fail", "");
    EXPECT_EQ(fails, 2);
    EXPECT_EQ(successes, 0);
    EXPECT_FALSE(world->iap->m_PurchaseInProgress);
    EXPECT_EQ(world->Player().Coin(), 0);
    EXPECT_EQ(world->Player().PayCount, 0);
    EXPECT_EQ(world->Current<PopupShop>() != nullptr, true);  // no collect popup came

    // Before the store is ready nothing starts at all.
    settings.Set("store_fail", "init");
    // The init mode acts when the store starts, so the game has to start again to meet it.
    world->Restart();
    EXPECT_TRUE(world->iap->IsStoreInitFailed);
    EXPECT_FALSE(world->iap->BuyProduct("qz_coin_01", success, fail));
    // Buying by index is refused like buying by id: the call returns false and runs neither
    // handler, so fails stays at 2.
    EXPECT_FALSE(world->iap->BuyProduct(0, success, fail));
    EXPECT_FALSE(StoreSheet::Current());
    EXPECT_EQ(fails, 2);
}

TEST_F(Purchases, ASecondPurchaseTakesOverTheCallbacks) {
    int first = 0;
    int second = 0;
    ASSERT_TRUE(world->iap->BuyProduct("qz_coin_01", [&](const auto&) { ++first; }, {}));
    // The sheet is still open: the store refuses the second, but its handlers are the ones held.
    ASSERT_TRUE(world->iap->BuyProduct("qz_coin_03", [&](const auto&) { ++second; },
                                       [&](platform::PurchaseFailureReason) { ++second; }));
    EXPECT_EQ(second, 1);
    // The refused product stays selected. Counted from 0, qz_coin_03 is at 2 by store type, though
    // it is at 3 in ShopTable.
    EXPECT_EQ(world->iap->m_SelectedItemIndex, 2);
    // The first purchase still completes: nobody waits for it, its goods are credited all the same.
    ASSERT_TRUE(world->AnswerSheet(true));
    // The first handler was replaced, so it is never called; the 500 coins of qz_coin_01 arrive
    // without it.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(world->Player().Coin(), 500);
    EXPECT_EQ(world->Player().PayCount, 1);
}

// A store that loses every confirmation: the game was killed before the store heard it.
class LosesConfirmations : public platform::IStore {
public:
    // Takes ownership of the real store and passes calls on to it, apart from confirmations,
    // restores and CanMakePayments.
    explicit LosesConfirmations(std::unique_ptr<platform::IStore> wrapped) : inner(std::move(wrapped)) {}
    void Initialize(const std::vector<platform::StoreProductDefinition>& p, platform::IStoreListener& l) override {
        inner->Initialize(p, l);
    }
    [[nodiscard]] bool IsInitialized() const override { return inner->IsInitialized(); }
    [[nodiscard]] std::vector<platform::StoreProduct> Products() const override { return inner->Products(); }
    [[nodiscard]] std::optional<platform::StoreProduct> Product(const std::string& id) const override {
        return inner->Product(id);
    }
    void Purchase(const std::string& id, const std::string& payload) override { inner->Purchase(id, payload); }
    // Dropping the call leaves the purchase owed in the wrapped store, which delivers it again at
    // the next start.
    void ConfirmPendingPurchase(const std::string&) override {}
    void RestoreTransactions() override {}
    [[nodiscard]] std::optional<platform::SubscriptionInfo> GetSubscriptionInfo(const std::string& id) override {
        return inner->GetSubscriptionInfo(id);
    }
    [[nodiscard]] bool CanMakePayments() const override { return true; }

private:
    std::unique_ptr<platform::IStore> inner;
};

// The cast works only when the manager holds the desktop store directly. With LosesConfirmations
// around it the cast gives null, so call this only after a restart with the plain store.
std::size_t Owed(StoreWorld& world) {
    return dynamic_cast<platform::DesktopTestStore*>(world.iap->Store())->OwedPurchases().size();
}

TEST_F(Purchases, AKillBeforeTheCreditFinishedIsCreditedOnceAtTheNextStart) {
    // Thrown from the success handler, this skips whatever would follow it, as a kill would: the
    // coins are in, but the payment is not counted and the store is not told.
    struct Killed {};
    ASSERT_TRUE(world->iap->BuyProduct(
        "qz_coin_03",
        [&](const IAPManager::PurchaseEvent&) {
            ShopListItem::OnPurchaseSuccessed(world->rows[3]);  // 750 coins credited...
            throw Killed{};                                     // ...and the game dies
        },
        {}));
    ASSERT_NE(StoreSheet::Current(), nullptr);
    // The sheet is answered directly instead of by a pointer tap, so the exception comes straight
    // out of this call and not through the runner.
    EXPECT_THROW(StoreSheet::Current()->Answer(true), Killed);
    EXPECT_EQ(world->Player().Coin(), 750);
    EXPECT_EQ(world->Player().PayCount, 0);
    EXPECT_EQ(Owed(*world), 1u);

    world->Restart();
    auto* collect = world->Current<PopupItemCollect>();
    ASSERT_NE(collect, nullptr);  // the redelivery shows what arrived
    // The redelivery finishes what was left open: PayCount goes from 0 to 1 and nothing stays
    // owed, but the 750 coins are not added again.
    EXPECT_EQ(world->Player().Coin(), 750);
    EXPECT_EQ(world->Player().PayCount, 1);
    EXPECT_EQ(Owed(*world), 0u);
    // With nothing owed any more, another start delivers nothing and shows no popup.
    world->Restart();
    EXPECT_EQ(world->Player().Coin(), 750);
    EXPECT_EQ(world->Current(), nullptr);
}

TEST_F(Purchases, AKillBeforeTheStoreHeardTheConfirmationCreditsNothingTwice) {
    // The factory is used while the game starts, so the running game is stopped before it is
    // replaced.
    world->Stop();
    IAPManager::storeFactory() = [](platform::StoreEnvironment env) -> std::unique_ptr<platform::IStore> {
        return std::make_unique<LosesConfirmations>(platform::CreateStore(std::move(env)));
    };
    world->Start();
    // Cleared at once, so the restart below gets the plain store while the running game keeps the
    // wrapped one.
    IAPManager::storeFactory() = {};
    TapShopPrice("qz_coin_01");
    ASSERT_TRUE(world->AnswerSheet(true));
    EXPECT_EQ(world->Player().Coin(), 500);
    EXPECT_EQ(world->Player().PayCount, 1);

    world->Restart();
    // The plain store still had the purchase as owed and delivers it again. It is recognised as
    // credited, so no popup opens and the balance stays at 500, but this time the confirmation
    // arrives.
    EXPECT_EQ(world->Current(), nullptr);
    EXPECT_EQ(world->Player().Coin(), 500);
    EXPECT_EQ(world->Player().PayCount, 1);
    EXPECT_EQ(Owed(*world), 0u);
}

}  // namespace

namespace {

TEST_F(Purchases, PurchasesApprovedWhileAwayAreAllCreditedAtTheNextStart) {
    settings.Set("store_fail", "pending");
    for (const char* product : {"qz_coin_01", "qz_coin_03"}) {
        ASSERT_TRUE(world->iap->BuyProduct(product, {}, {}));
        ASSERT_TRUE(world->AnswerSheet(true));
    }
    // In pending mode, accepting the sheet is not yet a completed purchase, so nothing is
    // credited.
    EXPECT_EQ(world->Player().Coin(), 0);
    settings.Set("store_fail", "");
    world->Restart();
    // Both arrive in the same moment: one collect popup shows, both are credited.
    ASSERT_NE(world->Current<PopupItemCollect>(), nullptr);
    EXPECT_EQ(world->Player().Coin(), 500 + 750);
    EXPECT_EQ(world->Player().PayCount, 2);
    EXPECT_EQ(Owed(*world), 0u);
}

}  // namespace

namespace {

TEST_F(Purchases, AFailedStoreStartIsRetriedWhenTheConnectionIsVerified) {
    settings.Set("store_fail", "init");
    world->Restart();
    ASSERT_TRUE(world->iap->IsStoreInitFailed);
    auto& checker = IRVManager::Instance().Checker();
    // Waits for a running connection check to end, so that it cannot interfere with the statuses
    // set below.
    world->runner->StepUntil([&] { return !checker.Checking(); });
    // From here the store could start, so a failure that remains after the Offline status shows
    // that no retry was made.
    settings.Set("store_fail", "");
    checker.SetStatus(platform::NetStatus::Offline);
    EXPECT_TRUE(world->iap->IsStoreInitFailed);  // only a verified connection retries
    checker.SetStatus(platform::NetStatus::Verified);
    // No step runs after SetStatus, so the retry has to complete within that call.
    EXPECT_TRUE(world->iap->IsStoreInitialized);
    EXPECT_FALSE(world->iap->IsStoreInitFailed);
    EXPECT_EQ(world->iap->m_SelectedItemIndex, 0);
    EXPECT_TRUE(world->iap->BuyProduct("qz_coin_01", {}, {}));
}

}  // namespace

namespace {

// The language decides the separators and the side of the currency sign: 0.99 EUR is 0,99 with the
// sign behind it in French, but has the sign in front and a point in English.
TEST(LocalePrice, EachLocaleWritesTheCurrencyItsWay) {
    struct Case {
        const char* amount;
        const char* currency;
        const char* language;
        const char* shown;
    };
    // Amounts are filled up to the currency's decimals: 1234.5 EUR shows two, 1200 KRW none.
    // French groups thousands with a narrow no-break space (U+202F). Text that is no number and
    // negative amounts give an empty string.
    const Case cases[] = {{"0.99", "USD", "en", "$0.99"},          {"0.99", "EUR", "fr", "0,99 \u20ac"},
                          {"0.99", "EUR", "en", "\u20ac0.99"},     {"1234.5", "EUR", "de", "1.234,50 \u20ac"},
                          {"1234.5", "EUR", "fr", "1\u202f234,50 \u20ac"},
                          {"1200", "KRW", "ko", "\u20a91,200"},    {"69.99", "USD", "ko", "$69.99"},
                          {"4.99", "CHF", "en", "CHF 4.99"},       {"4.99", "CHF", "de", "4,99 CHF"},
                          {"free", "USD", "en", ""},               {"-1", "USD", "en", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(LocalePrice::Format(c.amount, c.currency, c.language), c.shown) << c.amount << " " << c.language;
}

// The shop shows the store catalogue's amount and currency as the player's locale writes them.
TEST(LocalePrice, TheShopShowsTheStoresCatalogueInThePlayersLocale) {
    ScopedSettings settings({{"locale", "de_DE"}});
    TempFolder dir;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // world starts and the store reads it.
    std::ofstream(dir.path / platform::DesktopTestStore::PRODUCTS_FILE)
        << R"({"currency": "EUR", "products": [{"id": "qz_coin_01", "price": "1.09"}]})";
    StoreWorld world(dir.path);
    auto* shop = world.Open<PopupShop>(GamePopup::PopupShop);
    ASSERT_NE(shop, nullptr);
    // Stays empty if the product is not listed, which makes the comparison below fail.
    std::string shown;
    for (auto& item : shop->shopListItems)
        if (ShopListItem* r = item.Get(); r && r->row && r->row->aos_product_id == "qz_coin_01") shown = r->price->GetText();
    // The shop table says 0.99 for this product, so 1,09 proves that the amount comes from the
    // store's catalogue.
    EXPECT_EQ(shown, "1,09 \u20ac");
}

}  // namespace
