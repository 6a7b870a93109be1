/*
 * Verifies and issues the test store's signed receipts, on top of small SHA-256 and HMAC helpers
 * that answer in hex. Verification works from the outside in: the envelope is parsed, the
 * signature is checked over the payload text, and only then is that text parsed and its fields
 * read. A failed check at any step yields no receipt. Issue builds the same two layers from the
 * inside out.
 */
#include "Receipt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <nlohmann/json.hpp>

#include "tables/BoundedJson.h"

namespace backend {

namespace {

// Writes two digits per byte, the high half first, so 0x3A becomes "3a".
std::string Hex(const unsigned char* bytes, std::size_t n) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = DIGITS[bytes[i] >> 4];
        out[2 * i + 1] = DIGITS[bytes[i] & 0xF];
    }
    return out;
}

std::array<unsigned char, 32> Sha256(std::string_view data) {
    std::array<unsigned char, 32> digest{};
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &n, EVP_sha256(), nullptr);
    return digest;
}

}  // namespace

std::string HmacSha256Hex(std::string_view key, std::string_view data) {
    // The buffer has room for the largest digest OpenSSL makes; n receives the length really
    // written, 32 bytes for SHA-256 and so 64 hex digits.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), out, &n);
    return Hex(out, n);
}

std::string Sha256Hex(std::string_view data) {
    auto digest = Sha256(data);
    return Hex(digest.data(), digest.size());
}

bool SecretsEqual(std::string_view a, std::string_view b) {
    // Comparing fixed-size digests hides the length as well as the contents.
    auto da = Sha256(a);
    auto db = Sha256(b);
    return CRYPTO_memcmp(da.data(), db.data(), da.size()) == 0;
}

std::optional<VerifiedReceipt> TestStoreReceiptVerifier::Verify(std::string_view receipt) const {
    // Anyone can compute an HMAC under an empty key, so without a key nothing may be accepted.
    if (key.empty()) return std::nullopt;
    auto outer = tables::ParseBoundedJson<nlohmann::json>(receipt, tables::JSON_DEPTH_DEFAULT);
    if (!outer.is_object()) return std::nullopt;
    auto payload = outer.find("payload");
    auto signature = outer.find("signature");
    if (payload == outer.end() || !payload->is_string() || signature == outer.end() || !signature->is_string())
        return std::nullopt;
    const auto& text = payload->get_ref<const std::string&>();
    // The signature covers the payload text exactly as it arrived, so nothing may reformat it
    // first: another key order or an extra space gives another HMAC. The comparison is on text, so
    // uppercase hex does not match.
    if (!SecretsEqual(HmacSha256Hex(key, text), signature->get_ref<const std::string&>())) return std::nullopt;

    auto inner = tables::ParseBoundedJson<nlohmann::json>(text, tables::JSON_DEPTH_DEFAULT);
    if (!inner.is_object()) return std::nullopt;
    VerifiedReceipt out;
    auto order = inner.find("order_id");
    auto product = inner.find("product_id");
    if (order == inner.end() || !order->is_string() || product == inner.end() || !product->is_string())
        return std::nullopt;
    out.orderId = order->get<std::string>();
    out.productId = product->get<std::string>();
    // An order id must have 1 to 128 bytes; size() counts bytes, not characters.
    if (out.orderId.empty() || out.orderId.size() > 128) return std::nullopt;
    // Both times are optional and stay 0 when absent, but one that is present and not an integer,
    // such as "12" or 1.5, rejects the whole receipt.
    if (auto t = inner.find("purchase_time"); t != inner.end()) {
        if (!t->is_number_integer()) return std::nullopt;
        out.purchaseTime = t->get<std::int64_t>();
    }
    if (auto t = inner.find("expiry_time"); t != inner.end()) {
        if (!t->is_number_integer()) return std::nullopt;
        out.expiryTime = t->get<std::int64_t>();
    }
    return out;
}

std::string TestStoreReceiptVerifier::Issue(std::string_view key, const VerifiedReceipt& what) {
    nlohmann::ordered_json inner = {{"order_id", what.orderId},
                                    {"product_id", what.productId},
                                    {"purchase_time", what.purchaseTime},
                                    {"expiry_time", what.expiryTime}};
    // The payload is serialized once, and the same string is both signed and embedded. The outer
    // dump escapes it as a JSON string, which parsing undoes, so Verify sees the very bytes that
    // were signed.
    std::string payload = inner.dump();
    nlohmann::ordered_json outer = {{"payload", payload}, {"signature", HmacSha256Hex(key, payload)}};
    return outer.dump();
}

}  // namespace backend
