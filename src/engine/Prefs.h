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
// through at once, so values survive a restart (or a crash). A value read with the wrong type, or
// one out of its type's range, answers the default.
//
// A file that is damaged, truncated, not a database or not of this store's shape (every table a
// key-value table) is renamed aside to "<file>.bad" (with its -wal / -shm companions, so the set
// aside copy still opens) and a fresh file is made, with one line on stderr. A file that can be
// read but not written (read-only folder, full disk) is read, the fact is said once on stderr, and
// changes are kept in memory for the run. A file over its size bound, or a link or folder in its
// place, is set aside the same way (the file is never opened through a link).
//
// The stored rows can be copied out and put back (StoredRows, RestoreStoredRows), so a copy kept
// elsewhere rebuilds a store that opened empty (StartedEmpty) after damage.
class Prefs {
public:
    using Value = std::variant<int, float, std::string>;
    using Rows = std::map<std::string, std::string>;
    static constexpr std::uintmax_t DEFAULT_MAX_BYTES = 64u << 20;

    // Opens (or creates) the file; table is the SQLite table used.
    explicit Prefs(const std::filesystem::path& file, std::string table = "prefs",
                   std::uintmax_t maxBytes = DEFAULT_MAX_BYTES);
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
    // Changes reach the file (false: read-only or memory only for this run).
    [[nodiscard]] bool Persistent() const { return db != nullptr && writable; }
    // The file was found damaged at opening and set aside.
    [[nodiscard]] bool WasSetAside() const { return setAside; }
    [[nodiscard]] const std::filesystem::path& File() const { return file; }
    // No row of this store's table was there when it opened (a new, emptied, schema-less or
    // set-aside file).
    [[nodiscard]] bool StartedEmpty() const { return startedEmpty; }
    // The file was there when it opened, yet held no row of this store.
    [[nodiscard]] bool FoundWithoutRows() const { return startedEmpty && existedAtOpen && !setAside; }
    // Rows as stored (encoded keys and values); values longer than maxValueBytes are left out.
    [[nodiscard]] Rows StoredRows(std::size_t maxValueBytes) const;
    // Writes rows as stored (from StoredRows of the same kind of store) in one transaction.
    void RestoreStoredRows(const Rows& stored);

protected:
    // Stored form of keys and values; the obscured store overrides these.
    [[nodiscard]] virtual std::string EncodeKey(const std::string& key) const { return key; }
    [[nodiscard]] virtual std::string EncodeValue(const std::string& key, const Value& value) const;
    [[nodiscard]] virtual std::optional<Value> DecodeValue(const std::string& key,
                                                           const std::string& stored) const;

private:
    enum class Verdict { Ok, Damaged, Unavailable };
    [[nodiscard]] Verdict Open(int flags, const std::string& name);
    [[nodiscard]] Verdict Vet();
    void Close();
    void SetFileAside(const char* why = "was damaged");
    void ReportWriteFailure();
    void Load();
    void Write(const std::string& key, const Value& value);
    void WriteStored(const std::string& k, const std::string& v);
    [[nodiscard]] const char* CheckFileKind(std::uintmax_t maxBytes) const;
    [[nodiscard]] std::optional<Value> Find(const std::string& key) const;

    std::filesystem::path file;
    std::string table;
    sqlite3* db = nullptr;
    bool loaded = false;
    bool writable = false;
    bool setAside = false;
    bool writeFailureReported = false;
    bool startedEmpty = true;
    bool existedAtOpen = false;
    int transactionDepth = 0;
    // Stored key -> stored text, as in the file.
    std::map<std::string, std::string> rows;
};

}  // namespace engine
