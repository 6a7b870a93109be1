#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GroupCommit.h"
#include "Postgres.h"
#include "Store.h"

namespace backend {

// The shared store: one PostgreSQL database that several server instances use at once. Same
// schema, same group commit and the same answers as the embedded store; migrations and version
// raises take locks so instances starting or publishing together do not trip over each other.
class PostgresStore : public Store {
public:
    struct Options {
        std::string uri;  // postgresql://...
        std::chrono::microseconds commitWindow{0};
        std::size_t maxGroup = 1024;
    };

    explicit PostgresStore(Options options);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

    [[nodiscard]] int SchemaVersion();

    std::vector<PacketDataTableVersion> Versions() override;
    std::optional<std::string> TableRows(std::string_view name) override;
    std::vector<GameTableData> Levels(int gid) override;
    std::vector<FunnelStep> Funnel() override;
    std::optional<std::string> Picture(std::string_view name) override;

    void RecordLevelEvent(const LevelEvent& event) override;
    void RecordSession(const SessionEvent& event) override;
    void RecordAnalytics(const AnalyticsEvent& event) override;
    PaymentOutcome RecordPayment(const PaymentRecord& payment) override;
    SaveOutcome SaveLevel(const GameTableData& row, bool insert) override;
    std::vector<PublishChange> Publish(const std::vector<PublishedTable>& tables) override;
    void PutPicture(std::string_view name, std::string_view bytes) override;
    std::optional<std::string> PlayerSecretDigest(std::string_view deviceId) override;
    RegisterOutcome RegisterPlayer(std::string_view deviceId, std::string_view name,
                                   std::string_view secretDigest) override;
    void RenamePlayer(std::string_view deviceId, std::string_view name) override;
    void SubmitScore(std::string_view board, std::string_view deviceId, std::string_view day,
                     std::int64_t score) override;
    std::vector<LeaderboardEntry> TopScores(std::string_view board, std::string_view day, int n) override;
    std::optional<LeaderboardEntry> PlayerRank(std::string_view board, std::string_view day,
                                               std::string_view deviceId) override;
    std::int64_t Count(std::string_view kind) override;

private:
    void Write(std::function<void(PgConnection&)> work) { committer->Write(std::move(work)); }

    class Lease {
    public:
        Lease(PostgresStore& store, std::unique_ptr<PgConnection> conn) : store(store), conn(std::move(conn)) {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        PgConnection* operator->() { return conn.get(); }
        PgConnection& operator*() { return *conn; }

    private:
        PostgresStore& store;
        std::unique_ptr<PgConnection> conn;
    };
    Lease Read();

    Options options;
    std::unique_ptr<PgConnection> writer;
    std::mutex poolMutex;
    std::vector<std::unique_ptr<PgConnection>> pool;
    std::unique_ptr<GroupCommit<PgConnection>> committer;
};

}  // namespace backend
