#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Bytes.h"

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
    explicit Statement(sqlite3_stmt* prepared) : stmt(prepared) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }

    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
    Statement& Bind(int index, Bytes bytes);
    Statement& Bind(int index, std::nullopt_t);
    // An absent value binds as NULL.
    template <class T>
    Statement& Bind(int index, const std::optional<T>& value) {
        return value ? Bind(index, *value) : Bind(index, std::nullopt);
    }
    // Binds the values to ?1, ?2, ... in order.
    template <class... Values>
    Statement& BindAll(const Values&... values) {
        [[maybe_unused]] int index = 0;
        (Bind(++index, values), ...);
        return *this;
    }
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
    // Prepares, binds the values to ?1, ?2, ... and runs to the end; the rows it changed.
    template <class... Values>
    std::int64_t Run(const char* sql, const Values&... values) {
        Prepare(sql).BindAll(values...).Run();
        return Changes();
    }
    // Prepared and bound, to be stepped through its rows.
    template <class... Values>
    Statement& Query(const char* sql, const Values&... values) {
        return Prepare(sql).BindAll(values...);
    }
    // The first column of the first row, or none when there is no row. The statement is reset
    // before it returns, so the connection holds no read open.
    template <class... Values>
    std::optional<std::string> FirstText(const char* sql, const Values&... values) {
        return First(Query(sql, values...), [](Statement& q) { return q.Text(0); });
    }
    template <class... Values>
    std::optional<std::int64_t> FirstInt(const char* sql, const Values&... values) {
        return First(Query(sql, values...), [](Statement& q) { return q.Int(0); });
    }
    [[nodiscard]] std::int64_t Changes() const { return sqlite3_changes64(db); }
    [[nodiscard]] sqlite3* Handle() const { return db; }

private:
    template <class Read>
    static auto First(Statement& q, Read read) -> std::optional<decltype(read(q))> {
        std::optional<decltype(read(q))> out;
        if (q.Step()) out = read(q);
        q.Reset();
        return out;
    }

    sqlite3* db = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Statement>> statements;
};

}  // namespace backend
