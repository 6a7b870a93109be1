#include "PostgresStore.h"

#include <array>

#include "StoreClock.h"

namespace backend {

namespace {

// Each entry moves the schema one version on, as for the embedded store.
constexpr std::array<const char*, 4> MIGRATIONS = {
    R"(CREATE TABLE spec_version(seq INTEGER PRIMARY KEY, table_name TEXT NOT NULL UNIQUE,
                                 table_version INTEGER NOT NULL, m_date TEXT NOT NULL);
       CREATE TABLE spec_table(table_name TEXT PRIMARY KEY, rows TEXT NOT NULL);
       CREATE TABLE level(gid INTEGER PRIMARY KEY, pid INTEGER NOT NULL, lid INTEGER NOT NULL,
                          map_data TEXT NOT NULL);
       CREATE TABLE level_event(id BIGSERIAL PRIMARY KEY, device_id TEXT NOT NULL, platform TEXT NOT NULL,
                                userversion TEXT NOT NULL, event TEXT NOT NULL, gid INTEGER NOT NULL,
                                at BIGINT NOT NULL);
       CREATE TABLE session_event(id BIGSERIAL PRIMARY KEY, device_id TEXT NOT NULL, kind TEXT NOT NULL,
                                  by_event TEXT NOT NULL, body TEXT NOT NULL, at BIGINT NOT NULL);
       CREATE TABLE analytics_event(id BIGSERIAL PRIMARY KEY, device_id TEXT NOT NULL,
                                    event_name TEXT NOT NULL, params TEXT NOT NULL, step INTEGER,
                                    at BIGINT NOT NULL);
       CREATE INDEX analytics_event_step ON analytics_event(step, device_id) WHERE step IS NOT NULL;
       CREATE TABLE payment(order_id TEXT PRIMARY KEY, product_id TEXT NOT NULL, device_id TEXT NOT NULL,
                            kind TEXT NOT NULL, price TEXT NOT NULL, currency_code TEXT NOT NULL,
                            currency_price TEXT NOT NULL, receipt_digest TEXT NOT NULL,
                            free_day INTEGER NOT NULL, purchase_time BIGINT NOT NULL,
                            expiry_time BIGINT NOT NULL, at BIGINT NOT NULL);
       CREATE TABLE payment_replay(id BIGSERIAL PRIMARY KEY, order_id TEXT NOT NULL,
                                   device_id TEXT NOT NULL, at BIGINT NOT NULL);
       CREATE TABLE picture(name TEXT PRIMARY KEY, bytes BYTEA NOT NULL);)",
    R"(CREATE TABLE player(device_id TEXT PRIMARY KEY, name TEXT NOT NULL, secret_digest TEXT NOT NULL,
                          at BIGINT NOT NULL);
       CREATE TABLE score(board TEXT NOT NULL, day TEXT NOT NULL, device_id TEXT NOT NULL,
                          score BIGINT NOT NULL, at BIGINT NOT NULL, PRIMARY KEY(board, day, device_id));
       CREATE INDEX score_rank ON score(board, day, score DESC, at, device_id);)",
    // A display name is looked up in any letter case before it is given to a device.
    "CREATE INDEX player_name ON player(lower(name))",
    // The board order as one ascending key (a higher score first, then the earlier, then the lower
    // device id), so the lines before a device's are one range of the index.
    R"(DROP INDEX score_rank;
       CREATE INDEX score_rank ON score(board, day, (-score), at, device_id);)",
};

// Any fixed number: the lock every instance takes while it migrates.
constexpr const char* MIGRATION_LOCK = "SELECT pg_advisory_xact_lock(726573)";

}  // namespace

// OpenMigrated runs while the base's arguments are evaluated, so SqlStore never starts on an old
// schema. The factory captures its own copy of the address and does not depend on options living
// on.
PostgresStore::PostgresStore(const Options& options)
    : SqlStore(OpenMigrated(options), [uri = options.uri] { return std::make_unique<PgConnection>(uri); }, "BEGIN",
               options.commitWindow, options.maxGroup) {}

std::unique_ptr<PgConnection> PostgresStore::OpenMigrated(const Options& options) {
    auto conn = std::make_unique<PgConnection>(options.uri);
    conn->Exec("BEGIN");
    try {
        conn->Exec(MIGRATION_LOCK);
        conn->Exec("CREATE TABLE IF NOT EXISTS schema_migrations(version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL)");
        auto current = static_cast<std::size_t>(conn->Run("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").Int(0, 0));
        if (current > MIGRATIONS.size())
            throw PgError("the database was written by a newer server (schema " + std::to_string(current) + ")");
        for (std::size_t v = current; v < MIGRATIONS.size(); ++v) {
            conn->Exec(MIGRATIONS[v]);
            conn->Run("INSERT INTO schema_migrations(version, applied_at) VALUES($1, $2)",
                      PgParams::Of(static_cast<std::int64_t>(v + 1), DateText(NowSeconds())));
        }
        conn->Exec("COMMIT");
    } catch (...) {
        conn->Exec("ROLLBACK");
        throw;
    }
    // The writer's statements are key lookups and multi-row statements over arrays whose length
    // changes with every group: each is planned once, not again for every group.
    conn->Exec("SET plan_cache_mode = force_generic_plan");
    return conn;
}

}  // namespace backend
