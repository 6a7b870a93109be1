#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "GroupCommit.h"
#include "Store.h"

namespace backend {

// A store over one SQL dialect: reads from a small pool of connections, every write through group
// commit on one writer connection. Tables is the dialect's SqlTables, built on a connection of
// type Tables::Conn for each call.
template <class Tables>
class SqlStore : public Store {
public:
    using Conn = typename Tables::Conn;

    SqlStore(const SqlStore&) = delete;
    SqlStore& operator=(const SqlStore&) = delete;
    // The committer goes first: its thread finishes the queued writes while the connection is open.
    ~SqlStore() override { committer.reset(); }

    // The schema version after the migrations ran.
    [[nodiscard]] int SchemaVersion() { return Reading()->SchemaVersion(); }
    // Commits so far and the writes they carried (for the benchmark's report).
    [[nodiscard]] std::pair<std::int64_t, std::int64_t> CommitStats() { return committer->Stats(); }

    std::vector<PacketDataTableVersion> Versions() override { return Reading()->Versions(); }
    std::optional<std::string> TableRows(std::string_view name) override { return Reading()->TableRows(name); }
    std::vector<GameTableData> Levels(int gid) override { return Reading()->Levels(gid); }
    std::vector<FunnelStep> Funnel() override { return Reading()->Funnel(); }
    std::vector<DayActivity> Days() override { return Reading()->Days(); }
    std::optional<std::string> Picture(std::string_view name) override { return Reading()->Picture(name); }
    std::optional<std::string> PlayerSecretDigest(std::string_view deviceId) override {
        return Reading()->PlayerSecretDigest(deviceId);
    }
    std::vector<LeaderboardEntry> TopScores(std::string_view board, std::string_view day, int n) override {
        return Reading()->TopScores(board, day, n);
    }
    std::optional<LeaderboardEntry> PlayerRank(std::string_view board, std::string_view day,
                                               std::string_view deviceId) override {
        return Reading()->PlayerRank(board, day, deviceId);
    }
    std::int64_t Count(std::string_view kind) override { return Reading()->Count(kind); }

    void RecordLevelEvent(const LevelEvent& event) override {
        Write([&](Tables& t) { t.RecordLevelEvent(event); }, BLIND);
    }
    void RecordSession(const SessionEvent& event) override {
        Write([&](Tables& t) { t.RecordSession(event); }, BLIND);
    }
    void RecordAnalytics(const AnalyticsEvent& event) override {
        Write([&](Tables& t) { t.RecordAnalytics(event); }, BLIND);
    }
    PaymentOutcome RecordPayment(const PaymentRecord& payment, bool keepReplay) override {
        return Written([&](Tables& t) { return t.RecordPayment(payment, keepReplay); });
    }
    SaveOutcome SaveLevel(const GameTableData& row, bool insert) override {
        return Written([&](Tables& t) { return t.SaveLevel(row, insert); });
    }
    std::vector<PublishChange> Publish(const std::vector<PublishedTable>& tables) override {
        return Written([&](Tables& t) { return t.Publish(tables); });
    }
    void PutPicture(std::string_view name, std::string_view bytes) override {
        Write([&](Tables& t) { t.PutPicture(name, bytes); });
    }
    RegisterOutcome RegisterPlayer(std::string_view deviceId, std::string_view name,
                                   std::string_view secretDigest) override {
        return Written([&](Tables& t) { return t.RegisterPlayer(deviceId, name, secretDigest); });
    }
    bool RenamePlayer(std::string_view deviceId, std::string_view name) override {
        return Written([&](Tables& t) { return t.RenamePlayer(deviceId, name); });
    }
    std::optional<LeaderboardEntry> SubmitScore(std::string_view board, std::string_view deviceId,
                                                std::string_view day, std::int64_t score) override {
        // Blind: the line is looked up in the write's own batch and answered with it.
        std::optional<LeaderboardEntry> own;
        Write([&](Tables& t) { t.SubmitScore(board, deviceId, day, score, own); }, BLIND);
        return own;
    }

protected:
    // writer: the connection, already migrated, that every write goes through; open: a new read
    // connection for the pool; begin: the statement that starts a group's transaction.
    SqlStore(std::unique_ptr<Conn> writerConn, std::function<std::unique_ptr<Conn>()> openConn, const char* begin,
             std::chrono::microseconds commitWindow, std::size_t maxGroup)
        : open(std::move(openConn)), writer(std::move(writerConn)),
          committer(std::make_unique<GroupCommit<Conn>>(*this->writer, begin, commitWindow, maxGroup)) {}

private:
    // A read connection from the pool, given back when the lease ends, with its tables.
    class Lease {
    public:
        Lease(SqlStore& pool, std::unique_ptr<Conn> lent) : store(pool), conn(std::move(lent)), tables(*this->conn) {}
        ~Lease() {
            std::lock_guard lock(store.poolMutex);
            store.pool.push_back(std::move(conn));
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Tables* operator->() { return &tables; }

    private:
        SqlStore& store;
        std::unique_ptr<Conn> conn;
        Tables tables;
    };

    Lease Reading() {
        std::unique_ptr<Conn> conn;
        {
            std::lock_guard lock(poolMutex);
            if (!pool.empty()) {
                conn = std::move(pool.back());
                pool.pop_back();
            }
        }
        return Lease(*this, conn ? std::move(conn) : open());
    }

    // Writes whose statements answer nothing read here (see GroupCommit).
    static constexpr bool BLIND = true;

    // Returns once the work is committed; throws when it could not be.
    void Write(const std::function<void(Tables&)>& work, bool blind = false) {
        committer->Write(
            [&](Conn& conn) {
                Tables tables(conn);
                work(tables);
            },
            blind);
    }
    // The same, with the work's answer.
    template <class Work>
    auto Written(Work work) {
        decltype(work(std::declval<Tables&>())) answer{};
        Write([&](Tables& t) { answer = work(t); });
        return answer;
    }

    std::function<std::unique_ptr<Conn>()> open;
    std::unique_ptr<Conn> writer;
    std::mutex poolMutex;
    std::vector<std::unique_ptr<Conn>> pool;
    std::unique_ptr<GroupCommit<Conn>> committer;
};

}  // namespace backend
