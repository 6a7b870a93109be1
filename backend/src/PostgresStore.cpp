#include "PostgresStore.h"

#include <array>

#include "StoreClock.h"

namespace backend {

namespace {

// Each entry moves the schema one version on, as for the embedded store.
constexpr std::array<const char*, 2> MIGRATIONS = {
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
};

// Any fixed number: the lock every instance takes while it migrates.
constexpr const char* MIGRATION_LOCK = "SELECT pg_advisory_xact_lock(726573)";

std::string LevelRowsText(PgConnection& conn) {
    SpecJson rows = SpecJson::array();
    auto r = conn.Run("SELECT gid, pid, lid, map_data FROM level ORDER BY gid");
    for (int i = 0; i < r.Rows(); ++i) {
        GameTableData row{static_cast<int>(r.Int(i, 0)), static_cast<int>(r.Int(i, 1)), static_cast<int>(r.Int(i, 2)),
                          r.Text(i, 3)};
        SpecJson one;
        to_json(one, row);
        rows.push_back(std::move(one));
    }
    return rows.dump();
}

bool Published(PgConnection& conn, std::string_view name) {
    return conn.Run("SELECT 1 FROM spec_version WHERE table_name = $1", PgParams().Add(std::string(name))).Rows() > 0;
}

int RaiseVersion(PgConnection& conn, std::string_view name, int firstVersion) {
    // One raise at a time across instances, so seq and versions stay a plain sequence.
    conn.Exec("LOCK TABLE spec_version IN SHARE ROW EXCLUSIVE MODE");
    auto up = conn.Run("UPDATE spec_version SET table_version = table_version + 1, m_date = $1 WHERE table_name = $2",
                       PgParams().Add(DateText(NowSeconds())).Add(std::string(name)));
    if (up.Affected() == 0)
        conn.Run("INSERT INTO spec_version(seq, table_name, table_version, m_date) "
                 "VALUES((SELECT COALESCE(MAX(seq), 0) + 1 FROM spec_version), $1, $2, $3)",
                 PgParams().Add(std::string(name)).Add(firstVersion).Add(DateText(NowSeconds())));
    auto r = conn.Run("SELECT table_version FROM spec_version WHERE table_name = $1", PgParams().Add(std::string(name)));
    return r.Rows() ? static_cast<int>(r.Int(0, 0)) : 0;
}

}  // namespace

PostgresStore::PostgresStore(Options opts) : options(std::move(opts)) {
    writer = std::make_unique<PgConnection>(options.uri);
    auto& conn = *writer;
    conn.Exec("BEGIN");
    try {
        conn.Exec(MIGRATION_LOCK);
        conn.Exec("CREATE TABLE IF NOT EXISTS schema_migrations(version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL)");
        auto r = conn.Run("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        auto current = static_cast<std::size_t>(r.Int(0, 0));
        if (current > MIGRATIONS.size())
            throw PgError("the database was written by a newer server (schema " + std::to_string(current) + ")");
        for (std::size_t v = current; v < MIGRATIONS.size(); ++v) {
            conn.Exec(MIGRATIONS[v]);
            conn.Run("INSERT INTO schema_migrations(version, applied_at) VALUES($1, $2)",
                     PgParams().Add(static_cast<std::int64_t>(v + 1)).Add(DateText(NowSeconds())));
        }
        conn.Exec("COMMIT");
    } catch (...) {
        conn.Exec("ROLLBACK");
        throw;
    }
    committer = std::make_unique<GroupCommit<PgConnection>>(*writer, "BEGIN", options.commitWindow, options.maxGroup);
}

PostgresStore::~PostgresStore() {
    committer.reset();
}

PostgresStore::Lease::~Lease() {
    std::lock_guard lock(store.poolMutex);
    store.pool.push_back(std::move(conn));
}

PostgresStore::Lease PostgresStore::Read() {
    {
        std::lock_guard lock(poolMutex);
        if (!pool.empty()) {
            auto conn = std::move(pool.back());
            pool.pop_back();
            return Lease(*this, std::move(conn));
        }
    }
    return Lease(*this, std::make_unique<PgConnection>(options.uri));
}

int PostgresStore::SchemaVersion() {
    auto conn = Read();
    return static_cast<int>(conn->Run("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").Int(0, 0));
}

std::vector<PacketDataTableVersion> PostgresStore::Versions() {
    auto conn = Read();
    auto r = conn->Run("SELECT seq, table_name, table_version, m_date FROM spec_version ORDER BY seq");
    std::vector<PacketDataTableVersion> out;
    for (int i = 0; i < r.Rows(); ++i)
        out.push_back({static_cast<int>(r.Int(i, 0)), r.Text(i, 1), static_cast<int>(r.Int(i, 2)), r.Text(i, 3)});
    return out;
}

std::optional<std::string> PostgresStore::TableRows(std::string_view name) {
    auto conn = Read();
    if (name == "game") {
        if (!Published(*conn, "game")) return std::nullopt;
        return LevelRowsText(*conn);
    }
    auto r = conn->Run("SELECT rows FROM spec_table WHERE table_name = $1", PgParams().Add(std::string(name)));
    if (!r.Rows()) return std::nullopt;
    return r.Text(0, 0);
}

std::vector<GameTableData> PostgresStore::Levels(int gid) {
    auto conn = Read();
    auto r = conn->Run("SELECT gid, pid, lid, map_data FROM level WHERE $1::integer = 0 OR gid = $1::integer ORDER BY gid",
                       PgParams().Add(gid));
    std::vector<GameTableData> out;
    for (int i = 0; i < r.Rows(); ++i)
        out.push_back({static_cast<int>(r.Int(i, 0)), static_cast<int>(r.Int(i, 1)), static_cast<int>(r.Int(i, 2)),
                       r.Text(i, 3)});
    return out;
}

std::vector<FunnelStep> PostgresStore::Funnel() {
    auto conn = Read();
    auto r = conn->Run("SELECT step, COUNT(DISTINCT device_id) FROM analytics_event "
                       "WHERE step IS NOT NULL GROUP BY step ORDER BY step");
    std::vector<FunnelStep> out;
    for (int i = 0; i < r.Rows(); ++i) out.push_back({static_cast<int>(r.Int(i, 0)), r.Int(i, 1)});
    return out;
}

std::optional<std::string> PostgresStore::Picture(std::string_view name) {
    auto conn = Read();
    auto r = conn->Run("SELECT bytes FROM picture WHERE name = $1", PgParams().Add(std::string(name)), true);
    if (!r.Rows()) return std::nullopt;
    return r.Text(0, 0);
}

void PostgresStore::RecordLevelEvent(const LevelEvent& e) {
    Write([&](PgConnection& conn) {
        conn.Run("INSERT INTO level_event(device_id, platform, userversion, event, gid, at) VALUES($1, $2, $3, $4, $5, $6)",
                 PgParams().Add(e.deviceId).Add(e.platform).Add(e.userVersion).Add(e.event).Add(e.gid).Add(NowSeconds()));
    });
}

void PostgresStore::RecordSession(const SessionEvent& e) {
    Write([&](PgConnection& conn) {
        conn.Run("INSERT INTO session_event(device_id, kind, by_event, body, at) VALUES($1, $2, $3, $4, $5)",
                 PgParams().Add(e.deviceId).Add(e.kind).Add(e.byEvent).Add(e.body).Add(NowSeconds()));
    });
}

void PostgresStore::RecordAnalytics(const AnalyticsEvent& e) {
    Write([&](PgConnection& conn) {
        PgParams p;
        p.Add(e.deviceId).Add(e.eventName).Add(e.params);
        if (e.step)
            p.Add(*e.step);
        else
            p.AddNull();
        p.Add(NowSeconds());
        conn.Run("INSERT INTO analytics_event(device_id, event_name, params, step, at) VALUES($1, $2, $3, $4, $5)", p);
    });
}

PaymentOutcome PostgresStore::RecordPayment(const PaymentRecord& p) {
    PaymentOutcome outcome = PaymentOutcome::Recorded;
    Write([&](PgConnection& conn) {
        auto r = conn.Run("INSERT INTO payment(order_id, product_id, device_id, kind, price, currency_code, "
                          "currency_price, receipt_digest, free_day, purchase_time, expiry_time, at) "
                          "VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) ON CONFLICT(order_id) DO NOTHING",
                          PgParams()
                              .Add(p.orderId)
                              .Add(p.productId)
                              .Add(p.deviceId)
                              .Add(p.kind)
                              .Add(p.price)
                              .Add(p.currencyCode)
                              .Add(p.currencyPrice)
                              .Add(p.receiptDigest)
                              .Add(p.freeDay)
                              .Add(p.purchaseTime)
                              .Add(p.expiryTime)
                              .Add(NowSeconds()));
        if (r.Affected() == 1) return;
        outcome = PaymentOutcome::Replayed;
        conn.Run("INSERT INTO payment_replay(order_id, device_id, at) VALUES($1, $2, $3)",
                 PgParams().Add(p.orderId).Add(p.deviceId).Add(NowSeconds()));
    });
    return outcome;
}

SaveOutcome PostgresStore::SaveLevel(const GameTableData& row, bool insert) {
    SaveOutcome outcome = SaveOutcome::Inserted;
    Write([&](PgConnection& conn) {
        auto params = PgParams().Add(row.gid).Add(row.pid).Add(row.lid).Add(row.map_data);
        if (insert) {
            auto r = conn.Run("INSERT INTO level(gid, pid, lid, map_data) VALUES($1, $2, $3, $4) ON CONFLICT(gid) DO NOTHING",
                              params);
            outcome = r.Affected() == 1 ? SaveOutcome::Inserted : SaveOutcome::AlreadyThere;
        } else {
            auto r = conn.Run("UPDATE level SET pid = $2, lid = $3, map_data = $4 WHERE gid = $1", params);
            outcome = r.Affected() == 1 ? SaveOutcome::Updated : SaveOutcome::NotThere;
        }
        if (outcome == SaveOutcome::Inserted || outcome == SaveOutcome::Updated) RaiseVersion(conn, "game", 1);
    });
    return outcome;
}

std::vector<PublishChange> PostgresStore::Publish(const std::vector<PublishedTable>& tables) {
    std::vector<PublishChange> changes;
    Write([&](PgConnection& conn) {
        changes.clear();
        conn.Exec("LOCK TABLE spec_version IN SHARE ROW EXCLUSIVE MODE");
        for (const auto& table : tables) {
            std::string text = table.rows.dump();
            std::optional<std::string> before;
            if (table.name == "game") {
                if (Published(conn, "game")) before = LevelRowsText(conn);
            } else {
                auto r = conn.Run("SELECT rows FROM spec_table WHERE table_name = $1", PgParams().Add(table.name));
                if (r.Rows()) before = r.Text(0, 0);
            }
            PublishChange change{table.name, 0, before != text};
            if (change.changed) {
                if (table.name == "game") {
                    conn.Run("DELETE FROM level");
                    for (const auto& r : table.rows) {
                        GameTableData row;
                        from_json(r, row);
                        conn.Run("INSERT INTO level(gid, pid, lid, map_data) VALUES($1, $2, $3, $4)",
                                 PgParams().Add(row.gid).Add(row.pid).Add(row.lid).Add(row.map_data));
                    }
                } else {
                    conn.Run("INSERT INTO spec_table(table_name, rows) VALUES($1, $2) "
                             "ON CONFLICT(table_name) DO UPDATE SET rows = excluded.rows",
                             PgParams().Add(table.name).Add(text));
                }
                change.version = RaiseVersion(conn, table.name, table.initialVersion);
            } else {
                auto r = conn.Run("SELECT table_version FROM spec_version WHERE table_name = $1", PgParams().Add(table.name));
                if (r.Rows()) change.version = static_cast<int>(r.Int(0, 0));
            }
            changes.push_back(change);
        }
    });
    return changes;
}

void PostgresStore::PutPicture(std::string_view name, std::string_view bytes) {
    Write([&](PgConnection& conn) {
        conn.Run("INSERT INTO picture(name, bytes) VALUES($1, $2) ON CONFLICT(name) DO UPDATE SET bytes = excluded.bytes",
                 PgParams().Add(std::string(name)).AddBytes(std::string(bytes)));
    });
}

std::optional<std::string> PostgresStore::PlayerSecretDigest(std::string_view deviceId) {
    auto conn = Read();
    auto r = conn->Run("SELECT secret_digest FROM player WHERE device_id = $1", PgParams().Add(std::string(deviceId)));
    if (r.Rows() == 0) return std::nullopt;
    return r.Text(0, 0);
}

RegisterOutcome PostgresStore::RegisterPlayer(std::string_view deviceId, std::string_view name,
                                              std::string_view secretDigest) {
    RegisterOutcome outcome = RegisterOutcome::Registered;
    Write([&](PgConnection& conn) {
        auto r = conn.Run("INSERT INTO player(device_id, name, secret_digest, at) VALUES($1, $2, $3, $4) "
                          "ON CONFLICT(device_id) DO NOTHING",
                          PgParams()
                              .Add(std::string(deviceId))
                              .Add(std::string(name))
                              .Add(std::string(secretDigest))
                              .Add(NowSeconds()));
        outcome = r.Affected() == 1 ? RegisterOutcome::Registered : RegisterOutcome::AlreadyThere;
    });
    return outcome;
}

void PostgresStore::RenamePlayer(std::string_view deviceId, std::string_view name) {
    Write([&](PgConnection& conn) {
        conn.Run("UPDATE player SET name = $2 WHERE device_id = $1",
                 PgParams().Add(std::string(deviceId)).Add(std::string(name)));
    });
}

void PostgresStore::SubmitScore(std::string_view board, std::string_view deviceId, std::string_view day,
                                std::int64_t score) {
    Write([&](PgConnection& conn) {
        // Day "" is the all-time line (a real empty text: an empty view would bind as NULL).
        for (std::string_view d : {std::string_view(""), day}) {
            conn.Run("INSERT INTO score(board, day, device_id, score, at) VALUES($1, $2, $3, $4, $5) "
                     "ON CONFLICT(board, day, device_id) DO UPDATE SET score = excluded.score, at = excluded.at "
                     "WHERE excluded.score > score.score",
                     PgParams()
                         .Add(std::string(board))
                         .Add(std::string(d))
                         .Add(std::string(deviceId))
                         .Add(score)
                         .Add(NowSeconds()));
        }
    });
}

std::vector<LeaderboardEntry> PostgresStore::TopScores(std::string_view board, std::string_view day, int n) {
    auto conn = Read();
    auto r = conn->Run("SELECT p.name, s.score FROM score s JOIN player p ON p.device_id = s.device_id "
                       "WHERE s.board = $1 AND s.day = $2 ORDER BY s.score DESC, s.at, s.device_id LIMIT $3",
                       PgParams().Add(std::string(board)).Add(std::string(day)).Add(n));
    std::vector<LeaderboardEntry> out;
    for (int i = 0; i < r.Rows(); ++i) out.push_back({i + 1, r.Text(i, 0), r.Int(i, 1)});
    return out;
}

std::optional<LeaderboardEntry> PostgresStore::PlayerRank(std::string_view board, std::string_view day,
                                                          std::string_view deviceId) {
    auto conn = Read();
    auto own = conn->Run("SELECT p.name, s.score, s.at FROM score s JOIN player p ON p.device_id = s.device_id "
                         "WHERE s.board = $1 AND s.day = $2 AND s.device_id = $3",
                         PgParams().Add(std::string(board)).Add(std::string(day)).Add(std::string(deviceId)));
    if (own.Rows() == 0) return std::nullopt;
    LeaderboardEntry entry{0, own.Text(0, 0), own.Int(0, 1)};
    auto before = conn->Run("SELECT COUNT(*) FROM score WHERE board = $1 AND day = $2 AND "
                            "(score > $3 OR (score = $3 AND (at < $4 OR (at = $4 AND device_id < $5))))",
                            PgParams()
                                .Add(std::string(board))
                                .Add(std::string(day))
                                .Add(entry.score)
                                .Add(own.Int(0, 2))
                                .Add(std::string(deviceId)));
    entry.rank = static_cast<int>(before.Int(0, 0)) + 1;
    return entry;
}

std::int64_t PostgresStore::Count(std::string_view kind) {
    static constexpr std::array<std::pair<std::string_view, const char*>, 8> QUERIES = {{
        {"level_event", "SELECT COUNT(*) FROM level_event"},
        {"session_event", "SELECT COUNT(*) FROM session_event"},
        {"analytics_event", "SELECT COUNT(*) FROM analytics_event"},
        {"payment", "SELECT COUNT(*) FROM payment"},
        {"payment_replay", "SELECT COUNT(*) FROM payment_replay"},
        {"level", "SELECT COUNT(*) FROM level"},
        {"player", "SELECT COUNT(*) FROM player"},
        {"score", "SELECT COUNT(*) FROM score"},
    }};
    for (const auto& [name, sql] : QUERIES) {
        if (name != kind) continue;
        auto conn = Read();
        return conn->Run(sql).Int(0, 0);
    }
    throw PgError("unknown count: " + std::string(kind));
}

}  // namespace backend
