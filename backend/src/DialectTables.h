/*
 * Declares, for a connection type Db, the overrides through which SqlTables reaches one SQL
 * dialect. The public ones read tables or record single events; the protected ones are smaller
 * steps. As the class is final, those steps can be called only from its own members or through
 * SqlTables, never by a user of this type. The only state added here is a reference to the
 * connection, on which the statements run.
 */
#pragma once

#include "SqlTables.h"

namespace backend {

// The store's statements in one SQL dialect, on a connection of type Db. Each dialect defines these
// members for its own connection type (SqliteTables.cpp, PostgresTables.cpp) and instantiates the
// class there; its store's header declares that instantiation.
template <class Db>
class DialectTables final : public SqlTables {
public:
    using Conn = Db;
    // Keeps a reference and takes no ownership: the connection must outlive this object.
    explicit DialectTables(Db& connection) : conn(connection) {}

    int SchemaVersion() override;
    std::vector<PacketDataTableVersion> Versions() override;
    std::vector<GameTableData> Levels(int gid) override;
    std::vector<FunnelStep> Funnel() override;
    std::optional<std::string> Picture(std::string_view name) override;
    std::optional<std::string> PlayerSecretDigest(std::string_view deviceId) override;
    std::int64_t Count(std::string_view kind) override;
    void RecordLevelEvent(const LevelEvent& event) override;
    void RecordSession(const SessionEvent& event) override;
    void RecordAnalytics(const AnalyticsEvent& event) override;
    void PutPicture(std::string_view name, std::string_view bytes) override;

protected:
    bool GamePublished() override;
    // The row type is fixed at three 64-bit integers, so the statement has to select three
    // whole-number columns.
    std::vector<std::array<std::int64_t, 3>> WholeNumberRows(const char* sql) override;
    std::vector<GameTableData> AllLevels() override;
    std::optional<std::string> StoredRows(std::string_view name) override;
    // The optional keeps "no version" apart from a version that is 0.
    std::optional<int> Version(std::string_view name) override;
    void LockVersions() override;
    bool BumpVersion(std::string_view name, std::string_view date) override;
    void AppendVersion(std::string_view name, int version, std::string_view date) override;
    void PutRows(std::string_view name, std::string_view rows) override;
    void ClearLevels() override;
    void AddLevel(const GameTableData& row) override;
    bool InsertLevel(const GameTableData& row) override;
    bool UpdateLevel(const GameTableData& row) override;
    // The result reaches the caller through the bool; InsertPaymentReplay below takes the same
    // arguments but returns nothing.
    bool InsertPayment(const PaymentRecord& payment, std::int64_t at) override;
    void InsertPaymentReplay(const PaymentRecord& payment, std::int64_t at) override;
    bool InsertPlayer(std::string_view deviceId, std::string_view name, std::string_view secretDigest,
                      std::int64_t at) override;
    void UpdatePlayerName(std::string_view deviceId, std::string_view name) override;
    bool NameTakenByOther(std::string_view name, std::string_view deviceId) override;
    void LockPlayers() override;
    void KeepBest(std::string_view board, std::string_view day, std::string_view deviceId, std::int64_t score,
                  std::int64_t at) override;
    std::vector<LeaderboardEntry> Best(std::string_view board, std::string_view day, int n) override;
    std::optional<LeaderboardEntry> Own(std::string_view board, std::string_view day,
                                        std::string_view deviceId) override;
    // Answers through own, which is the caller's object: whatever it held before the call may be
    // replaced.
    void OwnAfterWrite(std::string_view board, std::string_view day, std::string_view deviceId,
                       std::optional<LeaderboardEntry>& own) override;

private:
    Db& conn;
};

}  // namespace backend
