// The desktop test store on its own: the catalogue file, signed receipts, every failure mode,
// redelivery of what was not confirmed, deferred purchases, the subscription's clock and damaged
// files.
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "StoreWorld.h"
#include "monetisation/IAPManager.h"
#include "platform/DesktopTestStore.h"

namespace {

using namespace storetest;
using platform::PurchaseFailureReason;

// Writes down the store's callbacks in the order they arrive and confirms nothing by itself, so a
// purchase stays owed until the test confirms it. Reopening a store with a new Recorder therefore
// shows exactly what that start delivered.
struct Recorder : platform::IStoreListener {
    int initialized = 0;
    int initFailed = 0;
    std::vector<platform::StorePurchase> purchases;
    std::vector<PurchaseFailureReason> failures;
    void OnInitialized() override { ++initialized; }
    void OnInitializeFailed(platform::StoreInitFailure) override { ++initFailed; }
    void ProcessPurchase(const platform::StorePurchase& p) override { purchases.push_back(p); }
    void OnPurchaseFailed(const std::string&, PurchaseFailureReason r) override { failures.push_back(r); }
};

// A data folder plus a clock the test moves by hand. The clock callback points at this object, so
// a rig must stay where it was created and outlive the stores that ask it for the time.
struct StoreRig {
    explicit StoreRig(const std::filesystem::path& dir) {
        env.dataDir = dir;
        env.now = [this] { return now; };
    }
    // Opening again on the same rig plays an app restart over the same files. Initialize runs in
    // here, and the tests read the listener straight after, so start-up callbacks and redelivered
    // purchases have arrived by the time this returns. In "store = rig.Open(...)" the new store
    // starts before the old one is destroyed, so it sees only what was already saved, not anything
    // written on destruction.
    std::unique_ptr<platform::DesktopTestStore> Open(Recorder& listener) {
        auto store = std::make_unique<platform::DesktopTestStore>(env);
        store->Initialize(IAPManager::Catalogue(), listener);
        return store;
    }
    platform::StoreEnvironment env;
    std::chrono::system_clock::time_point now = StoreWorld::MorningStart();
};

// Follows one catalogue file through three starts: written with defaults, edited by hand, then cut
// off in the middle.
TEST(DesktopTestStore, CatalogueFileStartsWithTheDefaultsAndItsPricesAreUsed) {
    ScopedSettings settings;
    TempFolder dir;
    StoreRig rig(dir.path);
    Recorder r;
    auto store = rig.Open(r);
    ASSERT_EQ(r.initialized, 1);
    ASSERT_EQ(store->Products().size(), 10u);
    EXPECT_EQ(store->Product("qz_coin_04")->localizedPrice, "4.99");
    EXPECT_EQ(store->Product("qz_coin_06")->localizedPrice, "69.99");
    EXPECT_EQ(store->Product("qz_pack_subscribe")->type, platform::StoreProductType::Subscription);

    // Edit a price (and add rubbish); the next start sells at the new price, ignores the rest.
    const auto file = dir.path / platform::DesktopTestStore::PRODUCTS_FILE;
    auto j = nlohmann::json::parse(std::ifstream(file));
    // One usable price, one that is not a number and, below, an id outside the catalogue, to show
    // that entries are judged one by one.
    for (auto& p : j["products"]) {
        if (p["id"] == "qz_coin_01") p["price"] = "1.49";
        if (p["id"] == "qz_coin_02") p["price"] = "free";
    }
    j["products"].push_back({{"id", "not_ours"}, {"price", "0.01"}});
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before the next Open reads it.
    std::ofstream(file) << j.dump();
    Recorder r2;
    store = rig.Open(r2);
    EXPECT_EQ(store->Product("qz_coin_01")->localizedPrice, "1.49");
    EXPECT_EQ(store->Product("qz_coin_01")->localizedPriceString, "1.49$");
    // The unusable price falls back to this product's default, while the good edit beside it is
    // still taken.
    EXPECT_EQ(store->Product("qz_coin_02")->localizedPrice, "1.99");
    EXPECT_FALSE(store->Product("not_ours"));

    // A damaged file is set aside and the defaults come back.
    std::ofstream(file) << "{\"products\": [";
    Recorder r3;
    store = rig.Open(r3);
    EXPECT_EQ(r3.initialized, 1);
    // The earlier edit to 1.49 is gone as well: a file that cannot be parsed loses all its prices,
    // not just the broken part.
    EXPECT_EQ(store->Product("qz_coin_01")->localizedPrice, "0.99");
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".damaged"));
}

