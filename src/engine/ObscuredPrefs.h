#pragma once

#include <string>

#include "engine/Prefs.h"

namespace engine {

// Preferences whose keys and values are unreadable in the file. A stored key is a keyed 128-bit
// hash of the key (hex); a stored value is a type tag and the value's bytes, followed by a check
// sum, XOR-ed with a key stream seeded from the secret and the key, then Base64. A row that fails
// its check (edited by hand) reads as missing. Same API as Prefs; its own table in the same file.
class ObscuredPrefs : public Prefs {
public:
    ObscuredPrefs(const std::filesystem::path& file, std::string secret,
                  std::uintmax_t maxBytes = DEFAULT_MAX_BYTES);

protected:
    [[nodiscard]] std::string EncodeKey(const std::string& key) const override;
    [[nodiscard]] std::string EncodeValue(const std::string& key, const Value& value) const override;
    [[nodiscard]] std::optional<Value> DecodeValue(const std::string& key,
                                                   const std::string& stored) const override;

private:
    std::string secret;
};

}  // namespace engine
