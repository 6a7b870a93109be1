#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

namespace tables {

// Build settings: server addresses, keys, passwords, SDK ids. Defaults come from the packaged
// "settings.json", a user file in the data folder may override them, and command-line flags
// override both. Values are texts; secrets among them are never printed.
class Settings {
public:
    Settings() = default;
    Settings(const Settings&) = default;
    Settings(Settings&&) = default;
    Settings& operator=(const Settings&) = default;
    Settings& operator=(Settings&&) = default;
    // A set that is lent stops being used when it ends.
    ~Settings();

    // The settings in use: the set its owner lent (the running app's), else the set used while
    // none is lent (start-up before the app exists, tools, most tests).
    static Settings& Instance();
    // Replaces the values of the set in use.
    static void Install(Settings settings);
    // Makes an owner's set the one in use until it ends or another is lent (null: none).
    static void Lend(Settings* set);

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

}  // namespace tables
