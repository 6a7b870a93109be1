#include "server/ServerProtocolEncryption.h"

#include <cctype>
#include <memory>

#include <openssl/evp.h>

#include "platform/Settings.h"

namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// TripleDES takes 24 key bytes (three keys); a 16-byte text is the two-key form K1 K2 K1.
std::optional<std::string> KeyBytes(std::string_view keyText) {
    if (keyText.size() == 24) return std::string(keyText);
    if (keyText.size() == 16) return std::string(keyText) + std::string(keyText.substr(0, 8));
    return std::nullopt;
}

std::optional<std::string> Run(std::string_view input, std::string_view keyText, bool encrypt) {
    auto key = KeyBytes(keyText);
    if (!key) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    if (EVP_CipherInit_ex(ctx.get(), EVP_des_ede3_ecb(), nullptr,
                          reinterpret_cast<const unsigned char*>(key->data()), nullptr, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
    std::string out(input.size() + 16, '\0');
    int written = 0;
    int total = 0;
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                         reinterpret_cast<const unsigned char*>(input.data()), static_cast<int>(input.size())) != 1)
        return std::nullopt;
    total = written;
    if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + total, &written) != 1)
        return std::nullopt;
    total += written;
    out.resize(static_cast<size_t>(total));
    return out;
}

}  // namespace

std::string ServerProtocolEncryption::Key() {
    return platform::Settings::Instance().Get("spec_cipher_key", std::string(DEFAULT_KEY));
}

std::string ServerProtocolEncryption::EncryptString(std::string_view value) {
    return Encrypt(value, Key()).value_or(std::string());
}

std::string ServerProtocolEncryption::DecryptString(std::string_view value) {
    return TryDecryptString(value).value_or(std::string());
}

std::optional<std::string> ServerProtocolEncryption::TryDecryptString(std::string_view value) {
    return Decrypt(value, Key());
}

std::optional<std::string> ServerProtocolEncryption::Encrypt(std::string_view value, std::string_view keyText) {
    auto cipher = Run(value, keyText, true);
    if (!cipher) return std::nullopt;
    return Base64Encode(*cipher);
}

std::optional<std::string> ServerProtocolEncryption::Decrypt(std::string_view value, std::string_view keyText) {
    auto bytes = Base64Decode(value);
    if (!bytes || bytes->empty() || bytes->size() % 8 != 0) return std::nullopt;
    return Run(*bytes, keyText, false);
}

std::string ServerProtocolEncryption::Base64Encode(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<std::string> ServerProtocolEncryption::Base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=') return std::nullopt;
        clean.push_back(c);
    }
    if (clean.size() % 4 != 0) return std::nullopt;
    if (clean.empty()) return std::string();
    size_t padding = 0;
    while (padding < 2 && clean[clean.size() - 1 - padding] == '=') ++padding;
    // "=" may only close the text.
    if (clean.find('=') < clean.size() - padding) return std::nullopt;
    std::string out(clean.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    if (n < 0) return std::nullopt;
    // The block decoder counts the padding as zero bytes.
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}
