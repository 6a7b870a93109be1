/*
 * Gives the SQLite form of the store's table operations by specialising the members of
 * DialectTables for Connection and instantiating the class at the end. Reads step through a
 * statement and copy its rows into plain structs; several writes turn the number of changed rows
 * into a yes or no, so callers learn of a conflict without an exception. No statement here begins
 * or commits a transaction, so steps that belong together must be run inside one that the caller
 * holds. Event rows are stamped here with the current time, while payments, players and scores
 * take theirs from the caller.
 */
#include "DialectTables.h"
#include "Sqlite.h"
#include "StoreClock.h"

namespace backend {

namespace {
// Reads columns by position, so a query passed in must select gid, pid, lid, map_data in that
// order.
std::vector<GameTableData> LevelsOf(Statement& q) {
    std::vector<GameTableData> out;
    while (q.Step())
        out.push_back({static_cast<int>(q.Int(0)), static_cast<int>(q.Int(1)), static_cast<int>(q.Int(2)), q.Text(3)});
    return out;
}
}  // namespace

template <>
int DialectTables<Connection>::SchemaVersion() {
    // MAX over an empty table is NULL; COALESCE turns that into 0, so a database with no migration
    // recorded reads as version 0.
    return static_cast<int>(conn.FirstInt("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").value_or(0));
}

template <>
std::vector<PacketDataTableVersion> DialectTables<Connection>::Versions() {
    std::vector<PacketDataTableVersion> out;
    // The order of seq is the order callers see, and AppendVersion relies on it to put new tables
    // last.
    auto& q = conn.Query("SELECT seq, table_name, table_version, m_date FROM spec_version ORDER BY seq");
    while (q.Step()) out.push_back({static_cast<int>(q.Int(0)), q.Text(1), static_cast<int>(q.Int(2)), q.Text(3)});
    return out;
}

template <>
std::vector<GameTableData> DialectTables<Connection>::Levels(int gid) {
    // One bound value serves both tests: gid 0 makes the first true for every row, while gid 12
    // leaves just row 12. An unknown gid gives an empty list.
    return LevelsOf(conn.Query("SELECT gid, pid, lid, map_data FROM level WHERE ?1 = 0 OR gid = ?1 ORDER BY gid", gid));
}

template <>
std::vector<GameTableData> DialectTables<Connection>::AllLevels() {
    // Gives the same rows as Levels(0), without a parameter.
    return LevelsOf(conn.Query("SELECT gid, pid, lid, map_data FROM level ORDER BY gid"));
}

template <>
std::vector<FunnelStep> DialectTables<Connection>::Funnel() {
    std::vector<FunnelStep> out;
    // A device that reports a step several times counts once. Rows without a step are left out, as
    // they would otherwise form a group of their own; a step nobody reported has no entry.
    auto& q = conn.Query("SELECT step, COUNT(DISTINCT device_id) FROM analytics_event "
                         "WHERE step IS NOT NULL GROUP BY step ORDER BY step");
    while (q.Step()) out.push_back({static_cast<int>(q.Int(0)), q.Int(1)});
    return out;
}

template <>
std::vector<std::array<std::int64_t, 3>> DialectTables<Connection>::WholeNumberRows(const char* sql) {
    std::vector<std::array<std::int64_t, 3>> out;
    // The text runs as it is, with nothing bound, and must select at least three whole-number
    // columns in the order the caller expects.
    auto& q = conn.Query(sql);
    while (q.Step()) out.push_back({q.Int(0), q.Int(1), q.Int(2)});
    return out;
}

template <>
std::optional<std::string> DialectTables<Connection>::Picture(std::string_view name) {
    return conn.FirstText("SELECT bytes FROM picture WHERE name = ?1", name);
}

template <>
std::optional<std::string> DialectTables<Connection>::PlayerSecretDigest(std::string_view deviceId) {
    return conn.FirstText("SELECT secret_digest FROM player WHERE device_id = ?1", deviceId);
}

template <>
std::int64_t DialectTables<Connection>::Count(std::string_view kind) {
    // An unknown kind throws instead of answering 0, so a misspelt kind cannot pass for an empty
    // table.
    auto sql = CountQuery(kind);
    if (!sql) throw SqliteError("unknown count: " + std::string(kind));
    return conn.FirstInt(*sql).value_or(0);
}

template <>
void DialectTables<Connection>::RecordLevelEvent(const LevelEvent& e) {
    conn.Run("INSERT INTO level_event(device_id, platform, userversion, event, gid, at) VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
             e.deviceId, e.platform, e.userVersion, e.event, e.gid, NowSeconds());
}

template <>
void DialectTables<Connection>::RecordSession(const SessionEvent& e) {
    conn.Run("INSERT INTO session_event(device_id, kind, by_event, body, at) VALUES(?1, ?2, ?3, ?4, ?5)", e.deviceId,
             e.kind, e.byEvent, e.body, NowSeconds());
}

template <>
void DialectTables<Connection>::RecordAnalytics(const AnalyticsEvent& e) {
    // Step 0 is a real step, so a report without one must reach the table as NULL, which Funnel
    // filters out.
    conn.Run("INSERT INTO analytics_event(device_id, event_name, params, step, at) VALUES(?1, ?2, ?3, ?4, ?5)",
             e.deviceId, e.eventName, e.params, e.step, NowSeconds());
}

template <>
void DialectTables<Connection>::PutPicture(std::string_view name, std::string_view bytes) {
    // Storing under an existing name replaces the picture. Wrapping the data in Bytes gives it a
    // type distinct from the text of the name.
    conn.Run("INSERT INTO picture(name, bytes) VALUES(?1, ?2) ON CONFLICT(name) DO UPDATE SET bytes = excluded.bytes",
             name, Bytes{bytes});
}

template <>
void DialectTables<Connection>::UpdatePlayerName(std::string_view deviceId, std::string_view name) {
    // A name held by another device is not checked here; NameTakenByOther answers that and has to
    // be asked first. An unknown device changes nothing and is not reported.
    conn.Run("UPDATE player SET name = ?2 WHERE device_id = ?1", deviceId, name);
}

template <>
bool DialectTables<Connection>::NameTakenByOther(std::string_view name, std::string_view deviceId) {
    // Leaving out the device's own row lets a player keep the name or change just its letter case.
    return conn.FirstInt("SELECT 1 FROM player WHERE lower(name) = lower(?1) AND device_id <> ?2", name, deviceId)
        .has_value();
}

// BEGIN IMMEDIATE already holds the one write lock.
template <>
void DialectTables<Connection>::LockPlayers() {}

// BEGIN IMMEDIATE already holds the one write lock.
template <>
void DialectTables<Connection>::LockVersions() {}

template <>
bool DialectTables<Connection>::GamePublished() {
    // Asks the version list, not the level table, so a game table published with no levels still
    // counts as published.
    return conn.FirstInt("SELECT 1 FROM spec_version WHERE table_name = 'game'").has_value();
}

template <>
std::optional<std::string> DialectTables<Connection>::StoredRows(std::string_view name) {
    return conn.FirstText("SELECT rows FROM spec_table WHERE table_name = ?1", name);
}

template <>
std::optional<int> DialectTables<Connection>::Version(std::string_view name) {
    // None means the table was never listed, which differs from any stored number.
    auto v = conn.FirstInt("SELECT table_version FROM spec_version WHERE table_name = ?1", name);
    return v ? std::optional(static_cast<int>(*v)) : std::nullopt;
}

template <>
bool DialectTables<Connection>::BumpVersion(std::string_view name, std::string_view date) {
    // The database does the increment, so no separate read is needed. False means no row has that
    // name, and the table must be added with AppendVersion instead. Note the binding order: the
    // date is ?1.
    return conn.Run("UPDATE spec_version SET table_version = table_version + 1, m_date = ?1 WHERE table_name = ?2", date,
                    name) > 0;
}

template <>
void DialectTables<Connection>::AppendVersion(std::string_view name, int version, std::string_view date) {
    // The next seq is the highest plus one: 1 in an empty list, 8 after seven rows numbered 1 to
    // 7. The write lock keeps two writers from computing the same number.
    conn.Run("INSERT INTO spec_version(seq, table_name, table_version, m_date) "
             "VALUES((SELECT COALESCE(MAX(seq), 0) + 1 FROM spec_version), ?1, ?2, ?3)",
             name, version, date);
}

template <>
void DialectTables<Connection>::PutRows(std::string_view name, std::string_view rows) {
    conn.Run("INSERT INTO spec_table(table_name, rows) VALUES(?1, ?2) "
             "ON CONFLICT(table_name) DO UPDATE SET rows = excluded.rows",
             name, rows);
}

template <>
void DialectTables<Connection>::ClearLevels() {
    // Empties the table before a refill with AddLevel; both belong in one transaction, or readers
    // could see a game without levels.
    conn.Run("DELETE FROM level");
}

template <>
void DialectTables<Connection>::AddLevel(const GameTableData& r) {
    // Has no conflict clause, so a gid that is already present is an error here, unlike in
    // InsertLevel.
    conn.Run("INSERT INTO level(gid, pid, lid, map_data) VALUES(?1, ?2, ?3, ?4)", r.gid, r.pid, r.lid, r.map_data);
}

template <>
bool DialectTables<Connection>::InsertLevel(const GameTableData& r) {
    // A taken gid leaves the old row alone and changes 0 rows, which gives false.
    return conn.Run("INSERT INTO level(gid, pid, lid, map_data) VALUES(?1, ?2, ?3, ?4) ON CONFLICT(gid) DO NOTHING",
                    r.gid, r.pid, r.lid, r.map_data) == 1;
}

template <>
bool DialectTables<Connection>::UpdateLevel(const GameTableData& r) {
    // The gid selects the row and is never rewritten; false means there is no such level.
    return conn.Run("UPDATE level SET pid = ?2, lid = ?3, map_data = ?4 WHERE gid = ?1", r.gid, r.pid, r.lid,
                    r.map_data) == 1;
}

template <>
bool DialectTables<Connection>::InsertPayment(const PaymentRecord& p, std::int64_t at) {
    // The order id alone decides: a second delivery changes 0 rows, gives false and leaves the
    // first record's details as they were.
    return conn.Run("INSERT INTO payment(order_id, product_id, device_id, kind, price, currency_code, "
                    "currency_price, receipt_digest, free_day, purchase_time, expiry_time, at) "
                    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) ON CONFLICT(order_id) DO NOTHING",
                    p.orderId, p.productId, p.deviceId, p.kind, p.price, p.currencyCode, p.currencyPrice,
                    p.receiptDigest, p.freeDay, p.purchaseTime, p.expiryTime, at) == 1;
}

