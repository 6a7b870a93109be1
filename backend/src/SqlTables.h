#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Store.h"

namespace backend {

// The store's work on one connection. A dialect gives the statements (its SQL, its connection
// calls); the rules over their rows (the spec-table JSON, the publish diff, version raises, ranks)
// are written once here. Writers are called inside the write's transaction.
class SqlTables {
public:
    virtual ~SqlTables() = default;

    [[nodiscard]] virtual int SchemaVersion() = 0;
    [[nodiscard]] virtual std::vector<PacketDataTableVersion> Versions() = 0;
    // The rows of one table as JSON array text; the game table's come from the level rows, so
    // editor uploads change single rows.
    [[nodiscard]] std::optional<std::string> TableRows(std::string_view name);
    // gid 0 = all of them, in gid order.
    [[nodiscard]] virtual std::vector<GameTableData> Levels(int gid) = 0;
    [[nodiscard]] virtual std::vector<FunnelStep> Funnel() = 0;
    [[nodiscard]] std::vector<DayActivity> Days();
    [[nodiscard]] virtual std::optional<std::string> Picture(std::string_view name) = 0;
    [[nodiscard]] virtual std::optional<std::string> PlayerSecretDigest(std::string_view deviceId) = 0;
    [[nodiscard]] std::vector<LeaderboardEntry> TopScores(std::string_view board, std::string_view day, int n);
    [[nodiscard]] std::optional<LeaderboardEntry> PlayerRank(std::string_view board, std::string_view day,
                                                             std::string_view deviceId);
    [[nodiscard]] virtual std::int64_t Count(std::string_view kind) = 0;

    virtual void RecordLevelEvent(const LevelEvent& event) = 0;
    virtual void RecordSession(const SessionEvent& event) = 0;
    virtual void RecordAnalytics(const AnalyticsEvent& event) = 0;
    PaymentOutcome RecordPayment(const PaymentRecord& payment, bool keepReplay);
    SaveOutcome SaveLevel(const GameTableData& row, bool insert);
    std::vector<PublishChange> Publish(const std::vector<PublishedTable>& tables);
    virtual void PutPicture(std::string_view name, std::string_view bytes) = 0;
    RegisterOutcome RegisterPlayer(std::string_view deviceId, std::string_view name, std::string_view secretDigest);
    bool RenamePlayer(std::string_view deviceId, std::string_view name);
    // The all-time line (day "") and the day's, each kept only when the score beats it; own gets
    // the all-time line after the write (see OwnAfterWrite).
    void SubmitScore(std::string_view board, std::string_view deviceId, std::string_view day, std::int64_t score,
                     std::optional<LeaderboardEntry>& own);

    // The level rows as the game table's JSON array text.
    [[nodiscard]] static std::string LevelRowsText(const std::vector<GameTableData>& levels);
    // The statement that counts one kind of row (the same text in every dialect), or none.
    [[nodiscard]] static std::optional<const char*> CountQuery(std::string_view kind);

protected:
    [[nodiscard]] virtual bool GamePublished() = 0;
    // Every row of a query whose columns are whole numbers (up to three of them).
    [[nodiscard]] virtual std::vector<std::array<std::int64_t, 3>> WholeNumberRows(const char* sql) = 0;
    // Every level row, in gid order.
    [[nodiscard]] virtual std::vector<GameTableData> AllLevels() = 0;
    [[nodiscard]] virtual std::optional<std::string> StoredRows(std::string_view name) = 0;
    [[nodiscard]] virtual std::optional<int> Version(std::string_view name) = 0;
    // Serialises version raises against other writers, where the dialect needs it.
    virtual void LockVersions() = 0;
    // Raises a listed table's version by one; false when the table is not listed yet.
    virtual bool BumpVersion(std::string_view name, std::string_view date) = 0;
    // Lists a table at the end of the version list.
    virtual void AppendVersion(std::string_view name, int version, std::string_view date) = 0;
    virtual void PutRows(std::string_view name, std::string_view rows) = 0;
    virtual void ClearLevels() = 0;
    virtual void AddLevel(const GameTableData& row) = 0;
    // Each returns whether a row was written.
    virtual bool InsertLevel(const GameTableData& row) = 0;
    virtual bool UpdateLevel(const GameTableData& row) = 0;
    virtual bool InsertPayment(const PaymentRecord& payment, std::int64_t at) = 0;
    virtual void InsertPaymentReplay(const PaymentRecord& payment, std::int64_t at) = 0;
    virtual bool InsertPlayer(std::string_view deviceId, std::string_view name, std::string_view secretDigest,
                              std::int64_t at) = 0;
    virtual void UpdatePlayerName(std::string_view deviceId, std::string_view name) = 0;
    // Whether a device other than this one goes by the name, in any letter case.
    [[nodiscard]] virtual bool NameTakenByOther(std::string_view name, std::string_view deviceId) = 0;
    // Serialises name changes against other writers, where the dialect needs it.
    virtual void LockPlayers() = 0;
    virtual void KeepBest(std::string_view board, std::string_view day, std::string_view deviceId,
                          std::int64_t score, std::int64_t at) = 0;
    // The best n lines in board order (higher score, then earlier, then device id), not yet ranked.
    [[nodiscard]] virtual std::vector<LeaderboardEntry> Best(std::string_view board, std::string_view day, int n) = 0;
    // The device's own line, ranked in the same order (one more than the lines before it), in one
    // statement: the submit answers with it.
    [[nodiscard]] virtual std::optional<LeaderboardEntry> Own(std::string_view board, std::string_view day,
                                                              std::string_view deviceId) = 0;
    // The same line read after this transaction's writes into own: at once, or, in a batch, when
    // the batch is answered (together with the other lines the batch asks for).
    virtual void OwnAfterWrite(std::string_view board, std::string_view day, std::string_view deviceId,
                               std::optional<LeaderboardEntry>& own) = 0;

private:
    int RaiseVersion(std::string_view name, int firstVersion);
};

}  // namespace backend