// Verification needs only the receipt text and the key, no open store. It has to fail for another
// key and for a changed payload.
TEST(DesktopTestStore, ReceiptsAreSignedWithTheKeyOfTheSettings) {
    ScopedSettings settings({{"store_receipt_key", "k-one"}});
    TempFolder dir;
    StoreRig rig(dir.path);
    Recorder r;
    auto store = rig.Open(r);
    store->Purchase("qz_coin_01", "");
    ASSERT_EQ(r.purchases.size(), 1u);
    const std::string receipt = r.purchases[0].receipt;
    EXPECT_TRUE(platform::DesktopTestStore::VerifyReceipt(receipt, "k-one"));
    EXPECT_FALSE(platform::DesktopTestStore::VerifyReceipt(receipt, "k-two"));
    auto j = nlohmann::json::parse(receipt);
    std::string payload = j["payload"];
    // Both ids are ten characters long, so the payload keeps its length and form and only the
    // signature can reveal the swap.
    payload.replace(payload.find("qz_coin_01"), 10, "qz_coin_06");
    j["payload"] = payload;
    EXPECT_FALSE(platform::DesktopTestStore::VerifyReceipt(j.dump(), "k-one"));
    EXPECT_NE(receipt.find(r.purchases[0].orderId), std::string::npos);
}

// The first three modes let the store start and then fail a purchase; "init" fails the start
// itself and is therefore handled after the loop.
TEST(DesktopTestStore, EveryFailureModeReachesItsBranch) {
    struct Case {
        const char* mode;
        PurchaseFailureReason reason;
    };
    const Case cases[] = {{"purchase", PurchaseFailureReason::PurchasingUnavailable},
                          {"network", PurchaseFailureReason::NetworkError},
                          {"cancel", PurchaseFailureReason::UserCancelled}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Set before the store opens, with a new folder for each mode, so no state passes from one
        // case to the next.
        ScopedSettings settings({{"store_fail", c.mode}});
        TempFolder dir;
        StoreRig rig(dir.path);
        Recorder r;
        auto store = rig.Open(r);
        store->Purchase("qz_coin_01", "");
        EXPECT_TRUE(r.purchases.empty());
        ASSERT_EQ(r.failures.size(), 1u);
        EXPECT_EQ(r.failures[0], c.reason);
        // A failed purchase leaves nothing owed, otherwise the next start would deliver goods that
        // were never bought.
        EXPECT_TRUE(store->OwedPurchases().empty());
    }
    ScopedSettings settings({{"store_fail", "init"}});
    TempFolder dir;
    StoreRig rig(dir.path);
    Recorder r;
    auto store = rig.Open(r);
    EXPECT_EQ(r.initFailed, 1);
    EXPECT_FALSE(store->IsInitialized());
    store->Purchase("qz_coin_01", "");
    // Comparing the whole list also proves that the refusal was reported exactly once.
    EXPECT_EQ(r.failures, std::vector<PurchaseFailureReason>{PurchaseFailureReason::PurchasingUnavailable});
    // An unknown product on a store that never started: nothing is checked afterwards, the call
    // only has to return.
    store->Purchase("no_such_product", "");
}

// Three starts over one folder. The first leaves one purchase unconfirmed and one deferred, the
// second delivers only the unconfirmed one, and the third delivers both.
TEST(DesktopTestStore, UnconfirmedAndDeferredPurchasesArriveAtTheNextStart) {
    ScopedSettings settings;
    TempFolder dir;
    StoreRig rig(dir.path);
    {
        Recorder r;
        auto store = rig.Open(r);
        store->Purchase("qz_coin_01", "");
        store->Purchase("qz_coin_02", "");
        ASSERT_EQ(r.purchases.size(), 2u);
        // Confirms the second order only, so qz_coin_01 stays owed when this block ends and its
        // store is destroyed.
        store->ConfirmPendingPurchase(r.purchases[1].orderId);
        // Owed and not yet confirmed: buying it again waits for the first.
        store->Purchase("qz_coin_01", "");
        EXPECT_EQ(r.failures, std::vector<PurchaseFailureReason>{PurchaseFailureReason::ExistingPurchasePending});
        settings.Set("store_fail", "pending");
        store->Purchase("qz_pack_unlock", "pack7");
        // A deferred purchase is neither delivered nor failed; it shows up only in DeferredCount.
        EXPECT_EQ(r.purchases.size(), 2u);
        EXPECT_EQ(store->DeferredCount(), 1u);
        store->Purchase("qz_pack_unlock", "pack7");
        // Uses back() because the refusal of qz_coin_01 is already in the list. Waiting for
        // approval blocks a second purchase just as an unconfirmed one does.
        EXPECT_EQ(r.failures.back(), PurchaseFailureReason::ExistingPurchasePending);
    }
    // Declared outside the blocks so that the order id seen at the second start can be compared at
    // the third.
    std::string firstOrder;
    {
        // Still waiting for approval: only the unconfirmed one comes again.
        Recorder r;
        auto store = rig.Open(r);
        ASSERT_EQ(r.purchases.size(), 1u);
        EXPECT_EQ(r.purchases[0].productId, "qz_coin_01");
        firstOrder = r.purchases[0].orderId;
    }
    // The mode is no longer "pending", so the next start treats the deferred purchase as approved.
    settings.Set("store_fail", "");
    Recorder r;
    auto store = rig.Open(r);
    ASSERT_EQ(r.purchases.size(), 2u);
    EXPECT_EQ(r.purchases[0].productId, "qz_coin_01");
    // Redelivery keeps the order id, which lets a receiver recognise a purchase it has already
    // handled.
    EXPECT_EQ(r.purchases[0].orderId, firstOrder);
    EXPECT_EQ(r.purchases[1].productId, "qz_pack_unlock");
    // The payload says which pack was paid for, so it has to survive the restarts together with
    // the deferred purchase.
    EXPECT_EQ(r.purchases[1].payload, "pack7");
    for (const auto& p : r.purchases) store->ConfirmPendingPurchase(p.orderId);
    Recorder again;
    store = rig.Open(again);
    EXPECT_TRUE(again.purchases.empty());
}

