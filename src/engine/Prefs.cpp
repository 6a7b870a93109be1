/*
 * Keeps typed preferences in one table of an SQLite file, with its rows also held in memory. The
 * constructor checks the file, opens it, falls back to reading only when it cannot write, and
 * loads the table; from then on lookups are answered from the map. A change goes to the map first
 * and then to the database, so it holds for the run even if the disk refuses it. Map and table
 * both hold encoded text: the virtual encode and decode methods alone know the format, which lets
 * a derived store change it without touching the SQL.
 */
#include "engine/Prefs.h"

#include <sqlite3.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <system_error>
#include <vector>

#include "engine/App.h"
#include "engine/DataFolderSync.h"

namespace engine {

namespace {

// The name is pasted into SQL text, since a table name cannot be bound as a parameter; letters,
// digits and underscores cannot end the quoted name.
bool ValidTableName(const std::string& t) {
    if (t.empty()) return false;
    for (char c : t)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Extended result codes carry the primary code in their low byte: 779 (SQLITE_CORRUPT_INDEX) &
// 0xff is 11, SQLITE_CORRUPT.
bool IsDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// The plain and the obscured store share one file: a file that cannot be written is reported
// once, not once per store.
struct ReportedFiles {
    std::set<std::string> files;
};
// True only for the first call with this path, because insert tells whether the name was new.
bool FirstReportFor(const std::filesystem::path& file) {
    // Per app: the stores of a new app report their file again.
    return AppState<ReportedFiles>().files.insert(file.string()).second;
}

// Appends to the whole name instead of replacing the extension: "a.db" becomes "a.db.bad".
std::filesystem::path WithSuffix(const std::filesystem::path& p, const std::string& suffix) {
    std::filesystem::path out = p;
    out += suffix;
    return out;
}

// A path as the path part of an SQLite file URI: the characters with a meaning there escaped.
std::string UriPath(const std::filesystem::path& p) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : p.string()) {
        // The percent sign is escaped too, or a name holding "%41" would be decoded to "A". A "#"
        // becomes "%23".
        if (c == '%' || c == '?' || c == '#' || c < 0x20) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

Prefs::Prefs(const std::filesystem::path& f, std::string t, std::uintmax_t maxBytes)
    : file(f), table(std::move(t)) {
    if (!ValidTableName(table)) table = "prefs";
    // A failure here is not reported at once; it shows when the file cannot be opened below.
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // symlink_status looks at the link itself, so a link with no target counts as existing. This
    // must be noted before Open, which may create the file.
    existedAtOpen = std::filesystem::exists(std::filesystem::symlink_status(file, ec));
    if (const char* wrong = CheckFileKind(maxBytes)) SetFileAside(wrong);
    const int readWrite = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
    Verdict verdict = Open(readWrite, file.string());
    if (verdict == Verdict::Damaged) {
        // Its values are lost to this run, but kept for whoever wants to look at them.
        Close();
        // The connection is closed first, as the file and its journals are about to be renamed.
        // The second Open then creates a new database under the old name.
        SetFileAside();
        verdict = Open(readWrite, file.string());
    }
    if (verdict == Verdict::Ok) {
        // SQLite may grant a read-only connection although writing was asked for, so the real
        // state is queried.
        writable = sqlite3_db_readonly(db, "main") == 0;
    } else {
        // Cannot be opened for writing (read-only folder, full disk): read what is there.
        Close();
        verdict = Open(SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, file.string());
        if (verdict != Verdict::Ok) {
            Close();
            // A WAL file whose index cannot be made in a read-only folder opens as a snapshot.
            std::string uri = "file:" + UriPath(file) + "?immutable=1";
            verdict = Open(SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, uri);
        }
        // With no connection left the store still works: Load leaves the map empty and changes
        // stay in memory.
        if (verdict != Verdict::Ok) Close();
        writable = false;
    }
    if (!writable && FirstReportFor(file)) {
        std::fprintf(stderr, "preferences: cannot write %s; changes are kept for this run only\n",
                     file.filename().string().c_str());
        writeFailureReported = true;
    }
    Load();
    startedEmpty = rows.empty();
}

// Answers null for a file that may be opened, a missing one included, and otherwise the words that
// follow the file name in SetFileAside's message. A symbolic link is not followed and so is not a
// plain file. A size that cannot be read does not count against the file.
const char* Prefs::CheckFileKind(std::uintmax_t maxBytes) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);
    if (ec || !fs::exists(status)) return nullptr;
    if (!fs::is_regular_file(status)) return "is not a plain file";
    const std::uintmax_t size = fs::file_size(file, ec);
    if (!ec && size > maxBytes) return "is larger than its size bound";
    return nullptr;
}

Prefs::~Prefs() {
    Close();
}

// SQLite can hand out a handle even when opening failed, and it must be closed too. Clearing the
// pointer makes a repeated call harmless.
void Prefs::Close() {
    if (db) sqlite3_close(db);
    db = nullptr;
}

// Opens, vets and, for writing, prepares the store's own table. On a verdict other than Ok the
// handle may still be set, so the caller closes it or calls Open again, which closes first. A
// connection for reading creates nothing; the table may then be absent, and Load copes with that.
Prefs::Verdict Prefs::Open(int flags, const std::string& name) {
    Close();
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) return IsDamage(rc) ? Verdict::Damaged : Verdict::Unavailable;
    // Waits up to two seconds for a lock held by another connection, such as the other store on
    // this file, before a statement fails as busy.
    sqlite3_busy_timeout(db, 2000);
    const bool forWriting = (flags & SQLITE_OPEN_READWRITE) != 0;
    // Checked before anything is changed, so a file set aside keeps its bytes.
    if (Verdict v = Vet(); v != Verdict::Ok) return v;
    if (forWriting && sqlite3_db_readonly(db, "main") == 0) {
        rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                          nullptr);
        if (rc != SQLITE_OK) return IsDamage(rc) ? Verdict::Damaged : Verdict::Unavailable;
        std::string create =
            "CREATE TABLE IF NOT EXISTS \"" + table + "\" (k TEXT PRIMARY KEY, v TEXT NOT NULL)";
        rc = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return IsDamage(rc) ? Verdict::Damaged : Verdict::Unavailable;
    }
    return Verdict::Ok;
}

