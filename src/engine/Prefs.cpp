#include "engine/Prefs.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace engine {

namespace {

bool ValidTableName(const std::string& t) {
    if (t.empty()) return false;
    for (char c : t)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

}  // namespace

Prefs::Prefs(const std::filesystem::path& f, std::string t) : file(f), table(std::move(t)) {
    if (!ValidTableName(table)) table = "prefs";
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (sqlite3_open(file.string().c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "preferences: cannot open their file; keeping them in memory\n");
        sqlite3_close(db);
        db = nullptr;
        return;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    std::string create = "CREATE TABLE IF NOT EXISTS \"" + table + "\" (k TEXT PRIMARY KEY, v TEXT NOT NULL)";
    if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        db = nullptr;
        return;
    }
    Load();
}

Prefs::~Prefs() {
    if (db) sqlite3_close(db);
}

void Prefs::Load() {
    rows.clear();
    if (!db) return;
    std::string q = "SELECT k, v FROM \"" + table + "\"";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        auto v = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        if (k && v) rows[k] = v;
    }
    sqlite3_finalize(st);
    loaded = true;
}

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
    if (stored.size() < 2 || stored[1] != ':') return std::nullopt;
    std::string body = stored.substr(2);
    switch (stored[0]) {
        case 'i':
            return Value(static_cast<int>(std::strtol(body.c_str(), nullptr, 10)));
        case 'f':
            return Value(std::strtof(body.c_str(), nullptr));
        case 's':
            return Value(std::move(body));
        default:
            return std::nullopt;
    }
}

std::optional<Prefs::Value> Prefs::Find(const std::string& key) const {
    auto it = rows.find(EncodeKey(key));
    if (it == rows.end()) return std::nullopt;
    return DecodeValue(key, it->second);
}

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

bool Prefs::HasKey(const std::string& key) const {
    return Find(key).has_value();
}

void Prefs::Write(const std::string& key, const Value& value) {
    std::string k = EncodeKey(key);
    std::string v = EncodeValue(key, value);
    auto it = rows.find(k);
    if (it != rows.end() && it->second == v) return;
    rows[k] = v;
    if (!db) return;
    std::string q = "INSERT OR REPLACE INTO \"" + table + "\" (k, v) VALUES (?1, ?2)";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) return;
    sqlite3_bind_text(st, 1, k.c_str(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) std::fprintf(stderr, "preferences: a value could not be written\n");
    sqlite3_finalize(st);
}

void Prefs::DeleteKey(const std::string& key) {
    std::string k = EncodeKey(key);
    if (rows.erase(k) == 0 || !db) return;
    std::string q = "DELETE FROM \"" + table + "\" WHERE k = ?1";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) return;
    sqlite3_bind_text(st, 1, k.c_str(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

void Prefs::DeleteAll() {
    rows.clear();
    if (!db) return;
    std::string q = "DELETE FROM \"" + table + "\"";
    sqlite3_exec(db, q.c_str(), nullptr, nullptr, nullptr);
}

void Prefs::RunInTransaction(const std::function<void()>& writes) {
    if (!db || transactionDepth > 0) {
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
    bool began = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    ++transactionDepth;
    try {
        writes();
    } catch (...) {
        --transactionDepth;
        if (began) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        Load();
        throw;
    }
    --transactionDepth;
    if (began && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "preferences: a group of values could not be written\n");
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

}  // namespace engine