TEST(DesktopTestStore, SubscriptionRenewsOrLapsesByTheClock) {
    // One period is 86400 seconds, that is 24 hours.
    ScopedSettings settings({{"store_subscription_seconds", "86400"}});
    TempFolder dir;
    StoreRig rig(dir.path);
    Recorder r;
    auto store = rig.Open(r);
    // Before any purchase there is no information at all, which differs from the lapsed state at
    // the end of this test, where information exists but subscribed is false.
    EXPECT_FALSE(store->GetSubscriptionInfo("qz_pack_subscribe"));
    EXPECT_FALSE(store->Product("qz_pack_subscribe")->hasReceipt);
    store->Purchase("qz_pack_subscribe", "");
    ASSERT_EQ(r.purchases.size(), 1u);
    store->ConfirmPendingPurchase(r.purchases[0].orderId);
    EXPECT_TRUE(store->Product("qz_pack_subscribe")->hasReceipt);
    EXPECT_TRUE(store->GetSubscriptionInfo("qz_pack_subscribe")->subscribed);

    // Three periods later it has renewed and still runs (also after a restart).
    rig.now += std::chrono::hours(24 * 3 + 1);
    Recorder r2;
    store = rig.Open(r2);
    auto info = store->GetSubscriptionInfo("qz_pack_subscribe");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->subscribed);
    EXPECT_GT(info->expireDate, rig.now);

    // Without renewal it lapses once the period is over.
    settings.Set("store_subscription_renews", "0");
    // A full period further on, which is past the end of whichever period was running. The same
    // store is asked without reopening, so both the renewal setting and the clock take effect
    // while it is open.
    rig.now += std::chrono::hours(24);
    info = store->GetSubscriptionInfo("qz_pack_subscribe");
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->subscribed);
}

// The texts are a cut-off object, 2 << 20 (2097152) blanks, valid JSON that is an array, owed
// entries with an unknown product and a bare number, and a subscription whose expiry lies near the
// lower limit of a signed 64-bit integer.
TEST(DesktopTestStore, DamagedOrHugeStateIsSetAsideWithoutLosingTheCatalogue) {
    ScopedSettings settings;
    for (const std::string& text : {std::string("{\"owed\": [{\"order_id\": 5"), std::string(2 << 20, ' '),
                                    std::string("[1,2,3]"),
                                    std::string(R"({"owed": [{"order_id": "x", "product_id": "nope"}, 7]})"),
                                    std::string(R"({"subscriptions": {"qz_pack_subscribe": {"purchased": 1,
                                        "expires": -9000000000000000000}}})")}) {
        TempFolder dir;
        // Written before the rig opens its store, so the very first start meets the damaged state.
        std::ofstream(dir.path / platform::DesktopTestStore::STATE_FILE) << text;
        StoreRig rig(dir.path);
        Recorder r;
        auto store = rig.Open(r);
        // Bad state must not stop the store from starting, nor deliver an entry that names no real
        // product.
        EXPECT_EQ(r.initialized, 1);
        EXPECT_TRUE(r.purchases.empty());
        EXPECT_EQ(store->Products().size(), 10u);
        // A damaged period renews from the clock instead of overflowing.
        if (auto info = store->GetSubscriptionInfo("qz_pack_subscribe")) {
            // Of these texts only the last names a subscription, so the others pass without
            // entering this branch.
            EXPECT_TRUE(info->subscribed);
        }
    }
}

}  // namespace