// Decides whether the file is sound and holds nothing but preference tables. Damaged leads the
// constructor to set the file aside, while Unavailable, as for a lock, leaves it in place. A new
// database without tables passes.
Prefs::Verdict Prefs::Vet() {
    // Every page readable and consistent.
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        return IsDamage(rc) ? Verdict::Damaged : Verdict::Unavailable;
    }
    rc = sqlite3_step(st);
    // The text belongs to the statement, so it is compared before finalize. A sound database
    // answers with the single row "ok".
    bool ok = rc == SQLITE_ROW && sqlite3_column_text(st, 0) &&
              std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) return IsDamage(rc) ? Verdict::Damaged : Verdict::Unavailable;
    if (!ok) return Verdict::Damaged;

    // Only key-value tables live in a preferences file; anything else is not ours.
    std::vector<std::string> tables;
    // An underscore is a wildcard in LIKE, so it is escaped to leave out just SQLite's own sqlite_
    // tables.
    rc = sqlite3_prepare_v2(
        db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
        -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        return IsDamage(rc) ? Verdict::Damaged : Verdict::Unavailable;
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        if (auto* n = sqlite3_column_text(st, 0)) tables.emplace_back(reinterpret_cast<const char*>(n));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return IsDamage(rc) ? Verdict::Damaged : Verdict::Unavailable;
    for (const auto& name : tables) {
        rc = sqlite3_prepare_v2(db, "SELECT name, pk FROM pragma_table_info(?1)", -1, &st, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            return IsDamage(rc) ? Verdict::Damaged : Verdict::Unavailable;
        }
        sqlite3_bind_text(st, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        bool key = false, value = false;
        int columns = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++columns;
            std::string column =
                sqlite3_column_text(st, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
            if (column == "k" && sqlite3_column_int(st, 1) == 1) key = true;
            if (column == "v") value = true;
        }
        sqlite3_finalize(st);
        // Each table must have exactly the columns k, as the primary key, and v. The tables of the
        // plain and the obscured store both fit, so either store accepts the other's.
        if (!key || !value || columns != 2) return Verdict::Damaged;
    }
    return Verdict::Ok;
}

// Moves the file out of the way so that a new one can be made under its name. It must not be open
// at this point.
void Prefs::SetFileAside(const char* why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target;
    for (int i = 0; i < 100; ++i) {
        target = WithSuffix(file, i == 0 ? ".bad" : ".bad" + std::to_string(i));
        // Tries ".bad", ".bad1" and so on up to ".bad99". A name with a leftover "-wal" is passed
        // over as well, since SQLite would take that journal as belonging to the copy.
        if (!fs::exists(fs::symlink_status(target, ec)) && !fs::exists(WithSuffix(target, "-wal"), ec)) break;
    }
    // The journal files follow the database under their new name, so the copy opens as it was.
    fs::rename(file, target, ec);
    const bool moved = !ec;
    for (const char* companion : {"-wal", "-shm"}) {
        fs::path from = WithSuffix(file, companion);
        if (!fs::exists(from, ec)) continue;
        if (moved) fs::rename(from, WithSuffix(target, companion), ec);
        // A journal that cannot follow is deleted, so that the fresh database does not start
        // beside the old one's journal.
        if (!moved || ec) fs::remove(from, ec);
    }
    // The name has to be free for the new database; remove_all also clears a folder with contents.
    if (!moved) fs::remove_all(file, ec);
    setAside = true;
    std::fprintf(stderr, "preferences: %s %s; kept as %s, starting a fresh one\n",
                 file.filename().string().c_str(), why, target.filename().string().c_str());
}

// Two gates keep this to one message: the flag for this store, and the per-file set for stores
// sharing the file.
void Prefs::ReportWriteFailure() {
    if (writeFailureReported) return;
    writeFailureReported = true;
    if (FirstReportFor(file))
        std::fprintf(stderr, "preferences: cannot write %s; changes are kept for this run only\n",
                     file.filename().string().c_str());
}

// Replaces the map with what the table holds, still encoded. Values are decoded only when asked
// for, so a bad row costs nothing here and reads as absent later.
void Prefs::Load() {
    rows.clear();
    if (!db) return;
    std::string q = "SELECT k, v FROM \"" + table + "\"";
    sqlite3_stmt* st = nullptr;
    // Fails, for instance, when a read-only file has no such table; the store then starts empty.
    if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        auto v = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        // The column pointers last only until the next step; the map takes copies.
        if (k && v) rows[k] = v;
    }
    sqlite3_finalize(st);
    loaded = true;
}

