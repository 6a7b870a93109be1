#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/IStore.h"
#include "platform/ReceiptSigner.h"

namespace platform {

// The desktop build's store, working the way the platforms' own test stores do: the products and
// their prices come from "store_products.json" in the data folder (written with the game's
// defaults at the first start, edit it to change prices); a purchase shows the buy sheet of the
// environment; receipts are signed with HMAC-SHA256 (setting "store_receipt_key"); a purchase
// the game did not confirm is delivered again at the next start ("store_state.json"); the
// subscription lasts "store_subscription_seconds" and renews ("store_subscription_renews") or
// lapses by the clock, after FREE_TRIAL_DAYS free days the first time an account takes it. The
// store account ("store_account", kept in the folder "store_accounts_dir", the data folder by
// default) remembers what it owns, so RestoreTransactions brings the subscription and the
// non-consumables back on a fresh data folder. An owned subscription or non-consumable is not sold
// twice. The setting "store_fail" = init | purchase | network | pending | cancel makes the store
// fail in that way.
//
// The state file is kept in two generations with digests (a damaged one gives way to the one
// before, with a word to the player). An order keeps one id from the moment it is owed, waiting
// purchases included; a purchase whose record cannot be written is refused rather than made.
class DesktopTestStore : public IStore {
public:
    static constexpr const char* PRODUCTS_FILE = "store_products.json";
    static constexpr const char* STATE_FILE = "store_state.json";
    static constexpr const char* DEFAULT_RECEIPT_KEY = "tessara-desktop-test-store";
    static constexpr int DEFAULT_SUBSCRIPTION_SECONDS = 30 * 24 * 3600;
    static constexpr int FREE_TRIAL_DAYS = 3;
    // Files larger than this (setting "store_file_max_bytes") are treated as damaged.
    static constexpr std::uintmax_t MAX_FILE_BYTES = 1 << 20;
    static constexpr const char* MAX_FILE_BYTES_SETTING = "store_file_max_bytes";
    // Owed purchases kept at most (older ones beyond this are dropped when loading).
    static constexpr std::size_t MAX_OWED = 256;

    explicit DesktopTestStore(StoreEnvironment environment);

    void Initialize(const std::vector<StoreProductDefinition>& products, IStoreListener& listener) override;
    [[nodiscard]] bool IsInitialized() const override { return initialized; }
    [[nodiscard]] std::vector<StoreProduct> Products() const override;
    [[nodiscard]] std::optional<StoreProduct> Product(const std::string& productId) const override;
    void Purchase(const std::string& productId, const std::string& payload) override;
    void ConfirmPendingPurchase(const std::string& orderId) override;
    void RestoreTransactions() override;
    [[nodiscard]] std::optional<SubscriptionInfo> GetSubscriptionInfo(const std::string& productId) override;
    [[nodiscard]] bool CanMakePayments() const override;

    // Purchases delivered but not yet confirmed (for tests and diagnostics).
    [[nodiscard]] std::vector<StorePurchase> OwedPurchases() const { return owed; }
    // Purchases waiting for approval ("store_fail" = pending).
    [[nodiscard]] std::size_t DeferredCount() const { return deferred.size(); }
    // Verifies a receipt made by this store with the configured key.
    [[nodiscard]] static bool VerifyReceipt(const std::string& receipt, const std::string& key);
    [[nodiscard]] static std::string ReceiptKey();

private:
    struct Subscription {
        std::int64_t purchased = 0;
        std::int64_t expires = 0;
    };
    struct Deferred {
        std::string productId;
        std::string payload;
        // Given when the purchase is first owed and kept until it is delivered.
        std::string orderId;
    };
    // What the store account holds of a subscription: its order, the free days and the periods
    // charged.
    struct AccountSubscription {
        StorePurchase order;
        std::int64_t purchased = 0;
        std::int64_t trialEnds = 0;
        std::int64_t expires = 0;
        int paidPeriods = 0;
    };

    [[nodiscard]] std::chrono::system_clock::time_point Now() const;
    [[nodiscard]] std::int64_t NowSeconds() const;
    void LoadCatalogue(const std::vector<StoreProductDefinition>& definitions);
    void LoadState();
    // False when the state could not be written (said once on stderr).
    bool SaveState() const;
    // Makes the purchase owed under orderId. With mustRecord, a purchase whose record cannot be
    // written is undone and none is answered.
    std::optional<StorePurchase> Complete(const std::string& productId, const std::string& payload,
                                          const std::string& orderId, bool mustRecord);
    void Finish(const std::string& productId, const std::string& payload, bool buy);
    [[nodiscard]] static std::string FailMode();
    [[nodiscard]] std::filesystem::path AccountFile() const;
    void LoadAccount();
    void SaveAccount() const;
    [[nodiscard]] bool Owns(const StoreProduct& product);
    void StartSubscription(const StorePurchase& order, std::int64_t now);
    // Brings a period that ran out up to date: renewed (charged) or lapsed.
    void Renew(const std::string& productId, std::int64_t now);

    StoreEnvironment env;
    IStoreListener* listener = nullptr;
    bool initialized = false;
    bool sheetOpen = false;
    std::vector<StoreProduct> products;
    std::vector<StorePurchase> owed;
    std::vector<Deferred> deferred;
    std::map<std::string, Subscription> subscriptions;
    std::map<std::string, AccountSubscription> accountSubscriptions;
    std::vector<StorePurchase> accountOwned;  // non-consumables
    // Raised on every start so a stale sheet answer from before a restart is ignored.
    int generation = 0;
    mutable bool writeFailureReported = false;
};

}  // namespace platform
