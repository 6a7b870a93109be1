#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Bytes.h"

namespace backend {

// A failed PostgreSQL call; the text names the statement's first words and the server's primary
// message, never a bound value.
class PgError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The parameters of one statement, all sent as text except the ones added as bytes.
class PgParams {
public:
    // The values as $1, $2, ... in order.
    template <class... Values>
    [[nodiscard]] static PgParams Of(const Values&... values) {
        PgParams params;
        (params.Add(values), ...);
        return params;
    }

    PgParams& Add(std::string_view text);
    PgParams& Add(std::int64_t value) { return Add(std::to_string(value)); }
    PgParams& Add(int value) { return Add(std::to_string(value)); }
    PgParams& Add(Bytes bytes);
    PgParams& Add(std::nullopt_t);
    // An absent value is sent as NULL.
    template <class T>
    PgParams& Add(const std::optional<T>& value) {
        return value ? Add(*value) : Add(std::nullopt);
    }

    // The values of many rows as one array parameter per column (text columns only).
    [[nodiscard]] static PgParams Columns(const std::vector<PgParams>& rows);

private:
    friend class PgConnection;
    std::vector<std::optional<std::string>> values;
    std::vector<int> formats;
};

class PgResult {
public:
    explicit PgResult(PGresult* result) : r(result, PQclear) {}
    [[nodiscard]] int Rows() const { return PQntuples(r.get()); }
    [[nodiscard]] std::string Text(int row, int col) const {
        return std::string(PQgetvalue(r.get(), row, col), static_cast<std::size_t>(PQgetlength(r.get(), row, col)));
    }
    [[nodiscard]] std::int64_t Int(int row, int col) const { return std::stoll(Text(row, col)); }
    // Rows changed by an INSERT / UPDATE / DELETE.
    [[nodiscard]] std::int64_t Affected() const {
        const char* n = PQcmdTuples(r.get());
        return n && *n ? std::stoll(n) : 0;
    }

private:
    std::unique_ptr<PGresult, void (*)(PGresult*)> r;
};

// One insert of a row appended to a table, in two forms: single, with one parameter per column, and
// many, with one array parameter per column (INSERT ... SELECT * FROM unnest($1::text[], ...)).
struct PgAppend {
    const char* single;
    const char* many;
};

// One connection; each SQL text is prepared on first use and kept.
class PgConnection {
public:
    explicit PgConnection(const std::string& uri);
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;
    ~PgConnection();

    // Runs statements without parameters (schema and transaction control only).
    void Exec(const char* sql);
    // Runs a prepared statement; binaryResult asks for the columns as raw bytes.
    PgResult Run(const char* sql, const PgParams& params = {}, bool binaryResult = false);

    // Between these, Exec and Run only send their statements (answering an empty result) and
    // EndBatch takes every answer in one exchange with the server; it throws the first failure,
    // after which the statements following it have not run. Before it waits, EndBatch sends the
    // gathered rows and lookups (below), then last when given (e.g. the transaction's COMMIT).
    // EndBatch outside a batch does nothing.
    void BeginBatch();
    void EndBatch(const char* last = nullptr);
    // Appends a row. Outside a batch it is inserted at once; in a batch the rows of each statement
    // are gathered and inserted by one statement when the batch ends.
    void Append(const PgAppend& insert, PgParams row);
    // A lookup by one row of keys, answered to its caller: outside a batch at once; in a batch the
    // keys of each statement are gathered and looked up by one statement after the gathered rows
    // went in, and each caller is answered once the whole batch succeeded (never when it failed).
    // The statement takes one array parameter per key column and answers rows whose first column
    // is the 1-based place of the keys in that list (unnest(...) WITH ORDINALITY); answer gets the
    // result and the row for its keys, or none when no row names them.
    using PgAnswer = std::function<void(const PgResult& result, std::optional<int> row)>;
    void Lookup(const char* many, PgParams keys, PgAnswer answer);

private:
    const std::string& Prepared(const char* sql);
    void Sent(int ok, const char* sql);
    struct Lookups;
    // Gives each caller of a lookup its row of the statement's result.
    static void Answer(const Lookups& sent, const PgResult& result);

    PGconn* conn = nullptr;
    bool batching = false;
    int batched = 0;                           // commands sent since BeginBatch
    std::vector<std::string> preparedInBatch;  // forgotten again when the batch fails
    std::vector<std::pair<const PgAppend*, std::vector<PgParams>>> appended;  // in a batch
    struct Lookups {
        const char* sql;
        std::vector<PgParams> keys;
        std::vector<PgAnswer> answers;
    };
    std::vector<Lookups> lookups;  // in a batch, by statement
    int statements = 0;                        // names are never reused
    std::unordered_map<std::string, std::string> prepared;  // SQL text -> statement name
};

}  // namespace backend