template <>
void DialectTables<Connection>::InsertPaymentReplay(const PaymentRecord& p, std::int64_t at) {
    // Keeps just order, device and time; price and product stay in the payment row written first.
    conn.Run("INSERT INTO payment_replay(order_id, device_id, at) VALUES(?1, ?2, ?3)", p.orderId, p.deviceId, at);
}

template <>
bool DialectTables<Connection>::InsertPlayer(std::string_view deviceId, std::string_view name, std::string_view secretDigest,
                                std::int64_t at) {
    // A device already present keeps its first name and digest, and the answer is false. The
    // clause covers device_id only, so a clash of names must be ruled out beforehand.
    return conn.Run("INSERT INTO player(device_id, name, secret_digest, at) VALUES(?1, ?2, ?3, ?4) "
                    "ON CONFLICT(device_id) DO NOTHING",
                    deviceId, name, secretDigest, at) == 1;
}

template <>
void DialectTables<Connection>::KeepBest(std::string_view board, std::string_view day, std::string_view deviceId,
                            std::int64_t score, std::int64_t at) {
    // With 500 stored, a new 400 or 500 changes nothing and 600 replaces both score and time.
    // Keeping the old time on an equal score matters, because ties are ordered by who got there
    // first.
    conn.Run("INSERT INTO score(board, day, device_id, score, at) VALUES(?1, ?2, ?3, ?4, ?5) "
             "ON CONFLICT(board, day, device_id) DO UPDATE SET score = excluded.score, at = excluded.at "
             "WHERE excluded.score > score.score",
             board, day, deviceId, score, at);
}

