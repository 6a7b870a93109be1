/*
 * Connects the game to the platform store and carries each purchase from order to confirmation.
 * Awake builds the store, Start and the reconnect callback run Initialize, and Update drives the
 * store and retries held purchases. The store answers through the listener methods:
 * ProcessPurchase sends an order either to the screen that asked or to DeliverUnrequested, and
 * both end in Finish, which credits, records, reports and confirms in that order. Subscription
 * checks use the store when it is ready and the ledger's remembered expiry otherwise.
 */
#include "monetisation/IAPManager.h"

#include "analytics/FBAppEvent.h"

#include <charconv>
#include <cstdio>

#include "economy/PlayerDataManager.h"
#include "economy/PopupItemCollect.h"
#include "engine/App.h"
#include "monetisation/PurchaseLedger.h"
#include "monetisation/ShopRowItems.h"
#include "monetisation/StoreSheet.h"
#include "monetisation/SubscriptionLedger.h"
#include "server/GameDataLoader.h"
#include "server/IAPPayLogger.h"
#include "server/IRVManager.h"
#include "shell/PopupManager.h"

namespace {
// Gives the factory a type of its own, by which the app state can tell it apart.
struct InstalledStoreFactory {
    IAPManager::StoreFactory factory;
};
}  // namespace

// Empty until someone installs a factory; Awake then falls back to the platform's own store.
IAPManager::StoreFactory& IAPManager::storeFactory() {
    return engine::AppState<InstalledStoreFactory>().factory;
}

