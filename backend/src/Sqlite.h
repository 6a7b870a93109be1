#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace backend {

// A failed SQLite call; the text names the statement's first words and SQLite's message, never a
// bound value.
class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One prepared statement, reset and cleared of bindings each time it is handed out.
class Statement {
public:
    explicit Statement(sqlite3_stmt* stmt) : stmt(stmt) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }

    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
    Statement& BindBlob(int index, std::string_view bytes);
    Statement& BindNull(int index);
    // True while there is a row to read; false once done. Throws on an error.
    bool Step();
    // Runs to the end.
    void Run() {
        while (Step()) {
        }
    }
    [[nodiscard]] std::int64_t Int(int column) const { return sqlite3_column_int64(stmt, column); }
    [[nodiscard]] std::string Text(int column) const;
    [[nodiscard]] bool IsNull(int column) const { return sqlite3_column_type(stmt, column) == SQLITE_NULL; }
    void Reset();

private:
    friend class Connection;
    sqlite3_stmt* stmt;
};

// One SQLite connection with its statements prepared once and kept.
class Connection {
public:
    // Opens (and creates) the file; WAL journal, the given synchronous level, a busy timeout.
    Connection(const std::string& path, bool fullSync);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // The statement for this SQL text, prepared on first use; reset and unbound.
    Statement& Prepare(const char* sql);
    // Runs a statement without parameters (schema and transaction control only).
    void Exec(const char* sql);
    [[nodiscard]] std::int64_t Changes() const { return sqlite3_changes64(db); }
    [[nodiscard]] sqlite3* Handle() const { return db; }

private:
    sqlite3* db = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Statement>> statements;
};

}  // namespace backend
