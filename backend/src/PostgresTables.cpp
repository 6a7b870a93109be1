/*
 * Holds the PostgreSQL statements behind the level, version, event, payment, player and score
 * tables, as specialisations for PgConnection. Reads turn result columns into values by position,
 * so a SELECT list and the code that unpacks it change together. Events and scores go through
 * Append, and OwnAfterWrite through Lookup, which lets a batch fold many of them into one
 * statement each. Methods that answer yes or no read row counts, which are known only outside a
 * batch. The two Lock methods guard check-then-write sequences until their transaction ends.
 */
#include "DialectTables.h"
#include "Postgres.h"
#include "StoreClock.h"

namespace backend {

namespace {
std::vector<GameTableData> LevelsOf(const PgResult& r) {
    std::vector<GameTableData> out;
    for (int i = 0; i < r.Rows(); ++i)
        out.push_back({static_cast<int>(r.Int(i, 0)), static_cast<int>(r.Int(i, 1)), static_cast<int>(r.Int(i, 2)),
                       r.Text(i, 3)});
    return out;
}

// No row gives nullopt, while a row holding an empty text gives an empty string, so callers can
// tell missing from empty.
std::optional<std::string> FirstText(const PgResult& r) {
    if (r.Rows() == 0) return std::nullopt;
    return r.Text(0, 0);
}
}  // namespace

// MAX over no rows is NULL, which would reach Int as empty text and make std::stoll throw;
// COALESCE turns it into version 0.
template <>
int DialectTables<PgConnection>::SchemaVersion() {
    return static_cast<int>(conn.Run("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").Int(0, 0));
}

template <>
std::vector<PacketDataTableVersion> DialectTables<PgConnection>::Versions() {
    auto r = conn.Run("SELECT seq, table_name, table_version, m_date FROM spec_version ORDER BY seq");
    std::vector<PacketDataTableVersion> out;
    for (int i = 0; i < r.Rows(); ++i)
        out.push_back({static_cast<int>(r.Int(i, 0)), r.Text(i, 1), static_cast<int>(r.Int(i, 2)), r.Text(i, 3)});
    return out;
}

template <>
std::vector<GameTableData> DialectTables<PgConnection>::Levels(int gid) {
    return LevelsOf(conn.Run("SELECT gid, pid, lid, map_data FROM level WHERE $1::integer = 0 OR gid = $1::integer ORDER BY gid",
                             PgParams::Of(gid)));
}

template <>
std::vector<GameTableData> DialectTables<PgConnection>::AllLevels() {
    return LevelsOf(conn.Run("SELECT gid, pid, lid, map_data FROM level ORDER BY gid"));
}

// Counts devices, not reports: one device sending step 2 three times adds 1 to that step. A step
// nobody reported has no entry rather than a zero.
template <>
std::vector<FunnelStep> DialectTables<PgConnection>::Funnel() {
    auto r = conn.Run("SELECT step, COUNT(DISTINCT device_id) FROM analytics_event "
                      "WHERE step IS NOT NULL GROUP BY step ORDER BY step");
    std::vector<FunnelStep> out;
    for (int i = 0; i < r.Rows(); ++i) out.push_back({static_cast<int>(r.Int(i, 0)), r.Int(i, 1)});
    return out;
}

// The query has to give at least three whole-number columns without NULLs: a NULL reads as empty
// text, on which Int throws.
template <>
std::vector<std::array<std::int64_t, 3>> DialectTables<PgConnection>::WholeNumberRows(const char* sql) {
    auto r = conn.Run(sql);
    std::vector<std::array<std::int64_t, 3>> out;
    for (int i = 0; i < r.Rows(); ++i) out.push_back({r.Int(i, 0), r.Int(i, 1), r.Int(i, 2)});
    return out;
}

template <>
std::optional<std::string> DialectTables<PgConnection>::Picture(std::string_view name) {
    // The bytes come back raw, not in the text form of bytea.
    return FirstText(conn.Run("SELECT bytes FROM picture WHERE name = $1", PgParams::Of(name), true));
}

template <>
std::optional<std::string> DialectTables<PgConnection>::PlayerSecretDigest(std::string_view deviceId) {
    return FirstText(conn.Run("SELECT secret_digest FROM player WHERE device_id = $1", PgParams::Of(deviceId)));
}

template <>
std::int64_t DialectTables<PgConnection>::Count(std::string_view kind) {
    auto sql = CountQuery(kind);
    if (!sql) throw PgError("unknown count: " + std::string(kind));
    return conn.Run(*sql).Int(0, 0);
}

// The appended rows: a group's reports of one kind go in by one statement.
constexpr PgAppend LEVEL_EVENT = {
    "INSERT INTO level_event(device_id, platform, userversion, event, gid, at) VALUES($1, $2, $3, $4, $5, $6)",
    "INSERT INTO level_event(device_id, platform, userversion, event, gid, at) "
    "SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::text[], $5::integer[], $6::bigint[])"};
// Both forms list the columns in the same order, as RecordSession fills one set of parameters for
// either. The casts give the text array literals their element types.
constexpr PgAppend SESSION_EVENT = {
    "INSERT INTO session_event(device_id, kind, by_event, body, at) VALUES($1, $2, $3, $4, $5)",
    "INSERT INTO session_event(device_id, kind, by_event, body, at) "
    "SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::text[], $5::bigint[])"};
// A NULL step survives both forms, as a null parameter in the single one and as an unquoted NULL
// element in the array. Funnel passes over such rows.
constexpr PgAppend ANALYTICS_EVENT = {
    "INSERT INTO analytics_event(device_id, event_name, params, step, at) VALUES($1, $2, $3, $4, $5)",
    "INSERT INTO analytics_event(device_id, event_name, params, step, at) "
    "SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::integer[], $5::bigint[])"};

// The time is taken when the event is recorded, not when the batch writes it, so rows gathered
// together can carry different times.
template <>
void DialectTables<PgConnection>::RecordLevelEvent(const LevelEvent& e) {
    conn.Append(LEVEL_EVENT, PgParams::Of(e.deviceId, e.platform, e.userVersion, e.event, e.gid, NowSeconds()));
}

template <>
void DialectTables<PgConnection>::RecordSession(const SessionEvent& e) {
    conn.Append(SESSION_EVENT, PgParams::Of(e.deviceId, e.kind, e.byEvent, e.body, NowSeconds()));
}

template <>
void DialectTables<PgConnection>::RecordAnalytics(const AnalyticsEvent& e) {
    conn.Append(ANALYTICS_EVENT, PgParams::Of(e.deviceId, e.eventName, e.params, e.step, NowSeconds()));
}

// Bytes sends the picture in binary; passed as a plain string_view it would go as text and be
// refused if it held a NUL. A picture already stored under the name is replaced.
template <>
void DialectTables<PgConnection>::PutPicture(std::string_view name, std::string_view bytes) {
    conn.Run("INSERT INTO picture(name, bytes) VALUES($1, $2) ON CONFLICT(name) DO UPDATE SET bytes = excluded.bytes",
             PgParams::Of(name, Bytes{bytes}));
}

// An unknown device changes nothing and is not reported. The index on lower(name) is not unique,
// so the database itself accepts a name twice: call LockPlayers and NameTakenByOther first, in the
// same transaction.
template <>
void DialectTables<PgConnection>::UpdatePlayerName(std::string_view deviceId, std::string_view name) {
    conn.Run("UPDATE player SET name = $2 WHERE device_id = $1", PgParams::Of(deviceId, name));
}

// Lowering both sides matches the player_name index. The device's own row is left out, so a player
// called Ann may become ANN.
template <>
bool DialectTables<PgConnection>::NameTakenByOther(std::string_view name, std::string_view deviceId) {
    return conn.Run("SELECT 1 FROM player WHERE lower(name) = lower($1) AND device_id <> $2",
                    PgParams::Of(name, deviceId))
               .Rows() > 0;
}

// The mode conflicts with itself and with row writes but lets plain reads go on. PostgreSQL
// refuses LOCK TABLE outside a transaction.
template <>
void DialectTables<PgConnection>::LockPlayers() {
    // Instances sharing the database take turns, so two of them cannot give one name twice.
    conn.Exec("LOCK TABLE player IN SHARE ROW EXCLUSIVE MODE");
}

template <>
bool DialectTables<PgConnection>::GamePublished() {
    return conn.Run("SELECT 1 FROM spec_version WHERE table_name = $1", PgParams::Of("game")).Rows() > 0;
}

template <>
std::optional<std::string> DialectTables<PgConnection>::StoredRows(std::string_view name) {
    return FirstText(conn.Run("SELECT rows FROM spec_table WHERE table_name = $1", PgParams::Of(name)));
}

template <>
std::optional<int> DialectTables<PgConnection>::Version(std::string_view name) {
    auto r = conn.Run("SELECT table_version FROM spec_version WHERE table_name = $1", PgParams::Of(name));
    return r.Rows() ? std::optional(static_cast<int>(r.Int(0, 0))) : std::nullopt;
}

// Needed before AppendVersion: two transactions appending at once could otherwise read the same
// MAX(seq), and one would fail on the primary key.
template <>
void DialectTables<PgConnection>::LockVersions() {
    conn.Exec("LOCK TABLE spec_version IN SHARE ROW EXCLUSIVE MODE");
}

// The database does the adding, so no version is read first. False means the name has no row yet,
// the case AppendVersion covers.
template <>
bool DialectTables<PgConnection>::BumpVersion(std::string_view name, std::string_view date) {
    return conn.Run("UPDATE spec_version SET table_version = table_version + 1, m_date = $1 WHERE table_name = $2",
                    PgParams::Of(date, name))
               .Affected() > 0;
}

// The new seq is one past the highest: after 1, 2 and 4 it is 5, and in an empty table 1. A name
// that already has a row breaks the UNIQUE rule and throws.
template <>
void DialectTables<PgConnection>::AppendVersion(std::string_view name, int version, std::string_view date) {
    conn.Run("INSERT INTO spec_version(seq, table_name, table_version, m_date) "
             "VALUES((SELECT COALESCE(MAX(seq), 0) + 1 FROM spec_version), $1, $2, $3)",
             PgParams::Of(name, version, date));
}

template <>
void DialectTables<PgConnection>::PutRows(std::string_view name, std::string_view rows) {
    conn.Run("INSERT INTO spec_table(table_name, rows) VALUES($1, $2) "
             "ON CONFLICT(table_name) DO UPDATE SET rows = excluded.rows",
             PgParams::Of(name, rows));
}

template <>
void DialectTables<PgConnection>::ClearLevels() {
    conn.Run("DELETE FROM level");
}

// Throws on a gid already present, so it suits a table emptied by ClearLevels; InsertLevel answers
// false for the same case.
template <>
void DialectTables<PgConnection>::AddLevel(const GameTableData& r) {
    conn.Run("INSERT INTO level(gid, pid, lid, map_data) VALUES($1, $2, $3, $4)",
             PgParams::Of(r.gid, r.pid, r.lid, r.map_data));
}

template <>
bool DialectTables<PgConnection>::InsertLevel(const GameTableData& r) {
    return conn.Run("INSERT INTO level(gid, pid, lid, map_data) VALUES($1, $2, $3, $4) ON CONFLICT(gid) DO NOTHING",
                    PgParams::Of(r.gid, r.pid, r.lid, r.map_data))
               .Affected() == 1;
}

template <>
bool DialectTables<PgConnection>::UpdateLevel(const GameTableData& r) {
    return conn.Run("UPDATE level SET pid = $2, lid = $3, map_data = $4 WHERE gid = $1",
                    PgParams::Of(r.gid, r.pid, r.lid, r.map_data))
               .Affected() == 1;
}

// False means the order id is already stored, and the first record stays as it was. DO NOTHING
// matters inside a transaction, which a duplicate key error would abort as a whole.
template <>
bool DialectTables<PgConnection>::InsertPayment(const PaymentRecord& p, std::int64_t at) {
    return conn.Run("INSERT INTO payment(order_id, product_id, device_id, kind, price, currency_code, "
                    "currency_price, receipt_digest, free_day, purchase_time, expiry_time, at) "
                    "VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) ON CONFLICT(order_id) DO NOTHING",
                    PgParams::Of(p.orderId, p.productId, p.deviceId, p.kind, p.price, p.currencyCode, p.currencyPrice,
                                 p.receiptDigest, p.freeDay, p.purchaseTime, p.expiryTime, at))
               .Affected() == 1;
}

template <>
void DialectTables<PgConnection>::InsertPaymentReplay(const PaymentRecord& p, std::int64_t at) {
    conn.Run("INSERT INTO payment_replay(order_id, device_id, at) VALUES($1, $2, $3)",
             PgParams::Of(p.orderId, p.deviceId, at));
}

// A known device gives false and keeps its name and secret digest, so a second registration does
// not replace the secret.
template <>
bool DialectTables<PgConnection>::InsertPlayer(std::string_view deviceId, std::string_view name, std::string_view secretDigest,
                                  std::int64_t at) {
    return conn.Run("INSERT INTO player(device_id, name, secret_digest, at) VALUES($1, $2, $3, $4) "
                    "ON CONFLICT(device_id) DO NOTHING",
                    PgParams::Of(deviceId, name, secretDigest, at))
               .Affected() == 1;
}

// A score goes in only where it beats the line kept (a lower one writes nothing, not even a row
// lock); the lines of a group go in by one statement, a device's best first where it sent several,
// each looked up by its key (LIMIT keeps the lookup per row rather than a join over the table).
constexpr PgAppend SCORE_BEST = {
    "INSERT INTO score(board, day, device_id, score, at) SELECT $1::text, $2::text, $3::text, $4::bigint, $5::bigint "
    "WHERE NOT EXISTS (SELECT 1 FROM score o WHERE o.board = $1 AND o.day = $2 AND o.device_id = $3 AND o.score >= $4) "
    "ON CONFLICT(board, day, device_id) DO UPDATE SET score = excluded.score, at = excluded.at "
    "WHERE excluded.score > score.score",
    "INSERT INTO score(board, day, device_id, score, at) "
    "SELECT DISTINCT ON (u.board, u.day, u.device_id) u.board, u.day, u.device_id, u.score, u.at "
    "FROM unnest($1::text[], $2::text[], $3::text[], $4::bigint[], $5::bigint[]) AS u(board, day, device_id, score, at) "
    "LEFT JOIN LATERAL (SELECT o.score FROM score o WHERE o.board = u.board AND o.day = u.day AND "
    "o.device_id = u.device_id LIMIT 1) kept ON true "
    "WHERE kept.score IS NULL OR kept.score < u.score "
    "ORDER BY u.board, u.day, u.device_id, u.score DESC, u.at "
    "ON CONFLICT(board, day, device_id) DO UPDATE SET score = excluded.score, at = excluded.at "
    "WHERE excluded.score > score.score"};

// A device's own line: its rank is one more than the lines before it in board order, one range of
// score_rank (the board order as an ascending key).
constexpr const char* OWN_LINE =
    "SELECT p.name, s.score, 1 + (SELECT COUNT(*) FROM score o WHERE o.board = s.board AND o.day = s.day AND "
    "(-o.score, o.at, o.device_id) < (-s.score, s.at, s.device_id)) "
    "FROM score s JOIN player p ON p.device_id = s.device_id "
    "WHERE s.board = $1 AND s.day = $2 AND s.device_id = $3";

// The own lines of a list of (board, day, device), as a group's submits ask for them, the first
// column being the place in the list: each board named is read once in board order and numbered,
// rather than counted over once for every line asked (a group asks for many lines of one board).
constexpr const char* OWN_LINES =
    "WITH q AS MATERIALIZED (SELECT * FROM unnest($1::text[], $2::text[], $3::text[]) "
    "                        WITH ORDINALITY AS q(board, day, device_id, i)), "
    "boards AS MATERIALIZED (SELECT DISTINCT board, day FROM q), "
    "ranked AS MATERIALIZED (SELECT r.* FROM boards b CROSS JOIN LATERAL ("
    "    SELECT s.board, s.day, s.device_id, s.score, "
    "           row_number() OVER (ORDER BY -s.score, s.at, s.device_id) AS rank "
    "    FROM score s WHERE s.board = b.board AND s.day = b.day) r) "
    "SELECT q.i, p.name, r.score, r.rank FROM q "
    "JOIN ranked r ON r.board = q.board AND r.day = q.day AND r.device_id = q.device_id "
    "JOIN player p ON p.device_id = q.device_id";

// With 60 kept, a group holding 50 and 80 for the device drops 50 in the WHERE, and 80 replaces
// 60. DISTINCT ON leaves one line per device because ON CONFLICT DO UPDATE fails when one
// statement touches a row twice. The last WHERE compares again in case another instance wrote in
// between. An equal score changes nothing, so the earlier time stands.
template <>
void DialectTables<PgConnection>::KeepBest(std::string_view board, std::string_view day, std::string_view deviceId,
                              std::int64_t score, std::int64_t at) {
    conn.Append(SCORE_BEST, PgParams::Of(board, day, deviceId, score, at));
}

// The order is written with -s.score to match the score_rank index expression; s.score DESC would
// sort the same but not follow that index. The first field, where Own puts the rank, is left 0.
template <>
std::vector<LeaderboardEntry> DialectTables<PgConnection>::Best(std::string_view board, std::string_view day, int n) {
    auto r = conn.Run("SELECT p.name, s.score FROM score s JOIN player p ON p.device_id = s.device_id "
                      "WHERE s.board = $1 AND s.day = $2 ORDER BY -s.score, s.at, s.device_id LIMIT $3",
                      PgParams::Of(board, day, n));
    std::vector<LeaderboardEntry> out;
    for (int i = 0; i < r.Rows(); ++i) out.push_back({0, r.Text(i, 0), r.Int(i, 1)});
    return out;
}

// In a batch the gathered scores go in before the lookup, so the line reflects the score just
// submitted. own is held by reference and assigned in EndBatch, so it has to outlive the batch. A
// device without a player or score row gets none.
template <>
void DialectTables<PgConnection>::OwnAfterWrite(std::string_view board, std::string_view day,
                                                std::string_view deviceId, std::optional<LeaderboardEntry>& own) {
    conn.Lookup(OWN_LINES, PgParams::Of(board, day, deviceId), [&own](const PgResult& r, std::optional<int> row) {
        own = row ? std::optional(LeaderboardEntry{static_cast<int>(r.Int(*row, 3)), r.Text(*row, 1), r.Int(*row, 2)})
                  : std::nullopt;
    });
}

// With lines (90, at 10), (80, at 5) and (80, at 7), the last has two keys before it, (-90, 10)
// and (-80, 5), so its rank is 1 + 2 = 3. In a batch Run has no rows yet and this would give
// nullopt; OwnAfterWrite is the form for that.
template <>
std::optional<LeaderboardEntry> DialectTables<PgConnection>::Own(std::string_view board, std::string_view day,
                                                                 std::string_view deviceId) {
    auto r = conn.Run(OWN_LINE, PgParams::Of(board, day, deviceId));
    if (r.Rows() == 0) return std::nullopt;
    return LeaderboardEntry{static_cast<int>(r.Int(0, 2)), r.Text(0, 0), r.Int(0, 1)};
}

// The explicit specialisations have to come before this instantiation, which the extern
// declaration in the store's header relies on.
template class DialectTables<PgConnection>;

}  // namespace backend
