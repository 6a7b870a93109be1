// Group commit on a connection that records its statements: blind writes go together in one batch,
// and a failing one sends the group the careful way, failing alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "GroupCommit.h"

namespace backendtest {
namespace {

struct RecordingConnection {
    void Exec(const char* sql) { Note(sql); }
    void BeginBatch() { Note("batch"); }
    void EndBatch(const char* last) {
        Note(last ? std::string("end batch: ") + last : "end batch");
        if (last && refuseBatchedCommit) throw std::runtime_error("commit refused");
    }
    void Note(const std::string& what) {
        std::lock_guard lock(mutex);
        seen.push_back(what);
    }
    std::mutex mutex;
    std::vector<std::string> seen;
    bool refuseBatchedCommit = false;
};

// Runs the writes on threads of their own as one group: the committer waits until all are queued.
std::vector<bool> RunAsOneGroup(RecordingConnection& conn,
                                const std::vector<std::pair<std::string, bool>>& writes) {
    backend::GroupCommit<RecordingConnection> commit(conn, "BEGIN", std::chrono::seconds(30), writes.size());
    // One byte per write: the threads set their own entries at once, which a packed
    // vector<bool> would turn into a race on shared words.
    std::vector<char> done(writes.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < writes.size(); ++i)
        threads.emplace_back([&, i] {
            const auto& [name, blind] = writes[i];
            try {
                commit.Write(
                    [name](RecordingConnection& c) {
                        if (name == "bad") throw std::runtime_error("refused");
                        c.Note(name);
                    },
                    blind);
                done[i] = 1;
            } catch (const std::runtime_error&) {
                done[i] = 0;
            }
        });
    for (auto& t : threads) t.join();
    return std::vector<bool>(done.begin(), done.end());
}

int Count(const std::vector<std::string>& seen, const std::string& what) {
    return static_cast<int>(std::count(seen.begin(), seen.end(), what));
}

TEST(GroupCommitTest, BlindWritesGoInOneBatchBeforeTheAnsweredOnes) {
    RecordingConnection conn;
    auto ok = RunAsOneGroup(conn, {{"report", true}, {"payment", false}, {"report", true}});
    EXPECT_EQ(ok, (std::vector<bool>{true, true, true}));
    const auto& s = conn.seen;
    ASSERT_GE(s.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(s.begin(), s.begin() + 4),
              (std::vector<std::string>{"batch", "BEGIN", "report", "report"}));
    EXPECT_EQ(s[4], "end batch");
    // Only the answered write has a savepoint of its own.
    EXPECT_EQ(Count(s, "SAVEPOINT one_write"), 1);
    EXPECT_EQ(s.back(), "COMMIT");
}

TEST(GroupCommitTest, AGroupOfBlindWritesOnlyCommitsInTheSameBatch) {
    RecordingConnection conn;
    auto ok = RunAsOneGroup(conn, {{"report", true}, {"report", true}});
    EXPECT_EQ(ok, (std::vector<bool>{true, true}));
    EXPECT_EQ(conn.seen, (std::vector<std::string>{"batch", "BEGIN", "report", "report", "end batch: COMMIT"}));
}

TEST(GroupCommitTest, ABatchWhoseCommitFailsIsWrittenAgainBeforeAnyoneIsAnswered) {
    RecordingConnection conn;
    conn.refuseBatchedCommit = true;
    auto ok = RunAsOneGroup(conn, {{"report", true}, {"report", true}});
    EXPECT_EQ(ok, (std::vector<bool>{true, true}));
    const auto& s = conn.seen;
    EXPECT_EQ(Count(s, "ROLLBACK"), 1);
    EXPECT_EQ(Count(s, "SAVEPOINT one_write"), 2);
    EXPECT_EQ(Count(s, "report"), 4);
    EXPECT_EQ(s.back(), "COMMIT");
}

TEST(GroupCommitTest, AFailingBlindWriteFailsAloneAndTheRestCommit) {
    RecordingConnection conn;
    auto ok = RunAsOneGroup(conn, {{"report", true}, {"bad", true}, {"report", true}});
    EXPECT_EQ(ok, (std::vector<bool>{true, false, true}));
    const auto& s = conn.seen;
    // The batch is given up and rolled back; the group then runs with a savepoint per write.
    EXPECT_EQ(Count(s, "ROLLBACK"), 1);
    EXPECT_EQ(Count(s, "SAVEPOINT one_write"), 3);
    EXPECT_EQ(Count(s, "ROLLBACK TO SAVEPOINT one_write"), 1);
    EXPECT_EQ(Count(s, "COMMIT"), 1);
    EXPECT_EQ(s.back(), "COMMIT");
}

}  // namespace
}  // namespace backendtest
