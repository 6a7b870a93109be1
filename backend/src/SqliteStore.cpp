/*
 * Supplies the SQLite schema and the start-up that brings a database file to it, then hands the
 * connections to the shared store. The schema version is the number of applied entries in
 * MIGRATIONS, recorded in schema_migrations. OpenMigrated applies the outstanding entries in one
 * transaction, and its connection becomes the store's only writer.
 */
#include "SqliteStore.h"

#include "StoreClock.h"

#include <array>
#include <ctime>

namespace backend {

namespace {

// Each entry moves the schema one version on; entries are never edited once released, only added.
constexpr std::array<const char*, 3> MIGRATIONS = {
    R"(CREATE TABLE spec_version(seq INTEGER PRIMARY KEY, table_name TEXT NOT NULL UNIQUE,
                                 table_version INTEGER NOT NULL, m_date TEXT NOT NULL);
       CREATE TABLE spec_table(table_name TEXT PRIMARY KEY, rows TEXT NOT NULL);
       CREATE TABLE level(gid INTEGER PRIMARY KEY, pid INTEGER NOT NULL, lid INTEGER NOT NULL,
                          map_data TEXT NOT NULL);
       CREATE TABLE level_event(id INTEGER PRIMARY KEY, device_id TEXT NOT NULL, platform TEXT NOT NULL,
                                userversion TEXT NOT NULL, event TEXT NOT NULL, gid INTEGER NOT NULL,
                                at INTEGER NOT NULL);
       CREATE TABLE session_event(id INTEGER PRIMARY KEY, device_id TEXT NOT NULL, kind TEXT NOT NULL,
                                  by_event TEXT NOT NULL, body TEXT NOT NULL, at INTEGER NOT NULL);
       CREATE TABLE analytics_event(id INTEGER PRIMARY KEY, device_id TEXT NOT NULL,
                                    event_name TEXT NOT NULL, params TEXT NOT NULL, step INTEGER,
                                    at INTEGER NOT NULL);
       CREATE INDEX analytics_event_step ON analytics_event(step, device_id) WHERE step IS NOT NULL;
       CREATE TABLE payment(order_id TEXT PRIMARY KEY, product_id TEXT NOT NULL, device_id TEXT NOT NULL,
                            kind TEXT NOT NULL, price TEXT NOT NULL, currency_code TEXT NOT NULL,
                            currency_price TEXT NOT NULL, receipt_digest TEXT NOT NULL,
                            free_day INTEGER NOT NULL, purchase_time INTEGER NOT NULL,
                            expiry_time INTEGER NOT NULL, at INTEGER NOT NULL);
       CREATE TABLE payment_replay(id INTEGER PRIMARY KEY, order_id TEXT NOT NULL,
                                   device_id TEXT NOT NULL, at INTEGER NOT NULL);
       CREATE TABLE picture(name TEXT PRIMARY KEY, bytes BLOB NOT NULL);)",
    R"(CREATE TABLE player(device_id TEXT PRIMARY KEY, name TEXT NOT NULL, secret_digest TEXT NOT NULL,
                          at INTEGER NOT NULL);
       CREATE TABLE score(board TEXT NOT NULL, day TEXT NOT NULL, device_id TEXT NOT NULL,
                          score INTEGER NOT NULL, at INTEGER NOT NULL, PRIMARY KEY(board, day, device_id));
       CREATE INDEX score_rank ON score(board, day, score DESC, at, device_id);)",
    // A display name is looked up in any letter case before it is given to a device.
    "CREATE INDEX player_name ON player(lower(name))",
};

}  // namespace

// The migration runs while the base's arguments are built, so no pool connection can open before
// the schema is complete. The lambda copies options because it is called long after the
// constructor's reference has ended. BEGIN IMMEDIATE takes the write lock at the start of a group,
// not at its first write.
SqliteStore::SqliteStore(const Options& options)
    : SqlStore(OpenMigrated(options), [options] { return std::make_unique<Connection>(options.path, options.fullSync); },
               "BEGIN IMMEDIATE", options.commitWindow, options.maxGroup) {}

std::unique_ptr<Connection> SqliteStore::OpenMigrated(const Options& options) {
    auto conn = std::make_unique<Connection>(options.path, options.fullSync);
    conn->Exec("CREATE TABLE IF NOT EXISTS schema_migrations(version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL)");
    // The write lock comes before the version is read: of two servers starting on one file, the
    // second reads the version only after the first has finished, and finds nothing left to apply.
    conn->Exec("BEGIN IMMEDIATE");
    try {
        // MAX over an empty table is NULL, which COALESCE turns into 0, so a new file starts at
        // the first entry.
        auto current = static_cast<std::size_t>(conn->FirstInt("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").value_or(0));
        if (current > MIGRATIONS.size())
            throw SqliteError("the database was written by a newer server (schema " + std::to_string(current) + ")");
        // Entry v brings the schema to version v + 1. A file at version 2 runs only MIGRATIONS[2]
        // and records 3; a new file runs all three and records 1, 2 and 3.
        for (std::size_t v = current; v < MIGRATIONS.size(); ++v) {
            conn->Exec(MIGRATIONS[v]);
            conn->Run("INSERT INTO schema_migrations(version, applied_at) VALUES(?1, ?2)", static_cast<std::int64_t>(v + 1),
                      DateText(NowSeconds()));
        }
        conn->Exec("COMMIT");
    } catch (...) {
        // SQLite rolls back table creation as well, so a failed step leaves the file at the
        // version it had, with none of this run's entries applied. The rethrow then stops the
        // store from being constructed.
        conn->Exec("ROLLBACK");
        throw;
    }
    return conn;
}

}  // namespace backend
