#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "monetisation/SubscriptionHelper.h"
#include "platform/IStore.h"
#include "shell/MonoSingleton.h"

// The game's side of the store: the fixed catalogue, the store connection (restarted by the
// reachability watcher after a failed start), purchases on behalf of the screens, and the
// completed purchase's report to the server and the payment statistics. Every delivered purchase
// is credited exactly once (PurchaseLedger) and then confirmed to the store.
//
//   IAPManager::Instance().BuyProduct("qz_coin_01", onSuccess, onFail);   // false: store not ready
class IAPManager : public MonoSingleton<IAPManager>, public platform::IStoreListener {
public:
    using PurchaseEvent = platform::StorePurchase;
    using SuccessCallback = std::function<void(const PurchaseEvent&)>;
    using FailCallback = std::function<void(platform::PurchaseFailureReason)>;

    static constexpr int PRODUCT_COUNT = 10;
    static constexpr std::array<const char*, PRODUCT_COUNT> productIds = {
        "qz_coin_01", "qz_coin_02",     "qz_coin_03",      "qz_coin_04",     "qz_coin_05",
        "qz_coin_06", "qz_pack_ratate", "qz_pack_starter", "qz_pack_unlock", "qz_pack_subscribe"};
    static constexpr std::array<platform::StoreProductType, PRODUCT_COUNT> productTypes = {
        platform::StoreProductType::Consumable, platform::StoreProductType::Consumable,
        platform::StoreProductType::Consumable, platform::StoreProductType::Consumable,
        platform::StoreProductType::Consumable, platform::StoreProductType::Consumable,
        platform::StoreProductType::Consumable, platform::StoreProductType::Consumable,
        platform::StoreProductType::Consumable, platform::StoreProductType::Subscription};
    // List prices in US cents, as text.
    static constexpr std::array<const char*, PRODUCT_COUNT> priceDollar = {"99",  "199", "299", "499", "999",
                                                                           "6999", "999", "99",  "199", "499"};
    static constexpr const char* SUBSCRIBE_PRODUCT_ID = "qz_pack_subscribe";
    // Free days reported with every subscription purchase.
    static constexpr int SUBSCRIPTION_FREE_DAYS = 3;

    int m_SelectedItemIndex = -1;
    bool m_PurchaseInProgress = false;
    SuccessCallback actionPurchaseSuccess;
    FailCallback actionPurchaseFail;
    bool IOSCanMakePayments = true;
    bool IsStoreInitialized = false;
    bool IsStoreInitFailed = false;
    std::vector<SubscriptionHelper> subscriptions;

    // Builds the store of this build (a test may install another factory for its app before the
    // component is created).
    using StoreFactory = std::function<std::unique_ptr<platform::IStore>(platform::StoreEnvironment)>;
    [[nodiscard]] static StoreFactory& storeFactory();

    void Awake() override;
    void Start() override;
    void Update() override;

    // Starts the store connection again with the same catalogue.
    void Initialize();
    [[nodiscard]] std::optional<platform::StoreProduct> GetProduct(int storeIdIndex) const;
    // False before the store is ready. payload travels with the purchase (a pack id, say), so
    // that a purchase redelivered after a restart still knows what it was for.
    bool BuyProduct(const std::string& productId, SuccessCallback success, FailCallback fail,
                    const std::string& payload = {});
    bool BuyProduct(int storeIdIndex, SuccessCallback success, FailCallback fail,
                    const std::string& payload = {});
    void RestorePurchases();
    // True when a subscription product is currently subscribed; rewards the active records. With
    // the store not ready it answers from the last known state (below) and checks again as soon
    // as the store starts.
    bool CheckSubscription();
    // The running subscription's end (the renewal date), from the store or the last known state.
    [[nodiscard]] std::optional<std::chrono::system_clock::time_point> SubscriptionExpiry();
    // The shop row's product name of a store product (the catalogue title without a row).
    [[nodiscard]] static std::string ProductName(const std::string& productId);

    [[nodiscard]] static int CatalogueIndex(const std::string& productId);
    [[nodiscard]] platform::IStore* Store() { return store.get(); }
    // The catalogue as store definitions (titles and prices are the store file's defaults).
    [[nodiscard]] static std::vector<platform::StoreProductDefinition> Catalogue();

    // Store callbacks.
    void OnInitialized() override;
    void OnInitializeFailed(platform::StoreInitFailure reason) override;
    void ProcessPurchase(const PurchaseEvent& purchase) override;
    void OnPurchaseFailed(const std::string& productId, platform::PurchaseFailureReason reason) override;

    // Delivers a purchase's goods without any screen (the asking screen was closed meanwhile).
    void DeliverGoods(const PurchaseEvent& purchase);

private:
    // The goods of a purchase as a step to run; none while they cannot be delivered yet (the
    // shop table is not loaded).
    [[nodiscard]] static std::optional<std::function<void()>> Goods(const PurchaseEvent& purchase);
    // Goods of a purchase nobody is waiting for (redelivered after a restart); false when they
    // cannot be delivered yet (the shop table is not loaded).
    bool DeliverUnrequested(const PurchaseEvent& purchase);
    void Finish(const PurchaseEvent& purchase, int index, const std::function<void()>& deliver);

    std::unique_ptr<platform::IStore> store;
    [[nodiscard]] bool CheckKnownSubscription();
    void RewardRecord(const std::string& productId, bool subscribed);

    std::deque<PurchaseEvent> waiting;  // redelivered, held until their goods can be delivered
    bool started = false;
    // A check answered from the last known state: the store is asked once it starts.
    bool recheckWhenReady = false;
};