template <>
std::vector<LeaderboardEntry> DialectTables<Connection>::Best(std::string_view board, std::string_view day, int n) {
    std::vector<LeaderboardEntry> out;
    // Time and then device id break ties, so the order is the same on every call. The rank is left
    // at 0 in these entries.
    auto& q = conn.Query("SELECT p.name, s.score FROM score s JOIN player p ON p.device_id = s.device_id "
                         "WHERE s.board = ?1 AND s.day = ?2 ORDER BY s.score DESC, s.at, s.device_id LIMIT ?3",
                         board, day, n);
    while (q.Step()) out.push_back({0, q.Text(0), q.Int(1)});
    return out;
}

template <>
std::optional<LeaderboardEntry> DialectTables<Connection>::Own(std::string_view board, std::string_view day,
                                                               std::string_view deviceId) {
    // The rank is one plus the number of scores ahead, by the same ordering as Best: with 900, 700
    // at time 20 and 700 at time 30, the last gets 1 + 2 = 3. Change both orderings together.
    auto& q = conn.Query("SELECT p.name, s.score, 1 + (SELECT COUNT(*) FROM score o WHERE o.board = s.board AND "
                         "o.day = s.day AND (o.score > s.score OR (o.score = s.score AND (o.at < s.at OR "
                         "(o.at = s.at AND o.device_id < s.device_id))))) "
                         "FROM score s JOIN player p ON p.device_id = s.device_id "
                         "WHERE s.board = ?1 AND s.day = ?2 AND s.device_id = ?3",
                         board, day, deviceId);
    std::optional<LeaderboardEntry> line;
    if (q.Step()) line = LeaderboardEntry{static_cast<int>(q.Int(2)), q.Text(0), q.Int(1)};
    // One Step leaves the statement open, unlike the loops that run to the end, so it is reset
    // here once the line has been filled.
    q.Reset();
    return line;
}

template <>
void DialectTables<Connection>::OwnAfterWrite(std::string_view board, std::string_view day, std::string_view deviceId,
                                              std::optional<LeaderboardEntry>& own) {
    // A fresh read suffices, as SQLite shows a transaction its own earlier writes.
    own = Own(board, day, deviceId);
}

// Must stay below the specialisations: specialising a member after the class was instantiated is
// an error.
template class DialectTables<Connection>;

}  // namespace backend
