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

#include "Sqlite.h"
#include "Store.h"

namespace backend {

// The embedded store: one SQLite file in WAL mode. Reads come from a small pool of connections;
// every write goes to one writer thread, which commits whatever has queued up as one transaction
// (group commit) and only then lets each caller return, so the disk's flush rate, not the request
// rate, sets the pace. Each write runs under its own savepoint: one failing write does not take
// the others in its group down with it.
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
    std::int64_t Count(std::string_view kind) override;

private:
    struct Job {
        std::function<void(Connection&)> work;
        std::promise<void> done;
    };

    // Queues the work for the next group and waits until that group is committed.
    void Write(std::function<void(Connection&)> work);
    void WriterLoop();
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

    std::mutex queueMutex;
    std::condition_variable queued;
    std::deque<Job*> queue;
    bool stopping = false;
    std::int64_t commits = 0;
    std::int64_t writes = 0;
    std::thread writerThread;
};

}  // namespace backend
