#pragma once

#include <functional>
#include <string>

// Makes a delivered purchase count exactly once across crashes and kills. The store keeps a
// purchase until it is confirmed, so a kill before the credit is finished means a redelivery;
// the ledger makes that redelivery harmless:
//   Begin   notes the order and the balances before the credit,
//   Commit  marks the order credited (with the payment statistics) in one transaction,
//   Recover at the next start puts the balances back for an order that began but never
//           committed, so the redelivery credits it afresh.
// The unlock flags a credit may set are idempotent and need no undoing.
class PurchaseLedger {
public:
    static constexpr const char* KEY_CREDITED = "iap_credited_orders";
    static constexpr const char* KEY_CREDITING = "iap_crediting";
    // Credited order ids remembered (the store never redelivers a confirmed one).
    static constexpr std::size_t MAX_REMEMBERED = 200;

    [[nodiscard]] static bool IsCredited(const std::string& orderId);
    static void Begin(const std::string& orderId);
    static void Commit(const std::string& orderId, const std::function<void()>& alsoWrite);
    static void Recover();
};
