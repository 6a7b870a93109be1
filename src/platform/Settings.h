#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

namespace platform {

// Build settings: server addresses, keys, passwords, SDK ids. Defaults come from the packaged
// "settings.json", a user file in the data folder may override them, and command-line flags
// override both. Values are texts; secrets among them are never printed.
class Settings {
public:
    // The settings of the running application (a default-constructed set until one is installed).
    static Settings& Instance();
    // Replaces the running set (the app does this once at start; tests build a fresh one).
    static void Install(Settings settings);

    // Merges a JSON object file of text (or number) values; a missing or unreadable file is ignored.
    bool LoadFile(const std::filesystem::path& file);
    void Set(const std::string& key, std::string value);

    [[nodiscard]] std::string Get(const std::string& key, const std::string& fallback = "") const;
    [[nodiscard]] int GetInt(const std::string& key, int fallback = 0) const;
    // A count or size: a decimal without sign; anything else (also a negative number) gives fallback.
    [[nodiscard]] std::size_t GetSize(const std::string& key, std::size_t fallback) const;
    [[nodiscard]] bool GetBool(const std::string& key, bool fallback = false) const;
    [[nodiscard]] bool Has(const std::string& key) const { return values.count(key) != 0; }

private:
    std::map<std::string, std::string> values;
};

}  // namespace platform
