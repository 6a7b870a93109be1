#pragma once

#include <string>
#include <string_view>

namespace platform {

// Signs store receipts with HMAC-SHA256 so a server holding the same key can verify them.
class ReceiptSigner {
public:
    explicit ReceiptSigner(std::string secretKey) : key(std::move(secretKey)) {}
    // Lower-case hex of HMAC-SHA256(key, payload).
    [[nodiscard]] std::string Sign(std::string_view payload) const;
    // Constant-time comparison with the expected signature.
    [[nodiscard]] bool Verify(std::string_view payload, std::string_view signatureHex) const;

private:
    std::string key;
};

}  // namespace platform