// Writes a type letter, a colon and the value: 42 becomes "i:42". Nine significant digits bring
// any finite float back exactly, so 0.1f is stored as "f:0.100000001".
std::string Prefs::EncodeValue(const std::string&, const Value& value) const {
    if (auto* i = std::get_if<int>(&value)) return "i:" + std::to_string(*i);
    if (auto* f = std::get_if<float>(&value)) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "f:%.9g", static_cast<double>(*f));
        return buf;
    }
    return "s:" + std::get<std::string>(value);
}

std::optional<Prefs::Value> Prefs::DecodeValue(const std::string&, const std::string& stored) const {
    // Two characters are enough, as "s:" stands for an empty string.
    if (stored.size() < 2 || stored[1] != ':') return std::nullopt;
    std::string body = stored.substr(2);
    switch (stored[0]) {
        case 'i': {
            // A number beyond int counts as absent rather than wrapping.
            int v = 0;
            auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
            if (ec != std::errc() || ptr != body.data() + body.size()) return std::nullopt;
            return Value(v);
        }
        case 'f': {
            char* end = nullptr;
            float v = std::strtof(body.c_str(), &end);
            // strtof also takes "inf" and "nan", which count as absent here, like a number with
            // trailing characters.
            if (body.empty() || end != body.c_str() + body.size() || !std::isfinite(v)) return std::nullopt;
            return Value(v);
        }
        case 's':
            return Value(std::move(body));
        default:
            return std::nullopt;
    }
}

// The key is encoded before the lookup because the map is keyed by stored keys. No row and a row
// that does not decode look the same to the caller.
std::optional<Prefs::Value> Prefs::Find(const std::string& key) const {
    auto it = rows.find(EncodeKey(key));
    if (it == rows.end()) return std::nullopt;
    return DecodeValue(key, it->second);
}

// There is no conversion between types: a key stored as a float gives the fallback here. The other
// getters do likewise.
int Prefs::GetInt(const std::string& key, int fallback) const {
    auto v = Find(key);
    if (v)
        if (auto* i = std::get_if<int>(&*v)) return *i;
    return fallback;
}

