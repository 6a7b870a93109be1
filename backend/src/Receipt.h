#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace backend {

// What a valid receipt vouches for.
struct VerifiedReceipt {
    std::string orderId;
    std::string productId;
    std::int64_t purchaseTime = 0;
    std::int64_t expiryTime = 0;  // subscriptions; 0 when the receipt names none
};

// Checks a store's receipt. One implementation per store; the server only sees this interface.
class ReceiptVerifier {
public:
    virtual ~ReceiptVerifier() = default;
    // None when the receipt is malformed or its signature does not hold.
    [[nodiscard]] virtual std::optional<VerifiedReceipt> Verify(std::string_view receipt) const = 0;
};

// Receipts of the desktop test store: a JSON object {"payload": TEXT, "signature": HEX}, where
// payload is itself JSON text {"order_id", "product_id", "purchase_time", "expiry_time"} and
// signature is the lowercase hex HMAC-SHA256 of the payload text under the shared key. With no
// key configured no receipt verifies.
class TestStoreReceiptVerifier : public ReceiptVerifier {
public:
    explicit TestStoreReceiptVerifier(std::string secretKey) : key(std::move(secretKey)) {}
    [[nodiscard]] std::optional<VerifiedReceipt> Verify(std::string_view receipt) const override;

    // The receipt the test store would issue (tests and tools).
    [[nodiscard]] static std::string Issue(std::string_view key, const VerifiedReceipt& what);

private:
    std::string key;
};

// Lowercase hex of HMAC-SHA256(key, data).
[[nodiscard]] std::string HmacSha256Hex(std::string_view key, std::string_view data);
// Lowercase hex of SHA-256(data).
[[nodiscard]] std::string Sha256Hex(std::string_view data);
// Compares two secrets in time that depends on neither's contents nor length.
[[nodiscard]] bool SecretsEqual(std::string_view a, std::string_view b);

}  // namespace backend
