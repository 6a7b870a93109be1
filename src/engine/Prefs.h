#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

struct sqlite3;

namespace engine {

// Stored preferences: int, float and text values by key in an SQLite file, each change written
// through at once, so values survive a restart (or a crash). A value read with the wrong type
// answers the default. A file that cannot be opened leaves the preferences working in memory.
class Prefs {
public:
    using Value = std::variant<int, float, std::string>;

    // Opens (or creates) the file; table is the SQLite table used.
    explicit Prefs(const std::filesystem::path& file, std::string table = "prefs");
    virtual ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    [[nodiscard]] int GetInt(const std::string& key, int fallback = 0) const;
    [[nodiscard]] float GetFloat(const std::string& key, float fallback = 0.0f) const;
    [[nodiscard]] std::string GetString(const std::string& key, const std::string& fallback = "") const;
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    [[nodiscard]] bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();
    // Runs writes so that they reach the file together or not at all (one SQLite transaction);
    // nested calls join the outer one. Use it where a payout and the mark that earned it are
    // both preferences.
    void RunInTransaction(const std::function<void()>& writes);
    // Values are already written; kept for callers that save explicitly.
    void Save() {}
    [[nodiscard]] bool Persistent() const { return db != nullptr; }
    [[nodiscard]] const std::filesystem::path& File() const { return file; }

protected:
    // Stored form of keys and values; the obscured store overrides these.
    [[nodiscard]] virtual std::string EncodeKey(const std::string& key) const { return key; }
    [[nodiscard]] virtual std::string EncodeValue(const std::string& key, const Value& value) const;
    [[nodiscard]] virtual std::optional<Value> DecodeValue(const std::string& key,
                                                           const std::string& stored) const;

private:
    void Load();
    void Write(const std::string& key, const Value& value);
    [[nodiscard]] std::optional<Value> Find(const std::string& key) const;

    std::filesystem::path file;
    std::string table;
    sqlite3* db = nullptr;
    bool loaded = false;
    int transactionDepth = 0;
    // Stored key -> stored text, as in the file.
    std::map<std::string, std::string> rows;
};

}  // namespace engine