namespace {

// The first subscription of an account starts with free days: nothing is charged before they end,
// a cancelled trial never is, and a running subscription is not sold again.
TEST(DesktopTestStore, TheSubscriptionStartsFreeAndIsNotSoldTwice) {
    // Runs the same trial twice, once renewing and once cancelled; the two must differ only after
    // the free days.
    for (const bool renews : {true, false}) {
        SCOPED_TRACE(renews ? "renews" : "cancelled");
        ScopedSettings settings({{"store_subscription_renews", renews ? "1" : "0"}});
        TempFolder dir;
        StoreRig rig(dir.path);
        Recorder r;
        auto store = rig.Open(r);
        store->Purchase("qz_pack_subscribe", "");
        ASSERT_EQ(r.purchases.size(), 1u);
        store->ConfirmPendingPurchase(r.purchases[0].orderId);
        auto info = store->GetSubscriptionInfo("qz_pack_subscribe");
        ASSERT_TRUE(info);
        EXPECT_TRUE(info->isFreeTrial);
        EXPECT_EQ(info->paidPeriods, 0);
        // The clock has not moved since the purchase, so the end is exactly 72 hours ahead.
        EXPECT_EQ(info->expireDate, rig.now + std::chrono::hours(24 * 3));

        // Trial days already count as owning the subscription: the second attempt is refused and
        // no purchase is added.
        store->Purchase("qz_pack_subscribe", "");
        EXPECT_EQ(r.purchases.size(), 1u);
        EXPECT_EQ(r.failures, std::vector<PurchaseFailureReason>{PurchaseFailureReason::AlreadyOwned});

        // 73 hours is one hour past the trial. With renewal the subscription runs on with one paid
        // period; without it, it has ended with none.
        rig.now += std::chrono::hours(24 * 3 + 1);
        info = store->GetSubscriptionInfo("qz_pack_subscribe");
        ASSERT_TRUE(info);
        EXPECT_EQ(info->subscribed, renews);
        EXPECT_FALSE(info->isFreeTrial);
        EXPECT_EQ(info->paidPeriods, renews ? 1 : 0);
    }
}

// The store account keeps what it owns: a fresh data folder of the same account gets the
// subscription back (same order, marked as restored); another account gets nothing.
TEST(DesktopTestStore, RestoreBringsTheSubscriptionBackOnAFreshFolderOfTheSameAccount) {
    // Shared by all three rigs below, while each has its own data folder; what passes between them
    // can only come from here.
    TempFolder accounts;
    ScopedSettings settings({{"store_accounts_dir", accounts.path.string().c_str()}, {"store_account", "ana"}});
    TempFolder first;
    StoreRig rig(first.path);
    Recorder bought;
    auto store = rig.Open(bought);
    store->Purchase("qz_pack_subscribe", "");
    ASSERT_EQ(bought.purchases.size(), 1u);
    store->ConfirmPendingPurchase(bought.purchases[0].orderId);

    TempFolder fresh;
    StoreRig rig2(fresh.path);
    Recorder r;
    store = rig2.Open(r);
    // Opening on a fresh folder does not bring the subscription over by itself; that takes
    // RestoreTransactions.
    EXPECT_FALSE(store->GetSubscriptionInfo("qz_pack_subscribe"));
    store->Purchase("qz_pack_subscribe", "");  // the account holds it already
    EXPECT_EQ(r.failures, std::vector<PurchaseFailureReason>{PurchaseFailureReason::AlreadyOwned});
    store->RestoreTransactions();
    ASSERT_EQ(r.purchases.size(), 1u);
    // The same order id shows that this is the original purchase again rather than a new sale.
    EXPECT_EQ(r.purchases[0].orderId, bought.purchases[0].orderId);
    EXPECT_TRUE(r.purchases[0].restored);
    ASSERT_TRUE(store->GetSubscriptionInfo("qz_pack_subscribe"));
    // Nothing was confirmed on this store, so a restored subscription counts as soon as it is
    // delivered.
    EXPECT_TRUE(store->GetSubscriptionInfo("qz_pack_subscribe")->subscribed);

    // A different account, with a name that contains a path step upwards; set before rig3 opens
    // its store.
    settings.Set("store_account", "../ben");
    TempFolder other;
    StoreRig rig3(other.path);
    Recorder nothing;
    store = rig3.Open(nothing);
    store->RestoreTransactions();
    EXPECT_TRUE(nothing.purchases.empty());
    // Looks at the direct entries of the folder above the accounts folder, where a file would land
    // if the name could lead out of it.
    for (const auto& entry : std::filesystem::directory_iterator(accounts.path.parent_path()))
        EXPECT_NE(entry.path().filename(), "store_account-ben.json");  // the name stays in its folder
}

}  // namespace