namespace {

// Shares its index with productIds, productTypes and priceDollar, so all four must keep the same
// order.
constexpr const char* DEFAULT_TITLES[IAPManager::PRODUCT_COUNT] = {
    "Handful of Coins", "Pouch of Coins", "Bag of Coins", "Chest of Coins", "Vault of Coins",
    "Treasury of Coins", "Rotate Mode", "Starter Pack", "Unlock Pack", "Premium Subscription"};

// Works on whole cents to avoid rounding: "6999" gives 69 and 99, so "69.99", and "99" gives
// "0.99". The two-digit padding keeps 205 from becoming "2.5". Text without a leading number
// leaves value at 0 and yields "0.00".
std::string CentsToDollars(const char* cents) {
    int value = 0;
    const std::string_view text(cents);
    std::from_chars(text.data(), text.data() + text.size(), value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%02d", value / 100, value % 100);
    return buf;
}

// A pack id carried with an unlock purchase: short, letters, digits, '_' and '-' only.
bool IsPackId(const std::string& id) {
    // The id becomes part of a preference key, hence the limits on length and characters. The cast
    // matters because isalnum is undefined for negative char values.
    if (id.empty() || id.size() > 32) return false;
    for (char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

}  // namespace

std::vector<platform::StoreProductDefinition> IAPManager::Catalogue() {
    std::vector<platform::StoreProductDefinition> out;
    for (int i = 0; i < PRODUCT_COUNT; ++i)
        out.push_back({productIds[i], productTypes[i], DEFAULT_TITLES[i], CentsToDollars(priceDollar[i])});
    return out;
}

// Returns -1 for an unknown id, so callers must test the result before indexing the catalogue
// arrays.
int IAPManager::CatalogueIndex(const std::string& productId) {
    for (int i = 0; i < PRODUCT_COUNT; ++i)
        if (productId == productIds[i]) return i;
    return -1;
}

void IAPManager::Awake() {
    platform::StoreEnvironment env;
    if (engine::App* app = engine::App::CurrentOrNull()) {
        env.dataDir = app->DataDir();
        // Holds the plain app pointer, so the store must not ask for the time once the app is
        // gone.
        env.now = [app] { return app->GetClock().UtcNow(); };
    }
    env.confirm = [](const platform::StoreProduct& product, std::function<void(bool)> answer) {
        StoreSheet::Show(product, std::move(answer));
    };
    store = storeFactory() ? storeFactory()(std::move(env)) : platform::CreateStore(std::move(env));
    IOSCanMakePayments = store && store->CanMakePayments();
    // The watcher may call back after this component is destroyed, so it holds only a weak
    // reference. The flags limit a restart to a start that has failed, leaving a running or still
    // pending one alone.
    engine::Weak<IAPManager> weak(this);
    IRVManager::Instance().SetStoreReconnect([weak] {
        IAPManager* manager = weak.Get();
        if (manager && !manager->IsStoreInitialized && manager->IsStoreInitFailed) manager->Initialize();
    });
}

void IAPManager::Start() {
    if (!started) {
        started = true;
        Initialize();
    }
}

void IAPManager::Initialize() {
    if (!store) return;
    // An order that began crediting but never finished is undone before the store redelivers it.
    PurchaseLedger::Recover();
    // Held purchases were never confirmed, so the store delivers them again after the restart;
    // keeping them here would queue the same order twice.
    waiting.clear();
    store->Initialize(Catalogue(), *this);
}

void IAPManager::Update() {
    if (!store) return;
    store->Update();
    // Held purchases go out in arrival order. The first one that still cannot be delivered stops
    // the loop and stays at the front for the next frame.
    while (!waiting.empty()) {
        const PurchaseEvent next = waiting.front();
        if (!DeliverUnrequested(next)) break;
        waiting.pop_front();
    }
}

std::optional<platform::StoreProduct> IAPManager::GetProduct(int storeIdIndex) const {
    if (!store || !IsStoreInitialized || storeIdIndex < 0 || storeIdIndex >= PRODUCT_COUNT) return std::nullopt;
    return store->Product(productIds[storeIdIndex]);
}

bool IAPManager::BuyProduct(const std::string& productId, SuccessCallback success, FailCallback fail,
                            const std::string& payload) {
    if (!store || !IsStoreInitialized) return false;
    // Index, flag and callbacks are set before the store is called, because ProcessPurchase
    // matches the answer against them, even one that arrives during the call.
    if (const int index = CatalogueIndex(productId); index >= 0) m_SelectedItemIndex = index;
    m_PurchaseInProgress = true;
    actionPurchaseSuccess = std::move(success);
    actionPurchaseFail = std::move(fail);
    store->Purchase(productId, payload);
    return true;
}

bool IAPManager::BuyProduct(int storeIdIndex, SuccessCallback success, FailCallback fail,
                            const std::string& payload) {
    if (storeIdIndex < 0 || storeIdIndex >= PRODUCT_COUNT) return false;
    return BuyProduct(productIds[storeIdIndex], std::move(success), std::move(fail), payload);
}

void IAPManager::RestorePurchases() {
    if (store && IsStoreInitialized) store->RestoreTransactions();
}

void IAPManager::OnInitialized() {
    if (store && !store->Products().empty()) m_SelectedItemIndex = 0;
    // Must be set before the recheck below, or CheckSubscription would answer from the remembered
    // state again.
    IsStoreInitialized = true;
    IsStoreInitFailed = false;
    // The game went on with the last known subscription state; now the store can say.
    if (recheckWhenReady) (void)CheckSubscription();
}

void IAPManager::OnInitializeFailed(platform::StoreInitFailure reason) {
    std::fprintf(stderr, "store: start failed (%s)\n", platform::ToString(reason));
    IsStoreInitialized = false;
    IsStoreInitFailed = true;
}

namespace {

// The kind of goods a product is, as the app-event reports name it.
std::string PurchaseReportType(const std::string& productId) {
    if (productId == "qz_pack_starter") return "StarterPack";
    if (productId == "qz_pack_ratate") return "RotatePackage";
    if (productId == "qz_pack_unlock") return "UnlockPackage";
    if (productId == "qz_pack_subscribe") return "Subscribe";
    return "CoinShop";
}

}  // namespace

// May be called several times for one order. The ledger check comes first, so a repeat is
// confirmed without handing out goods again.
void IAPManager::ProcessPurchase(const PurchaseEvent& purchase) {
    const int index = CatalogueIndex(purchase.productId);
    // Redelivery of an order already credited: only the confirmation was missing.
    if (PurchaseLedger::IsCredited(purchase.orderId)) {
        if (store) store->ConfirmPendingPurchase(purchase.orderId);
        return;
    }
    // Only a purchase matching the product being bought goes to the waiting screen. Any other,
    // such as an old order redelivered while a purchase is open, takes the path without a screen
    // and leaves the callbacks in place.
    const bool requested = m_PurchaseInProgress && actionPurchaseSuccess && index >= 0 &&
                           index == m_SelectedItemIndex;
    if (requested) {
        m_PurchaseInProgress = false;
        // The callback is moved out and the members cleared before it runs, so it can start
        // another purchase without that one's state being wiped afterwards.
        SuccessCallback success = std::move(actionPurchaseSuccess);
        actionPurchaseSuccess = {};
        actionPurchaseFail = {};
        Finish(purchase, index, [&] { success(purchase); });
        return;
    }
    // Not confirmed while it waits, so the store still has the order if the game exits first.
    if (!DeliverUnrequested(purchase)) waiting.push_back(purchase);
}

// Has three outcomes: a step that grants something, an empty step when there is nothing to grant
// here, and no step when the purchase must wait. Nothing is granted until the caller runs the
// step, which lets Finish open the ledger entry first.
std::optional<std::function<void()>> IAPManager::Goods(const PurchaseEvent& purchase) {
    const int index = CatalogueIndex(purchase.productId);
    const std::string id = purchase.productId;
    if (id == "qz_pack_ratate") return [] { PlayerDataManager::Instance().SetRotateModeEnabled(); };
    if (id == "qz_pack_unlock") {
        const std::string pack = purchase.payload;
        return [pack] {
            if (!IsPackId(pack)) return;
            if (engine::App* app = engine::App::CurrentOrNull()) app->GetPrefs().SetString("pue_" + pack, "true");
        };
    }
    // The subscription is read from the store at every start.
    if (id == SUBSCRIBE_PRODUCT_ID || index < 0) return [] {};
    // Tested after the products above because those do not need the shop table and can be
    // delivered without it.
    if (GameDataLoader::shopDatas().empty()) return std::nullopt;
    const std::optional<PacketDataSpecShop> row = ShopRowItems::FindSingleRow(id);
    const bool starter = id == "qz_pack_starter";
    // The row is captured by value, so the step does not depend on the table when it runs. The
    // starter flag is set even if no row was found.
    return [row, starter] {
        if (starter) PlayerDataManager::Instance().SetPurchasedStarterPack();
        if (!row) return;
        const EventData pairs = ShopRowItems::ItemPairs(*row);
        if (!pairs.empty())
            (void)ShopRowItems::Collect(pairs, starter ? ITEM_GET_PATH::StarterPack : ITEM_GET_PATH::Shop);
    };
}

// Grants the goods and nothing else: ledger, reports and confirmation belong to Finish. Run it
// from a success callback, which Finish already wraps.
void IAPManager::DeliverGoods(const PurchaseEvent& purchase) {
    if (auto goods = Goods(purchase)) (*goods)();
}

bool IAPManager::DeliverUnrequested(const PurchaseEvent& purchase) {
    std::optional<std::function<void()>> goods = Goods(purchase);
    if (!goods) return false;
    Finish(purchase, CatalogueIndex(purchase.productId), *goods);
    return true;
}

// The order of steps is what keeps crediting single. An exit between Begin and Commit leaves an
// unfinished entry that Recover undoes at the next Initialize; an exit after Commit leaves a
// credited order that only needs confirming.
void IAPManager::Finish(const PurchaseEvent& purchase, int index, const std::function<void()>& deliver) {
    PurchaseLedger::Begin(purchase.orderId);
    deliver();
    PlayerDataManager& player = PlayerDataManager::Instance();
    const std::string listPrice = index >= 0 ? priceDollar[static_cast<std::size_t>(index)] : "";
    int cents = 0;
    const auto [ptr, ec] = std::from_chars(listPrice.data(), listPrice.data() + listPrice.size(), cents);
    // The whole text has to be a number: "199" parses to 199 with ptr at the end and adds 1.99 to
    // the total, whereas trailing characters or an empty price leave the payment uncounted.
    bool priced = !listPrice.empty() && ec == std::errc() && ptr == listPrice.data() + listPrice.size();
    // A subscription is counted by the periods the store charged (none while its free days run,
    // none again for a restored one).
    const bool subscription = index >= 0 && productTypes[static_cast<std::size_t>(index)] ==
                                                platform::StoreProductType::Subscription;
    if (subscription || purchase.restored) priced = false;
    // The payment totals change inside the commit, so they belong to the order's ledger entry.
    PurchaseLedger::Commit(purchase.orderId, [&] {
        if (!priced) return;
        player.PayCount += 1;
        player.PayTotalDollar += static_cast<float>(cents) / 100.0f;
        player.SavePayInfo();
    });

    // These defaults are reported when the store has no details for the product.
    std::string currency = "USD";
    std::string localPrice;
    if (store)
        if (auto product = store->Product(purchase.productId)) {
            currency = product->isoCurrencyCode;
            localPrice = product->localizedPrice;
        }
    if (subscription && store)
        if (auto info = store->GetSubscriptionInfo(purchase.productId)) SubscriptionLedger::CountPaidPeriods(*info, !purchase.restored);
    if (purchase.restored) {
        // Owned already: the goods come back, the payment was reported when it was made.
        if (store) store->ConfirmPendingPurchase(purchase.orderId);
        return;
    }
    // The subscription is reported at each daily gift instead (SubscriptionHelper).
    if (!subscription) FBAppEvent::SendPurchase(PurchaseReportType(purchase.productId), ProductName(purchase.productId));
    if (subscription)
        IAPPayLogger::SendSubscribeIAPLog(purchase.productId, currency, localPrice, listPrice,
                                          PlayerDataManager::GetDeviceID(), purchase.receipt,
                                          SUBSCRIPTION_FREE_DAYS);
    else
        IAPPayLogger::SendIAPLog(purchase.productId, currency, localPrice, listPrice,
                                 PlayerDataManager::GetDeviceID(), purchase.receipt);
    // Comes last so that an order stays open at the store until it is credited and reported. If
    // the game stops before this line, the redelivery is recognised as credited and merely
    // confirmed.
    if (store) store->ConfirmPendingPurchase(purchase.orderId);
}

void IAPManager::OnPurchaseFailed(const std::string& productId, platform::PurchaseFailureReason reason) {
    (void)productId;
    m_PurchaseInProgress = false;
    // Taken out before the members are cleared and called last, so the handler may start a new
    // purchase straight away.
    FailCallback fail = std::move(actionPurchaseFail);
    actionPurchaseSuccess = {};
    actionPurchaseFail = {};
    if (fail) fail(reason);
}

// Falls back in steps: the shop row's name, then the built-in title, then the id itself.
std::string IAPManager::ProductName(const std::string& productId) {
    if (const auto row = ShopRowItems::FindSingleRow(productId); row && !row->product_name.empty())
        return row->product_name;
    const int index = CatalogueIndex(productId);
    return index >= 0 ? DEFAULT_TITLES[index] : productId;
}

// A store answer counts only while it says subscribed; otherwise the remembered expiry is used,
// and only if it still lies in the future.
std::optional<std::chrono::system_clock::time_point> IAPManager::SubscriptionExpiry() {
    if (store && IsStoreInitialized)
        if (auto info = store->GetSubscriptionInfo(SUBSCRIBE_PRODUCT_ID); info && info->subscribed)
            return info->expireDate;
    auto known = SubscriptionLedger::KnownExpiry(SUBSCRIBE_PRODUCT_ID);
    if (known && *known > SubscriptionLedger::UtcNow()) return known;
    return std::nullopt;
}

void IAPManager::RewardRecord(const std::string& productId, bool subscribed) {
    SubscriptionHelper* record = nullptr;
    for (auto& s : subscriptions)
        if (s.ID() == productId) record = &s;
    if (!record) {
        subscriptions.emplace_back(productId);
        // The pointer is taken after the insertion because growing the vector can move its
        // elements.
        record = &subscriptions.back();
    }
    record->IsActivated = subscribed;
    // Only a subscription that is running now earns the gift and the ad-free status.
    for (auto& s : subscriptions)
        if (s.IsActivated) s.GetReward();
}

bool IAPManager::CheckKnownSubscription() {
    bool result = false;
    for (int i = 0; i < PRODUCT_COUNT; ++i) {
        if (productTypes[static_cast<std::size_t>(i)] != platform::StoreProductType::Subscription) continue;
        // A product without a remembered expiry is skipped, but an expired one still goes through
        // RewardRecord, which switches its record off.
        const auto expiry = SubscriptionLedger::KnownExpiry(productIds[static_cast<std::size_t>(i)]);
        if (!expiry) continue;
        const bool subscribed = *expiry > SubscriptionLedger::UtcNow();
        RewardRecord(productIds[static_cast<std::size_t>(i)], subscribed);
        result = result || subscribed;
    }
    return result;
}

bool IAPManager::CheckSubscription() {
    if (!store || !IsStoreInitialized) {
        // Makes OnInitialized repeat this check, since the remembered state may be out of date.
        recheckWhenReady = true;
        return CheckKnownSubscription();
    }
    recheckWhenReady = false;
    bool result = false;
    for (const auto& product : store->Products()) {
        if (product.type != platform::StoreProductType::Subscription) continue;
        const std::optional<platform::SubscriptionInfo> info = store->GetSubscriptionInfo(product.id);
        if (!info) {
            // Never bought here: no receipt, no details, nothing to remember.
            platform::SubscriptionInfo never;
            never.productId = product.id;
            SubscriptionLedger::Remember(never);
            return result;
        }
        // Stores what the store reports so that KnownExpiry can answer when the store is not
        // ready.
        SubscriptionLedger::Remember(*info);
        SubscriptionLedger::CountPaidPeriods(*info);
        RewardRecord(product.id, info->subscribed);
        if (info->subscribed) result = true;
    }
    return result;
}
