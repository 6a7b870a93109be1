/*
 * Wraps the SQLite C calls so that failures surface as SqliteError and each SQL text is prepared
 * once per connection. Prepare hands out the cached statement, Bind fills its parameters, Step
 * walks the rows and Reset ends the read. The same text gives the same Statement object, so
 * preparing it again cuts off a caller still stepping through it.
 */
#include "Sqlite.h"

namespace backend {

namespace {
// Keeps the first 40 characters of the SQL, so "SELECT secret_digest FROM player WHERE device_id =
// ?1" ends after the "d" of device_id.
std::string Fail(sqlite3* db, std::string_view what) {
    std::string text(what.substr(0, 40));
    return "sqlite: " + text + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}
}  // namespace

Statement& Statement::Bind(int index, std::string_view text) {
    // An empty view may carry no pointer, which SQLite would bind as NULL instead of "".
    if (sqlite3_bind_text(stmt, index, text.data() ? text.data() : "", static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        throw SqliteError(Fail(sqlite3_db_handle(stmt), sqlite3_sql(stmt)));
    return *this;
}

Statement& Statement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt, index, value) != SQLITE_OK)
        throw SqliteError(Fail(sqlite3_db_handle(stmt), sqlite3_sql(stmt)));
    return *this;
}

Statement& Statement::Bind(int index, Bytes bytes) {
    // As for text: no pointer would bind as NULL instead of an empty blob.
    const char* data = bytes.data.data() ? bytes.data.data() : "";
    if (sqlite3_bind_blob(stmt, index, data, static_cast<int>(bytes.data.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        throw SqliteError(Fail(sqlite3_db_handle(stmt), sqlite3_sql(stmt)));
    return *this;
}

Statement& Statement::Bind(int index, std::nullopt_t) {
    if (sqlite3_bind_null(stmt, index) != SQLITE_OK) throw SqliteError(Fail(sqlite3_db_handle(stmt), sqlite3_sql(stmt)));
    return *this;
}

bool Statement::Step() {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The message is built before the reset, while the connection's last error is still this one.
    std::string message = Fail(sqlite3_db_handle(stmt), sqlite3_sql(stmt));
    sqlite3_reset(stmt);
    throw SqliteError(message);
}

std::string Statement::Text(int column) const {
    // The blob is fetched before its length, the order SQLite asks for. NULL and an empty value
    // both give an empty string.
    const auto* p = sqlite3_column_blob(stmt, column);
    int n = sqlite3_column_bytes(stmt, column);
    return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

void Statement::Reset() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

Connection::Connection(const std::string& path, bool fullSync) {
    // NOMUTEX leaves out SQLite's own locking, so two threads must not use one connection at the
    // same time.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        std::string message = Fail(db, "open");
        // A failed open can still leave a handle that must be closed, after its message is read.
        sqlite3_close(db);
        db = nullptr;
        throw SqliteError(message);
    }
    sqlite3_busy_timeout(db, 5000);
    Exec("PRAGMA journal_mode=WAL");
    Exec(fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    Exec("PRAGMA foreign_keys=ON");
}

Connection::~Connection() {
    // Statements are finalized first, since sqlite3_close refuses a connection that still has
    // some.
    statements.clear();
    sqlite3_close(db);
}

Statement& Connection::Prepare(const char* sql) {
    auto it = statements.find(sql);
    if (it == statements.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            throw SqliteError(Fail(db, sql));
        it = statements.emplace(sql, std::make_unique<Statement>(stmt)).first;
    }
    it->second->Reset();
    return *it->second;
}

void Connection::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = std::string("sqlite: ") + (error ? error : "error");
        sqlite3_free(error);
        throw SqliteError(message);
    }
}

}  // namespace backend
