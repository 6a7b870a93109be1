/*
 * Wraps libpq so that failed calls become PgError and statements are prepared once per connection.
 * PgParams collects values with their wire formats, and Run passes them to the prepared statement
 * as parallel arrays. Results are freed here on failure and handed to PgResult on success.
 */
#include "Postgres.h"

namespace backend {

namespace {
// Call this before PQclear, because the primary message points into the result. Without a result
// it falls back to the connection's own error text.
std::string Fail(const PGresult* r, PGconn* c, const char* sql) {
    const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string what = std::string(sql).substr(0, 40);
    return "postgresql: " + what + ": " + (primary ? primary : c ? PQerrorMessage(c) : "no connection");
}
}  // namespace

PgParams& PgParams::Add(std::string_view text) {
    values.emplace_back(std::string(text));
    formats.push_back(0);
    return *this;
}

PgParams& PgParams::Add(Bytes bytes) {
    values.emplace_back(std::string(bytes.data));
    // Format 1 is binary, where libpq goes by the length, so zero bytes survive; text, format 0,
    // is read up to its terminator.
    formats.push_back(1);
    return *this;
}

PgParams& PgParams::Add(std::nullopt_t) {
    values.emplace_back(std::nullopt);
    formats.push_back(0);
    return *this;
}

PgConnection::PgConnection(const std::string& uri) {
    conn = PQconnectdb(uri.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        // The message names the host and the reason; the address's password is not repeated in it.
        std::string message = std::string("postgresql: cannot connect: ") + PQerrorMessage(conn);
        // A constructor that throws never gets its destructor run, so the handle is released here,
        // after the message has been copied out of it.
        PQfinish(conn);
        conn = nullptr;
        throw PgError(message);
    }
    Exec("SET client_min_messages = warning");
}

PgConnection::~PgConnection() {
    PQfinish(conn);
}

void PgConnection::Exec(const char* sql) {
    PGresult* r = PQexec(conn, sql);
    auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        std::string message = Fail(r, conn, sql);
        PQclear(r);
        throw PgError(message);
    }
    PQclear(r);
}

PgResult PgConnection::Run(const char* sql, const PgParams& params, bool binaryResult) {
    auto it = prepared.find(sql);
    if (it == prepared.end()) {
        // The map grows only after a successful prepare and never shrinks, so names run s1, s2, s3
        // without a clash on this connection.
        std::string name = "s" + std::to_string(prepared.size() + 1);
        PGresult* p = PQprepare(conn, name.c_str(), sql, 0, nullptr);
        bool ok = p && PQresultStatus(p) == PGRES_COMMAND_OK;
        std::string message = ok ? "" : Fail(p, conn, sql);
        PQclear(p);
        if (!ok) throw PgError(message);
        it = prepared.emplace(sql, name).first;
    }
    // These pointers borrow from params, which must stay unchanged until the call returns; a null
    // pointer sends NULL.
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const auto& v : params.values) {
        values.push_back(v ? v->data() : nullptr);
        lengths.push_back(v ? static_cast<int>(v->size()) : 0);
    }
    PGresult* r = PQexecPrepared(conn, it->second.c_str(), static_cast<int>(values.size()), values.data(),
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
