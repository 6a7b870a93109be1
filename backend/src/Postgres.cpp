/*
 * Binds parameters for libpq, prepares each SQL text once per connection, and runs statements
 * either at once or queued in libpq's pipeline mode. Between BeginBatch and EndBatch, Run and Exec
 * send without waiting, while Append and Lookup hold rows and keys back per statement. EndBatch
 * sends those as array statements, rows before lookups, then reads the answers in the order sent
 * and hands lookup rows to their callers. The count of commands ties each answer to its command,
 * so whatever is sent in a batch has to be counted by Sent.
 */
#include "Postgres.h"

#include <algorithm>

namespace backend {

namespace {
// Reads the message out of r, so it has to run before PQclear; without a result it falls back to
// the connection's last error.
std::string Fail(const PGresult* r, PGconn* c, const char* sql) {
    const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string what = std::string(sql).substr(0, 40);
    return "postgresql: " + what + ": " + (primary ? primary : c ? PQerrorMessage(c) : "no connection");
}
}  // namespace

PgParams& PgParams::Add(std::string_view text) {
    // A text parameter ends at its first NUL: refused, rather than stored cut short.
    if (text.find('\0') != std::string_view::npos) throw PgError("postgresql: a text value holds a NUL byte");
    values.emplace_back(std::string(text));
    formats.push_back(0);
    return *this;
}

// Format 1 marks a binary value, sent with its length, so NUL bytes pass where the text overload
// refuses them.
PgParams& PgParams::Add(Bytes bytes) {
    values.emplace_back(std::string(bytes.data));
    formats.push_back(1);
    return *this;
}

PgParams& PgParams::Add(std::nullopt_t) {
    values.emplace_back(std::nullopt);
    formats.push_back(0);
    return *this;
}

// Turns rows into columns: (a, 1) and (b, null) become {"a","b"} and {"1",NULL}. NULL stays
// unquoted because a quoted one would be the four-letter text. The first row's size drives the
// loop, so the other rows need at least as many values; no rows give no parameters.
PgParams PgParams::Columns(const std::vector<PgParams>& rows) {
    PgParams out;
    if (rows.empty()) return out;
    for (std::size_t col = 0; col < rows.front().values.size(); ++col) {
        // An array literal: every element quoted, with its quotes and backslashes escaped.
        std::string array = "{";
        for (const auto& row : rows) {
            if (array.size() > 1) array += ',';
            const auto& v = row.values[col];
            if (!v) {
                array += "NULL";
                continue;
            }
            array += '"';
            for (char c : *v) {
                if (c == '"' || c == '\\') array += '\\';
                array += c;
            }
            array += '"';
        }
        array += '}';
        out.Add(std::string_view(array));
    }
    return out;
}

PgConnection::PgConnection(const std::string& uri) {
    conn = PQconnectdb(uri.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        // The message names the host and the reason; the address's password is not repeated in it.
        std::string message = std::string("postgresql: cannot connect: ") + PQerrorMessage(conn);
        // The message was copied first because it lives in conn, and conn is released here because
        // a throwing constructor runs no destructor.
        PQfinish(conn);
        conn = nullptr;
        throw PgError(message);
    }
    Exec("SET client_min_messages = warning");
}

PgConnection::~PgConnection() {
    PQfinish(conn);
}

// Outside a batch the text may hold several statements, as PQexec accepts them; in a batch
// PQsendQueryParams takes just one.
void PgConnection::Exec(const char* sql) {
    if (batching) {
        Sent(PQsendQueryParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0), sql);
        return;
    }
    PGresult* r = PQexec(conn, sql);
    auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        std::string message = Fail(r, conn, sql);
        PQclear(r);
        throw PgError(message);
    }
    PQclear(r);
}

// In a batch the name is recorded before the server has confirmed it, so preparedInBatch lists
// what EndBatch has to forget on failure. The counter moves on even then: after a failed s3 the
// next try is s4, which cannot clash with an s3 the server did keep.
const std::string& PgConnection::Prepared(const char* sql) {
    auto it = prepared.find(sql);
    if (it != prepared.end()) return it->second;
    std::string name = "s" + std::to_string(++statements);
    if (batching) {
        // Prepared in the same exchange, ahead of its first use.
        Sent(PQsendPrepare(conn, name.c_str(), sql, 0, nullptr), sql);
        preparedInBatch.push_back(sql);
    } else {
        PGresult* p = PQprepare(conn, name.c_str(), sql, 0, nullptr);
        bool ok = p && PQresultStatus(p) == PGRES_COMMAND_OK;
        std::string message = ok ? "" : Fail(p, conn, sql);
        PQclear(p);
        if (!ok) throw PgError(message);
    }
    return prepared.emplace(sql, name).first->second;
}

void PgConnection::Sent(int ok, const char* sql) {
    if (!ok) throw PgError(Fail(nullptr, conn, sql));
    // Counts prepares as well as runs: a lookup whose SQL is new takes places 0 and 1 in an
    // otherwise empty batch.
    ++batched;
}

void PgConnection::BeginBatch() {
    if (PQenterPipelineMode(conn) != 1) throw PgError(Fail(nullptr, conn, "pipeline"));
    batching = true;
    batched = 0;
    preparedInBatch.clear();
    appended.clear();
    lookups.clear();
}

