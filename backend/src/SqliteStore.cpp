/*
 * Keeps the server's data in one SQLite file. A read leases a connection from a pool and gives it
 * back on return; a write hands a piece of work to Write and answers from what the work left in
 * the captured outcome. The constructor opens and migrates the writer connection before the group
 * committer is built on it. Level rows sit in their own table and other published tables are
 * stored as JSON text, while spec_version lists both kinds with their versions. A reader that
 * stops on a row resets its statement, so that its connection holds no read open.
 */
#include "SqliteStore.h"

#include "StoreClock.h"

#include <array>
#include <ctime>

namespace backend {

namespace {

// Each entry moves the schema one version on; entries are never edited once released, only added.
constexpr std::array<const char*, 2> MIGRATIONS = {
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
};

// Builds the game table's JSON text from single level rows. Publish compares this text with the
// incoming one, so the gid order and the form to_json gives are part of what counts as a change.
std::string LevelRowsText(Connection& conn) {
    SpecJson rows = SpecJson::array();
    auto& q = conn.Prepare("SELECT gid, pid, lid, map_data FROM level ORDER BY gid");
    // Stepping to the end finishes the read, so no reset is needed afterwards.
    while (q.Step()) {
        GameTableData row{static_cast<int>(q.Int(0)), static_cast<int>(q.Int(1)), static_cast<int>(q.Int(2)),
                          q.Text(3)};
        SpecJson one;
        to_json(one, row);
        rows.push_back(std::move(one));
    }
    return rows.dump();
}

// Raises a table's version by one (or enters it at the end of the list with the given version).
int RaiseVersion(Connection& conn, std::string_view name, int firstVersion) {
    // The update is tried first and its change count tells whether the table is listed. A table
    // entered with firstVersion 5 returns 5, and the next raise returns 6. It must run in the same
    // transaction as the row change it announces, or readers could see one without the other.
    auto& up = conn.Prepare("UPDATE spec_version SET table_version = table_version + 1, m_date = ?1 "
                            "WHERE table_name = ?2");
    up.Bind(1, DateText(NowSeconds())).Bind(2, name).Run();
    if (conn.Changes() == 0) {
        // The new entry takes the highest seq plus one; COALESCE turns the missing maximum of an
        // empty list into 0, so the first table gets seq 1.
        auto& add = conn.Prepare("INSERT INTO spec_version(seq, table_name, table_version, m_date) "
                                 "VALUES((SELECT COALESCE(MAX(seq), 0) + 1 FROM spec_version), ?1, ?2, ?3)");
        add.Bind(1, name).Bind(2, firstVersion).Bind(3, DateText(NowSeconds())).Run();
    }
    auto& q = conn.Prepare("SELECT table_version FROM spec_version WHERE table_name = ?1");
    q.Bind(1, name);
    int version = q.Step() ? static_cast<int>(q.Int(0)) : 0;
    // A statement left on a row would keep the read open.
    q.Reset();
    return version;
}

}  // namespace

SqliteStore::SqliteStore(Options opts) : options(std::move(opts)) {
    writer = std::make_unique<Connection>(options.path, options.fullSync);
    // Migration runs its own transaction on the writer, so it has to be over before the committer
    // starts using that connection. If it throws, the store is not constructed.
    Migrate(*writer);
    // BEGIN IMMEDIATE takes the write lock at the start of a group, so waiting for another writer
    // happens there and not halfway through the work.
    committer = std::make_unique<GroupCommit<Connection>>(*writer, "BEGIN IMMEDIATE", options.commitWindow,
                                                          options.maxGroup);
}

// The committer goes first: its thread finishes the queued writes while the connection is open.
SqliteStore::~SqliteStore() {
    committer.reset();
}

void SqliteStore::Migrate(Connection& conn) {
    // Created outside the transaction; IF NOT EXISTS makes it harmless on every later start.
    conn.Exec("CREATE TABLE IF NOT EXISTS schema_migrations(version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL)");
    // Takes the write lock before the version is read. Of two processes starting together, the
    // second waits and then sees the version the first one committed, so no entry runs twice.
    conn.Exec("BEGIN IMMEDIATE");
    try {
        auto& q = conn.Prepare("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        q.Step();
        // The stored version equals the number of entries already applied, which is also the index
        // of the next one. COALESCE gives 0 for a new file.
        auto current = static_cast<std::size_t>(q.Int(0));
        q.Reset();
        // Entries this server does not know have been applied, so it refuses to work on a schema
        // it cannot judge.
        if (current > MIGRATIONS.size())
            throw SqliteError("the database was written by a newer server (schema " + std::to_string(current) + ")");
        // A new file starts at 0, runs entries 0 and 1 and records versions 1 and 2. A file at
        // version 1 runs only entry 1, and one at version 2 runs nothing.
        for (std::size_t v = current; v < MIGRATIONS.size(); ++v) {
            conn.Exec(MIGRATIONS[v]);
            conn.Prepare("INSERT INTO schema_migrations(version, applied_at) VALUES(?1, ?2)")
                .Bind(1, static_cast<std::int64_t>(v + 1))
                .Bind(2, DateText(NowSeconds()))
                .Run();
        }
        // All pending entries commit together, so the file ends at the newest schema or stays as
        // it was.
        conn.Exec("COMMIT");
    } catch (...) {
        // SQLite rolls back table creation too, so a failing entry leaves no half-built schema;
        // the error then goes on to the caller.
        conn.Exec("ROLLBACK");
        throw;
    }
}

int SqliteStore::SchemaVersion() {
    auto conn = Read();
    auto& q = conn->Prepare("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    q.Step();
    int v = static_cast<int>(q.Int(0));
    q.Reset();
    return v;
}

std::pair<std::int64_t, std::int64_t> SqliteStore::CommitStats() {
    return committer->Stats();
}

// Runs on every way out of a reader, also when it throws, so the connection is not lost to the
// pool. The store must outlive its leases.
SqliteStore::Lease::~Lease() {
    std::lock_guard lock(store.poolMutex);
    store.pool.push_back(std::move(conn));
}

// The lease owns the connection alone until it ends, which keeps two threads off one connection.
SqliteStore::Lease SqliteStore::Read() {
    {
        std::lock_guard lock(poolMutex);
        if (!pool.empty()) {
            // The connection returned last is taken first, with the statements it has already
            // prepared.
            auto conn = std::move(pool.back());
            pool.pop_back();
            return Lease(*this, std::move(conn));
        }
    }
    // Opening happens outside the lock, so a slow open does not hold up other readers. The new
    // connection joins the pool when its lease ends, so the pool grows to the most leases held at
    // once.
    return Lease(*this, std::make_unique<Connection>(options.path, options.fullSync));
}

std::vector<PacketDataTableVersion> SqliteStore::Versions() {
    auto conn = Read();
    std::vector<PacketDataTableVersion> out;
    auto& q = conn->Prepare("SELECT seq, table_name, table_version, m_date FROM spec_version ORDER BY seq");
    while (q.Step())
        out.push_back({static_cast<int>(q.Int(0)), q.Text(1), static_cast<int>(q.Int(2)), q.Text(3)});
    return out;
}

std::optional<std::string> SqliteStore::TableRows(std::string_view name) {
    auto conn = Read();
    if (name == "game") {
        // The level rows live in their own table, so editor uploads change single rows.
        auto& known = conn->Prepare("SELECT 1 FROM spec_version WHERE table_name = 'game'");
        // Being listed in spec_version is what makes the game table published. Without this check,
        // a table never published and one published with no levels would both read as an empty
        // array.
        bool published = known.Step();
        known.Reset();
        if (!published) return std::nullopt;
        return LevelRowsText(*conn);
    }
    auto& q = conn->Prepare("SELECT rows FROM spec_table WHERE table_name = ?1");
    q.Bind(1, name);
    // No row means the table was never published, and the statement has already run to its end.
    if (!q.Step()) return std::nullopt;
    auto rows = q.Text(0);
    q.Reset();
    return rows;
}

std::vector<GameTableData> SqliteStore::Levels(int gid) {
    auto conn = Read();
    std::vector<GameTableData> out;
    // The parameter is used twice: gid 0 makes the first condition true for every row, while gid 7
    // gives the one row with that key, or an empty list when there is none.
    auto& q = conn->Prepare("SELECT gid, pid, lid, map_data FROM level WHERE ?1 = 0 OR gid = ?1 ORDER BY gid");
    q.Bind(1, gid);
    while (q.Step())
        out.push_back({static_cast<int>(q.Int(0)), static_cast<int>(q.Int(1)), static_cast<int>(q.Int(2)), q.Text(3)});
    return out;
}

std::vector<FunnelStep> SqliteStore::Funnel() {
    auto conn = Read();
    std::vector<FunnelStep> out;
    // Counts devices, not events: one device reporting step 3 five times adds 1 to step 3. Steps
    // nobody reported are missing from the list instead of showing 0.
    auto& q = conn->Prepare("SELECT step, COUNT(DISTINCT device_id) FROM analytics_event "
                            "WHERE step IS NOT NULL GROUP BY step ORDER BY step");
    while (q.Step()) out.push_back({static_cast<int>(q.Int(0)), q.Int(1)});
    return out;
}

std::optional<std::string> SqliteStore::Picture(std::string_view name) {
    auto conn = Read();
    auto& q = conn->Prepare("SELECT bytes FROM picture WHERE name = ?1");
    q.Bind(1, name);
    if (!q.Step()) return std::nullopt;
    // Text copies by byte length, so zero bytes inside the picture are kept.
    auto bytes = q.Text(0);
    q.Reset();
    return bytes;
}

void SqliteStore::RecordLevelEvent(const LevelEvent& e) {
    // The work captures the event by reference, so it must have run by the time Write returns. The
    // same holds for the other writers below.
    Write([&](Connection& conn) {
        conn.Prepare("INSERT INTO level_event(device_id, platform, userversion, event, gid, at) "
                     "VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
            .Bind(1, e.deviceId)
            .Bind(2, e.platform)
            .Bind(3, e.userVersion)
            .Bind(4, e.event)
            .Bind(5, e.gid)
            .Bind(6, NowSeconds())
            .Run();
    });
}

void SqliteStore::RecordSession(const SessionEvent& e) {
    Write([&](Connection& conn) {
        // The time is taken when the work runs, not from the event.
        conn.Prepare("INSERT INTO session_event(device_id, kind, by_event, body, at) VALUES(?1, ?2, ?3, ?4, ?5)")
            .Bind(1, e.deviceId)
            .Bind(2, e.kind)
            .Bind(3, e.byEvent)
            .Bind(4, e.body)
            .Bind(5, NowSeconds())
            .Run();
    });
}

void SqliteStore::RecordAnalytics(const AnalyticsEvent& e) {
    Write([&](Connection& conn) {
        auto& s = conn.Prepare("INSERT INTO analytics_event(device_id, event_name, params, step, at) "
                               "VALUES(?1, ?2, ?3, ?4, ?5)");
        s.Bind(1, e.deviceId).Bind(2, e.eventName).Bind(3, e.params).Bind(5, NowSeconds());
        // An event without a step stores NULL, which keeps it out of the partial index on step and
        // out of Funnel's counts.
        if (e.step)
            s.Bind(4, *e.step);
        else
            s.BindNull(4);
        s.Run();
    });
}

// The order id is the key that lets a payment count once. Sent twice, an order leaves one payment
// row and one payment_replay row; the first call answers Recorded and the second Replayed.
PaymentOutcome SqliteStore::RecordPayment(const PaymentRecord& p) {
    PaymentOutcome outcome = PaymentOutcome::Recorded;
    Write([&](Connection& conn) {
        // A conflict on the order id is not an error here: the stored payment stays exactly as
        // first written, whatever the repeat carries.
        conn.Prepare("INSERT INTO payment(order_id, product_id, device_id, kind, price, currency_code, "
                     "currency_price, receipt_digest, free_day, purchase_time, expiry_time, at) "
                     "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) ON CONFLICT(order_id) DO NOTHING")
            .Bind(1, p.orderId)
            .Bind(2, p.productId)
            .Bind(3, p.deviceId)
            .Bind(4, p.kind)
            .Bind(5, p.price)
            .Bind(6, p.currencyCode)
            .Bind(7, p.currencyPrice)
            .Bind(8, p.receiptDigest)
            .Bind(9, p.freeDay)
            .Bind(10, p.purchaseTime)
            .Bind(11, p.expiryTime)
            .Bind(12, NowSeconds())
            .Run();
        // One changed row means the order was new. The count must be read before another statement
        // changes rows on this connection.
        if (conn.Changes() == 1) return;
        outcome = PaymentOutcome::Replayed;
        // Keeps the device that sent the repeat, which may differ from the one in the payment row.
        conn.Prepare("INSERT INTO payment_replay(order_id, device_id, at) VALUES(?1, ?2, ?3)")
            .Bind(1, p.orderId)
            .Bind(2, p.deviceId)
            .Bind(3, NowSeconds())
            .Run();
    });
    return outcome;
}

// The flag picks between two strict cases: an insert does not overwrite an existing gid, and an
// update does not create a missing one. The caller learns of either refusal from the outcome.
SaveOutcome SqliteStore::SaveLevel(const GameTableData& row, bool insert) {
    SaveOutcome outcome = SaveOutcome::Inserted;
    Write([&](Connection& conn) {
        if (insert) {
            conn.Prepare("INSERT INTO level(gid, pid, lid, map_data) VALUES(?1, ?2, ?3, ?4) "
                         "ON CONFLICT(gid) DO NOTHING")
                .Bind(1, row.gid)
                .Bind(2, row.pid)
                .Bind(3, row.lid)
                .Bind(4, row.map_data)
                .Run();
            outcome = conn.Changes() == 1 ? SaveOutcome::Inserted : SaveOutcome::AlreadyThere;
        } else {
            conn.Prepare("UPDATE level SET pid = ?2, lid = ?3, map_data = ?4 WHERE gid = ?1")
                .Bind(1, row.gid)
                .Bind(2, row.pid)
                .Bind(3, row.lid)
                .Bind(4, row.map_data)
                .Run();
            // SQLite counts a matched row as changed even when the values are the same, so saving
            // an identical level still answers Updated and raises the version.
            outcome = conn.Changes() == 1 ? SaveOutcome::Updated : SaveOutcome::NotThere;
        }
        // Done in the same work as the row, so the new version and the new level become visible
        // together. The 1 matters only when the game table is not listed yet; the level then also
        // makes it published.
        if (outcome == SaveOutcome::Inserted || outcome == SaveOutcome::Updated) RaiseVersion(conn, "game", 1);
    });
    return outcome;
}

// Replaces only the tables whose JSON text differs from what is stored, and reports one change per
// table in the order given. Publishing the same rows again therefore raises nothing and rewrites
// nothing.
std::vector<PublishChange> SqliteStore::Publish(const std::vector<PublishedTable>& tables) {
    std::vector<PublishChange> changes;
    Write([&](Connection& conn) {
        // Starting from an empty list keeps the answer right should the work run more than once.
        changes.clear();
        for (const auto& table : tables) {
            std::string text = table.rows.dump();
            std::optional<std::string> before;
            if (table.name == "game") {
                auto& known = conn.Prepare("SELECT 1 FROM spec_version WHERE table_name = 'game'");
                // The text is rebuilt from the level rows as they are now, so levels saved singly
                // since the last publish count in the comparison.
                if (known.Step()) before = LevelRowsText(conn);
                known.Reset();
            } else {
                auto& q = conn.Prepare("SELECT rows FROM spec_table WHERE table_name = ?1");
                q.Bind(1, table.name);
                if (q.Step()) before = q.Text(0);
                q.Reset();
            }
            // A table not stored yet has no earlier text, which compares unequal to any new text,
            // so it counts as changed.
            PublishChange change{table.name, 0, before != text};
            if (change.changed) {
                if (table.name == "game") {
                    // The new set replaces the old one whole: a level missing from the published
                    // rows is gone afterwards. Its removal and the inserts below belong to one
                    // piece of work.
                    conn.Prepare("DELETE FROM level").Run();
                    for (const auto& r : table.rows) {
                        GameTableData row;
                        from_json(r, row);
                        // There is no conflict clause, so two published rows with the same gid
                        // make the work throw.
                        conn.Prepare("INSERT INTO level(gid, pid, lid, map_data) VALUES(?1, ?2, ?3, ?4)")
                            .Bind(1, row.gid)
                            .Bind(2, row.pid)
                            .Bind(3, row.lid)
                            .Bind(4, row.map_data)
                            .Run();
                    }
                } else {
                    // Inserts the table's text, or overwrites it when the name is already stored.
                    conn.Prepare("INSERT INTO spec_table(table_name, rows) VALUES(?1, ?2) "
                                 "ON CONFLICT(table_name) DO UPDATE SET rows = excluded.rows")
                        .Bind(1, table.name)
                        .Bind(2, text)
                        .Run();
                }
                // With initialVersion 5, an unlisted table gets version 5; a listed table ignores
                // that number, so one at 8 goes to 9.
                change.version = RaiseVersion(conn, table.name, table.initialVersion);
            } else {
                auto& q = conn.Prepare("SELECT table_version FROM spec_version WHERE table_name = ?1");
                q.Bind(1, table.name);
                // An unchanged table reports the version it already has; if it is not listed, the
                // 0 set above stays.
                if (q.Step()) change.version = static_cast<int>(q.Int(0));
                q.Reset();
            }
            changes.push_back(change);
        }
    });
    return changes;
}

void SqliteStore::PutPicture(std::string_view name, std::string_view bytes) {
    Write([&](Connection& conn) {
        // A second picture under the same name replaces the bytes of the first.
        conn.Prepare("INSERT INTO picture(name, bytes) VALUES(?1, ?2) "
                     "ON CONFLICT(name) DO UPDATE SET bytes = excluded.bytes")
            .Bind(1, name)
            .BindBlob(2, bytes)
            .Run();
    });
}

std::optional<std::string> SqliteStore::PlayerSecretDigest(std::string_view deviceId) {
    auto conn = Read();
    auto& q = conn->Prepare("SELECT secret_digest FROM player WHERE device_id = ?1");
    q.Bind(1, deviceId);
    // None tells an unknown device apart from a known one.
    if (!q.Step()) return std::nullopt;
    auto digest = q.Text(0);
    q.Reset();
    return digest;
}

// The first registration of a device wins. A repeat with another name or digest changes neither,
// so it cannot take over an existing player; a new name has to go through RenamePlayer.
RegisterOutcome SqliteStore::RegisterPlayer(std::string_view deviceId, std::string_view name,
                                            std::string_view secretDigest) {
    RegisterOutcome outcome = RegisterOutcome::Registered;
    Write([&](Connection& conn) {
        conn.Prepare("INSERT INTO player(device_id, name, secret_digest, at) VALUES(?1, ?2, ?3, ?4) "
                     "ON CONFLICT(device_id) DO NOTHING")
            .Bind(1, deviceId)
            .Bind(2, name)
            .Bind(3, secretDigest)
            .Bind(4, NowSeconds())
            .Run();
        outcome = conn.Changes() == 1 ? RegisterOutcome::Registered : RegisterOutcome::AlreadyThere;
    });
    return outcome;
}

void SqliteStore::RenamePlayer(std::string_view deviceId, std::string_view name) {
    Write([&](Connection& conn) {
        // An unknown device matches no row and nothing is reported. Leaderboard reads join the
        // player table for the name, so a rename shows on old scores too.
        conn.Prepare("UPDATE player SET name = ?2 WHERE device_id = ?1").Bind(1, deviceId).Bind(2, name).Run();
    });
}

void SqliteStore::SubmitScore(std::string_view board, std::string_view deviceId, std::string_view day,
                              std::int64_t score) {
    // Both lines are written in one piece of work, so a day's best is not stored without the
    // all-time line having been weighed as well.
    Write([&](Connection& conn) {
        // Day "" is the all-time line (a real empty text: an empty view would bind as NULL).
        for (std::string_view d : {std::string_view(""), day}) {
            // The WHERE clause lets only a strictly higher score replace the line. With 500 stored
            // at time 100, another 500 at time 200 changes nothing and keeps the earlier time,
            // which wins ties; 620 replaces both score and time.
            conn.Prepare("INSERT INTO score(board, day, device_id, score, at) VALUES(?1, ?2, ?3, ?4, ?5) "
                         "ON CONFLICT(board, day, device_id) DO UPDATE SET score = excluded.score, at = excluded.at "
                         "WHERE excluded.score > score.score")
                .Bind(1, board)
                .Bind(2, d)
                .Bind(3, deviceId)
                .Bind(4, score)
                .Bind(5, NowSeconds())
                .Run();
        }
    });
}

std::vector<LeaderboardEntry> SqliteStore::TopScores(std::string_view board, std::string_view day, int n) {
    auto conn = Read();
    std::vector<LeaderboardEntry> out;
    // The index score_rank has the same columns in the same order, so lines can be read already
    // sorted. Device id comes last to make the order definite when score and time are equal. The
    // join drops scores whose device has no player row, and SQLite takes a negative limit as no
    // limit.
    auto& q = conn->Prepare("SELECT p.name, s.score FROM score s JOIN player p ON p.device_id = s.device_id "
                            "WHERE s.board = ?1 AND s.day = ?2 ORDER BY s.score DESC, s.at, s.device_id LIMIT ?3");
    q.Bind(1, board).Bind(2, day).Bind(3, n);
    while (q.Step()) out.push_back({static_cast<int>(out.size()) + 1, q.Text(0), q.Int(1)});
    return out;
}

std::optional<LeaderboardEntry> SqliteStore::PlayerRank(std::string_view board, std::string_view day,
                                                        std::string_view deviceId) {
    auto conn = Read();
    // The time is read along with the score because it breaks ties in the count below.
    auto& own = conn->Prepare("SELECT p.name, s.score, s.at FROM score s JOIN player p ON p.device_id = s.device_id "
                              "WHERE s.board = ?1 AND s.day = ?2 AND s.device_id = ?3");
    own.Bind(1, board).Bind(2, day).Bind(3, deviceId);
    if (!own.Step()) return std::nullopt;
    LeaderboardEntry entry{0, own.Text(0), own.Int(1)};
    // Values are copied out before the reset, after which the row can no longer be read.
    std::int64_t at = own.Int(2);
    own.Reset();
    // The same order as TopScores: the lines before this one.
    auto& before = conn->Prepare("SELECT COUNT(*) FROM score WHERE board = ?1 AND day = ?2 AND "
                                 "(score > ?3 OR (score = ?3 AND (at < ?4 OR (at = ?4 AND device_id < ?5))))");
    // With lines of 900 at time 10 and 700 at time 20 for devices a and b, device b has two lines
    // before it: the higher score, and the equal one with the smaller id. Its rank is therefore 3.
    before.Bind(1, board).Bind(2, day).Bind(3, entry.score).Bind(4, at).Bind(5, deviceId);
    before.Step();
    entry.rank = static_cast<int>(before.Int(0)) + 1;
    before.Reset();
    return entry;
}

std::int64_t SqliteStore::Count(std::string_view kind) {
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
        // The kind only selects a fixed statement and never becomes part of the SQL. A connection
        // is leased once a name has matched.
        if (name != kind) continue;
        auto conn = Read();
        auto& q = conn->Prepare(sql);
        q.Step();
        auto n = q.Int(0);
        q.Reset();
        return n;
    }
    // Reached when no name matched, so a mistyped kind fails loudly instead of counting as 0.
    throw SqliteError("unknown count: " + std::string(kind));
}

}  // namespace backend
