#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GroupCommit.h"
#include "Sqlite.h"
#include "Store.h"

namespace backend {

// The embedded store: one SQLite file in WAL mode. Reads come from a small pool of connections;
// every write goes through group commit on one writer connection.
class SqliteStore : public Store {
public:
    struct Options {
        std::string path;
        bool fullSync = true;  // flush on every commit (survives power loss, not only a crash)
        // How long the writer waits after the first queued write for others to join its group.
        std::chrono::microseconds commitWindow{0};
        std::size_t maxGroup = 1024;
    };

    explicit SqliteStore(Options options);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    // The schema version after the migrations ran.
    [[nodiscard]] int SchemaVersion();
    // Commits so far and the writes they carried (for the benchmark's report).
    [[nodiscard]] std::pair<std::int64_t, std::int64_t> CommitStats();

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
    void Write(std::function<void(Connection&)> work) { committer->Write(std::move(work)); }
    void Migrate(Connection& conn);

    // A read connection from the pool, given back when the lease ends.
    class Lease {
    public:
        Lease(SqliteStore& store, std::unique_ptr<Connection> conn) : store(store), conn(std::move(conn)) {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection& operator*() { return *conn; }
        Connection* operator->() { return conn.get(); }

    private:
        SqliteStore& store;
        std::unique_ptr<Connection> conn;
    };
    Lease Read();

    Options options;
    std::unique_ptr<Connection> writer;

    std::mutex poolMutex;
    std::vector<std::unique_ptr<Connection>> pool;

    std::unique_ptr<GroupCommit<Connection>> committer;
};

}  // namespace backend