// Groups by the address of insert, not by its text, and keeps that pointer until EndBatch, so the
// PgAppend has to be one object that outlives the batch.
void PgConnection::Append(const PgAppend& insert, PgParams row) {
    if (!batching) {
        Run(insert.single, row);
        return;
    }
    for (auto& [which, rows] : appended)
        if (which == &insert) {
            rows.push_back(std::move(row));
            return;
        }
    appended.emplace_back(&insert, std::vector<PgParams>{});
    appended.back().second.push_back(std::move(row));
}

void PgConnection::Lookup(const char* many, PgParams keys, PgAnswer answer) {
    if (!batching) {
        PgResult r = Run(many, PgParams::Columns({keys}));
        Answer({many, {}, {std::move(answer)}}, r);
        return;
    }
    auto it = std::find_if(lookups.begin(), lookups.end(), [&](const Lookups& l) { return l.sql == many; });
    if (it == lookups.end()) it = lookups.insert(lookups.end(), Lookups{many, {}, {}});
    it->keys.push_back(std::move(keys));
    it->answers.push_back(std::move(answer));
}

// Rows may come in another order than the keys. With three askers and rows whose places are 3 and
// 1, the first gets row 1, the second none and the third row 0.
void PgConnection::Answer(const Lookups& sent, const PgResult& result) {
    std::vector<std::optional<int>> rows(sent.answers.size());
    for (int i = 0; i < result.Rows(); ++i) {
        auto place = result.Int(i, 0);
        if (place >= 1 && place <= static_cast<std::int64_t>(rows.size())) rows[static_cast<std::size_t>(place - 1)] = i;
    }
    for (std::size_t k = 0; k < rows.size(); ++k) sent.answers[k](result, rows[k]);
}

void PgConnection::EndBatch(const char* last) {
    if (!batching) return;
    auto gathered = std::move(appended);
    appended.clear();
    auto asked = std::move(lookups);
    lookups.clear();
    std::vector<std::pair<int, Lookups>> wanted;  // by the place of their command among those sent
    std::string failure;
    try {
        for (const auto& [insert, rows] : gathered) Run(insert->many, PgParams::Columns(rows));
        for (auto& l : asked) {
            Run(l.sql, PgParams::Columns(l.keys));
            // The last command sent is the run itself, not a prepare that went just ahead of it.
            wanted.emplace_back(batched - 1, std::move(l));
        }
        if (last) Exec(last);
    } catch (const PgError& e) {
        // What was sent is still answered and taken below; then this is thrown.
        failure = e.what();
    }
    batching = false;
    bool synced = PQpipelineSync(conn) == 1;
    // One answer per command sent (each ends with a null result), then the sync's own.
    std::vector<std::pair<const Lookups*, PgResult>> answered;
    std::size_t next = 0;
    // After a failed command the server skips the rest up to the sync and reports them as aborted,
    // so keeping the first failure keeps the real cause.
    for (int i = 0; synced && i < batched; ++i) {
        bool asking = next < wanted.size() && wanted[next].first == i;
        while (PGresult* r = PQgetResult(conn)) {
            auto status = PQresultStatus(r);
            if (failure.empty() && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
                failure = Fail(r, conn, "batched statement");
            if (asking && status == PGRES_TUPLES_OK)
                answered.emplace_back(&wanted[next].second, PgResult(r));
            else
                PQclear(r);
        }
        if (asking) ++next;
    }
    if (synced) {
        PGresult* sync = PQgetResult(conn);
        if (!sync || PQresultStatus(sync) != PGRES_PIPELINE_SYNC) synced = false;
        PQclear(sync);
    }
    if (!synced && failure.empty()) failure = Fail(nullptr, conn, "pipeline");
    PQexitPipelineMode(conn);
    if (!failure.empty()) {
        // The server may have skipped these prepares, and running a name it does not know would
        // fail; the next use prepares the text again.
        for (const auto& sql : preparedInBatch) prepared.erase(sql);
        throw PgError(failure);
    }
    for (const auto& [sent, result] : answered) Answer(*sent, result);
}

PgResult PgConnection::Run(const char* sql, const PgParams& params, bool binaryResult) {
    const std::string& name = Prepared(sql);
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const auto& v : params.values) {
        values.push_back(v ? v->data() : nullptr);
        lengths.push_back(v ? static_cast<int>(v->size()) : 0);
    }
    if (batching) {
        Sent(PQsendQueryPrepared(conn, name.c_str(), static_cast<int>(values.size()), values.data(), lengths.data(),
                                 params.formats.data(), binaryResult ? 1 : 0),
             sql);
        // Reads as no rows and zero affected, so a caller that needs the outcome has to run
        // outside a batch.
        return PgResult(nullptr);
    }
    PGresult* r = PQexecPrepared(conn, name.c_str(), static_cast<int>(values.size()), values.data(),
                                 lengths.data(), params.formats.data(), binaryResult ? 1 : 0);
    auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        std::string message = Fail(r, conn, sql);
        PQclear(r);
        throw PgError(message);
    }
    return PgResult(r);
}

}  // namespace backend