float Prefs::GetFloat(const std::string& key, float fallback) const {
    auto v = Find(key);
    if (v)
        if (auto* f = std::get_if<float>(&*v)) return *f;
    return fallback;
}

std::string Prefs::GetString(const std::string& key, const std::string& fallback) const {
    auto v = Find(key);
    if (v)
        if (auto* s = std::get_if<std::string>(&*v)) return *s;
    return fallback;
}

void Prefs::SetInt(const std::string& key, int value) {
    Write(key, value);
}
void Prefs::SetFloat(const std::string& key, float value) {
    Write(key, value);
}
void Prefs::SetString(const std::string& key, const std::string& value) {
    Write(key, value);
}

// Goes through Find, so a row that does not decode counts as missing.
bool Prefs::HasKey(const std::string& key) const {
    return Find(key).has_value();
}

void Prefs::Write(const std::string& key, const Value& value) {
    std::string k = EncodeKey(key);
    std::string v = EncodeValue(key, value);
    auto it = rows.find(k);
    // Both encodings give the same text for the same value, so comparing stored forms is enough to
    // skip a needless database write.
    if (it != rows.end() && it->second == v) return;
    WriteStored(k, v);
}

// Takes key and value already encoded. The map is set before anything can fail, which keeps the
// value for this run.
void Prefs::WriteStored(const std::string& k, const std::string& v) {
    rows[k] = v;
    if (!db || !writable) return;
    std::string q = "INSERT OR REPLACE INTO \"" + table + "\" (k, v) VALUES (?1, ?2)";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        ReportWriteFailure();
        return;
    }
    sqlite3_bind_text(st, 1, k.c_str(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) ReportWriteFailure();
    sqlite3_finalize(st);
    // Inside a transaction the sync is left to RunInTransaction, which does it once after the
    // commit.
    if (transactionDepth == 0) SyncDataFolder();
}

// Copies the rows in stored form, leaving out values longer than the limit in encoded bytes.
Prefs::Rows Prefs::StoredRows(std::size_t maxValueBytes) const {
    Rows out;
    for (const auto& [k, v] : rows)
        if (v.size() <= maxValueBytes) out.emplace(k, v);
    return out;
}

// Adds or overwrites the given rows and leaves other keys alone. They are not encoded again, so
// they must come from a store with the same format and, where one is used, the same secret.
void Prefs::RestoreStoredRows(const Rows& stored) {
    RunInTransaction([&] {
        for (const auto& [k, v] : stored) WriteStored(k, v);
    });
}

void Prefs::DeleteKey(const std::string& key) {
    std::string k = EncodeKey(key);
    // A key absent from the map needs no statement.
    if (rows.erase(k) == 0 || !db || !writable) return;
    std::string q = "DELETE FROM \"" + table + "\" WHERE k = ?1";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) return;
    sqlite3_bind_text(st, 1, k.c_str(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) ReportWriteFailure();
    sqlite3_finalize(st);
    if (transactionDepth == 0) SyncDataFolder();
}

// Empties this store's table only; another store's table in the same file stays.
void Prefs::DeleteAll() {
    rows.clear();
    if (!db || !writable) return;
    std::string q = "DELETE FROM \"" + table + "\"";
    if (sqlite3_exec(db, q.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) ReportWriteFailure();
    if (transactionDepth == 0) SyncDataFolder();
}

// Runs the writes as one unit: all are committed, or an exception undoes them in the database and
// in memory. A nested call joins the outer transaction, and its exception travels on so that the
// outer call rolls back. Without a writable database the writes just change the map, and an
// exception does not undo them.
void Prefs::RunInTransaction(const std::function<void()>& writes) {
    if (!db || !writable || transactionDepth > 0) {
        ++transactionDepth;
        try {
            writes();
        } catch (...) {
            --transactionDepth;
            throw;
        }
        --transactionDepth;
        return;
    }
    // IMMEDIATE takes the write lock at the start, not at the first write. If that fails, the
    // writes still run, each committed on its own.
    bool began = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    ++transactionDepth;
    try {
        writes();
    } catch (...) {
        --transactionDepth;
        if (began) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        // The map already has the new values, so it is read again to match the table after the
        // rollback.
        Load();
        throw;
    }
    --transactionDepth;
    if (began && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Kept in memory for the run, like any value that cannot be written.
        ReportWriteFailure();
        // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    SyncDataFolder();
}

}  // namespace engine
