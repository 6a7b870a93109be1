#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The store-purchasing contract the game relies on. One implementation is linked per build (the
// desktop test store here; a phone build puts the platform's billing library behind it). All
// calls and all listener callbacks happen on the frame loop.

enum class StoreProductType { Consumable, NonConsumable, Subscription };

// What the game declares: the product id, its type, and the defaults a store that keeps its own
// catalogue starts from (title, list price as decimal dollars text).
struct StoreProductDefinition {
    std::string id;
    StoreProductType type = StoreProductType::Consumable;
    std::string defaultTitle;
    std::string defaultPrice;
};

// A product as the store sells it.
struct StoreProduct {
    std::string id;
    StoreProductType type = StoreProductType::Consumable;
    std::string title;
    std::string localizedPrice;        // decimal text, "4.99"
    std::string localizedPriceString;  // shown text, "4.99$"
    std::string isoCurrencyCode;       // "USD"
    bool hasReceipt = false;           // bought at least once (subscriptions: a receipt exists)
    int freeTrialDays = 0;             // subscriptions: free days a purchase now would start with
};

// A purchase delivered by the store; it stays owed until ConfirmPendingPurchase(orderId).
struct StorePurchase {
    std::string productId;
    std::string orderId;
    std::string receipt;  // signed by the store, for the server to verify
    std::string payload;  // what the game attached when buying (for example a pack id)
    bool restored = false;  // redelivered by RestoreTransactions: owned before, not paid again
};

enum class StoreInitFailure { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };

enum class PurchaseFailureReason {
    UserCancelled,
    PurchasingUnavailable,  // payments not allowed
    NetworkError,
    ExistingPurchasePending,
    ProductUnavailable,
    AlreadyOwned,  // a subscription or non-consumable the account holds already
    Unknown,
};

[[nodiscard]] const char* ToString(PurchaseFailureReason reason);
[[nodiscard]] const char* ToString(StoreInitFailure reason);

struct SubscriptionInfo {
    std::string productId;
    bool subscribed = false;
    std::chrono::system_clock::time_point purchaseDate{};
    std::chrono::system_clock::time_point expireDate{};
    bool autoRenewing = false;
    bool isFreeTrial = false;  // the running period is the free one
    int freeTrialDays = 0;
    int paidPeriods = 0;       // periods charged so far (none while the free days run)
    std::string introductoryPrice;  // empty when the product has none
};

class IStoreListener {
public:
    virtual ~IStoreListener() = default;
    virtual void OnInitialized() = 0;
    virtual void OnInitializeFailed(StoreInitFailure reason) = 0;
    // A completed purchase, also one redelivered after a restart because it was never confirmed.
    virtual void ProcessPurchase(const StorePurchase& purchase) = 0;
    virtual void OnPurchaseFailed(const std::string& productId, PurchaseFailureReason reason) = 0;
};

class IStore {
public:
    virtual ~IStore() = default;
    // Starts the connection; the listener hears OnInitialized or OnInitializeFailed, then every
    // purchase still owed. Calling it again restarts the connection.
    virtual void Initialize(const std::vector<StoreProductDefinition>& products, IStoreListener& listener) = 0;
    [[nodiscard]] virtual bool IsInitialized() const = 0;
    // The store's products in its own order (empty before it is ready).
    [[nodiscard]] virtual std::vector<StoreProduct> Products() const = 0;
    [[nodiscard]] virtual std::optional<StoreProduct> Product(const std::string& productId) const = 0;
    // Asks to buy; the answer comes through ProcessPurchase or OnPurchaseFailed.
    virtual void Purchase(const std::string& productId, const std::string& payload = {}) = 0;
    // The game has delivered the goods: the purchase is finished (consumed) for good.
    virtual void ConfirmPendingPurchase(const std::string& orderId) = 0;
    // Redelivers what the account owns (non-consumables and subscriptions) through ProcessPurchase.
    virtual void RestoreTransactions() = 0;
    // Details of a subscription product; none when it was never bought (no receipt).
    [[nodiscard]] virtual std::optional<SubscriptionInfo> GetSubscriptionInfo(const std::string& productId) = 0;
    // Once a frame, for stores that answer later.
    virtual void Update() {}
    // Whether the platform allows payments at all.
    [[nodiscard]] virtual bool CanMakePayments() const = 0;
};

// What a store needs from the game around it.
struct StoreEnvironment {
    std::filesystem::path dataDir;
    std::function<std::chrono::system_clock::time_point()> now;  // UTC; the system clock when unset
    // Shows the buy sheet for a product and answers true (buy) or false (cancel). A store whose
    // platform draws its own sheet ignores it.
    std::function<void(const StoreProduct&, std::function<void(bool buy)>)> confirm;
};

// The store of this build.
[[nodiscard]] std::unique_ptr<IStore> CreateStore(StoreEnvironment environment);

}  // namespace platform
