/*
 * Encodes the HMAC-SHA256 of a payload as hex text, and checks a signature by computing that text
 * again and comparing the two.
 */
#include "platform/ReceiptSigner.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace platform {

std::string ReceiptSigner::Sign(std::string_view payload) const {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), mac, &length))
        return {};
    static const char* digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High four bits first: byte 0x3f gives '3', then 'f'.
        hex.push_back(digits[mac[i] >> 4]);
        hex.push_back(digits[mac[i] & 15]);
    }
    return hex;
}

bool ReceiptSigner::Verify(std::string_view payload, std::string_view signatureHex) const {
    const std::string expected = Sign(payload);
    // An empty text means the HMAC failed, so nothing may match it; equal sizes keep the
    // comparison inside both buffers.
    if (expected.empty() || expected.size() != signatureHex.size()) return false;
    return CRYPTO_memcmp(expected.data(), signatureHex.data(), expected.size()) == 0;
}

}  // namespace platform
