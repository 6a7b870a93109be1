/*
 * Holds the rules that do not depend on the SQL dialect, over virtual calls that each dialect
 * answers with its own statements. Reads shape the dialect's rows into JSON text, day totals or
 * ranked lines; writes decide an outcome from whether a statement wrote a row. A change to a
 * versioned table ends in RaiseVersion, so the version list moves in the same transaction as the
 * rows. Publish and the name changes take their lock before they read what they decide on.
 */
#include "SqlTables.h"

#include <array>
#include <map>
#include <utility>

#include "StoreClock.h"

namespace backend {

// Publish compares this text with the dump of the incoming rows, so a change in what to_json
// writes makes an unchanged game table count as changed. No levels gives "[]", not "null", because
// rows starts as an array.
std::string SqlTables::LevelRowsText(const std::vector<GameTableData>& levels) {
    SpecJson rows = SpecJson::array();
    for (const auto& row : levels) {
        SpecJson one;
        to_json(one, row);
        rows.push_back(std::move(one));
    }
    return rows.dump();
}

std::optional<const char*> SqlTables::CountQuery(std::string_view kind) {
    // The kind is only compared with this list, in exact letter case, and never becomes part of
    // the SQL text.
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
    for (const auto& [name, sql] : QUERIES)
        if (name == kind) return sql;
    return std::nullopt;
}

std::optional<std::string> SqlTables::TableRows(std::string_view name) {
    if (name != "game") return StoredRows(name);
    // A game table not yet published gives none, which differs from a published one without levels
    // ("[]").
    if (!GamePublished()) return std::nullopt;
    return LevelRowsText(AllLevels());
}

// Days are whole days since the epoch. A device seen on days 10 and 12 counts as new on 10 and as
// returning on 12; several events on one day count once.
std::vector<DayActivity> SqlTables::Days() {
    // The same text in both dialects: whole-number division, UNION for distinct (device, day).
    auto devices = WholeNumberRows(
        "WITH seen AS (SELECT device_id, at / 86400 AS day FROM analytics_event "
        "              UNION SELECT device_id, at / 86400 AS day FROM level_event), "
        "first AS (SELECT device_id, MIN(day) AS day FROM seen GROUP BY device_id) "
        "SELECT s.day, SUM(CASE WHEN f.day = s.day THEN 1 ELSE 0 END), SUM(CASE WHEN f.day < s.day THEN 1 ELSE 0 END) "
        "FROM seen s JOIN first f ON f.device_id = s.device_id GROUP BY s.day ORDER BY s.day");
    auto payments = WholeNumberRows("SELECT at / 86400 AS day, COUNT(*), 0 FROM payment GROUP BY at / 86400 ORDER BY 1");
    std::map<std::int64_t, DayActivity> days;
    for (const auto& r : devices) days[r[0]] = {r[0], r[1], r[2], 0};
    for (const auto& r : payments) {
        // A day with payments but no device activity has no entry yet; the map adds one with zero
        // device counts.
        auto& d = days[r[0]];
        d.day = r[0];
        d.payments = r[1];
    }
    std::vector<DayActivity> out;
    for (const auto& [day, d] : days) out.push_back(d);
    return out;
}

std::vector<LeaderboardEntry> SqlTables::TopScores(std::string_view board, std::string_view day, int n) {
    auto lines = Best(board, day, n);
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i].rank = static_cast<int>(i) + 1;
    return lines;
}

std::optional<LeaderboardEntry> SqlTables::PlayerRank(std::string_view board, std::string_view day,
                                                      std::string_view deviceId) {
    return Own(board, day, deviceId);
}

PaymentOutcome SqlTables::RecordPayment(const PaymentRecord& payment, bool keepReplay) {
    // The insert itself is the duplicate test: no row written means the payment is already stored,
    // so no separate lookup can race with it.
    if (InsertPayment(payment, NowSeconds())) return PaymentOutcome::Recorded;
    if (!keepReplay) return PaymentOutcome::ReplayNotKept;
    InsertPaymentReplay(payment, NowSeconds());
    return PaymentOutcome::Replayed;
}

SaveOutcome SqlTables::SaveLevel(const GameTableData& row, bool insert) {
    SaveOutcome outcome = insert ? (InsertLevel(row) ? SaveOutcome::Inserted : SaveOutcome::AlreadyThere)
                                 : (UpdateLevel(row) ? SaveOutcome::Updated : SaveOutcome::NotThere);
    // A refused save changes no row and leaves the version alone.
    if (outcome == SaveOutcome::Inserted || outcome == SaveOutcome::Updated) RaiseVersion("game", 1);
    return outcome;
}

std::vector<PublishChange> SqlTables::Publish(const std::vector<PublishedTable>& tables) {
    // Taken before the stored rows are read, so no other writer can change them between the
    // comparison and the raise. RaiseVersion takes it again, so a dialect must allow repeated
    // locking within one transaction.
    LockVersions();
    std::vector<PublishChange> changes;
    for (const auto& table : tables) {
        std::string text = table.rows.dump();
        std::optional<std::string> before = TableRows(table.name);
        // A table with no stored rows compares as different from any text, so its first publish
        // counts as a change even when it is "[]".
        PublishChange change{table.name, 0, before != text};
        if (change.changed) {
            if (table.name == "game") {
                ClearLevels();
                // The old levels are already gone here; if from_json throws, only the rollback of
                // the surrounding transaction brings them back.
                for (const auto& r : table.rows) {
                    GameTableData row;
                    from_json(r, row);
                    AddLevel(row);
                }
            } else {
                PutRows(table.name, text);
            }
            // The initial version counts only for an unlisted table: with 7 given, a table listed
            // at 4 goes to 5, an unlisted one starts at 7.
            change.version = RaiseVersion(table.name, table.initialVersion);
        } else {
            change.version = Version(table.name).value_or(0);
        }
        changes.push_back(change);
    }
    return changes;
}

RegisterOutcome SqlTables::RegisterPlayer(std::string_view deviceId, std::string_view name,
                                          std::string_view secretDigest) {
    // Held from the name check to the insert, so two devices cannot both find the same name free.
    LockPlayers();
    if (NameTakenByOther(name, deviceId)) return RegisterOutcome::NameTaken;
    return InsertPlayer(deviceId, name, secretDigest, NowSeconds()) ? RegisterOutcome::Registered
                                                                    : RegisterOutcome::AlreadyThere;
}

bool SqlTables::RenamePlayer(std::string_view deviceId, std::string_view name) {
    LockPlayers();
    // The device's own name does not count as taken, so a player can change just its letter case.
    if (NameTakenByOther(name, deviceId)) return false;
    UpdatePlayerName(deviceId, name);
    return true;
}

void SqlTables::SubmitScore(std::string_view board, std::string_view deviceId, std::string_view day,
                            std::int64_t score, std::optional<LeaderboardEntry>& own) {
    // Day "" is the all-time line (a real empty text: an empty view would bind as NULL).
    for (std::string_view d : {std::string_view(""), day}) KeepBest(board, d, deviceId, score, NowSeconds());
    // In a batch, own may still be empty when this returns, so the caller's variable must live
    // until the batch is answered.
    OwnAfterWrite(board, std::string_view(""), deviceId, own);
}

// Tries the raise first and lists the table only when there was nothing to raise, so firstVersion
// never resets a listed table.
int SqlTables::RaiseVersion(std::string_view name, int firstVersion) {
    LockVersions();
    std::string date = DateText(NowSeconds());
    if (!BumpVersion(name, date)) AppendVersion(name, firstVersion, date);
    return Version(name).value_or(0);
}

}  // namespace backend
