#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text cipher of the stored and packaged spec tables: TripleDES (three keys, ECB, PKCS#7)
// around the UTF-8 bytes, written as standard Base64 with "=" padding.
//
// The key is the UTF-8 encoding of the setting "spec_cipher_key" (24 bytes). The key text is never
// written to a log or an error message.
class ServerProtocolEncryption {
public:
    // The key text used when the setting is absent.
    static constexpr std::string_view DEFAULT_KEY = "mint#?rose?Qv8t5npzy7xc2";

    // Enciphers with the key of the running settings. An unusable key gives the empty text.
    [[nodiscard]] static std::string EncryptString(std::string_view value);
    // Deciphers with the key of the running settings; the empty text when the input is not a valid
    // enciphered text (TryDecryptString tells the two apart).
    [[nodiscard]] static std::string DecryptString(std::string_view value);
    [[nodiscard]] static std::optional<std::string> TryDecryptString(std::string_view value);

    // The same with an explicit key text (the packaging tool and tests use these).
    [[nodiscard]] static std::optional<std::string> Encrypt(std::string_view value, std::string_view keyText);
    [[nodiscard]] static std::optional<std::string> Decrypt(std::string_view value, std::string_view keyText);

    // The key text of the running settings.
    [[nodiscard]] static std::string Key();
    // Whether the cipher takes this key text (24 bytes, or 16 for the two-key form).
    [[nodiscard]] static bool KeyUsable(std::string_view keyText);

    // Standard Base64 with padding; decoding skips white space and rejects anything else malformed.
    [[nodiscard]] static std::string Base64Encode(std::string_view bytes);
    [[nodiscard]] static std::optional<std::string> Base64Decode(std::string_view text);
};
