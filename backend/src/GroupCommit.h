#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <stdexcept>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace backend {

// Group commit over one writer connection: callers queue their work and wait; the writer thread
// takes everything queued, runs each piece under its own savepoint in one transaction, commits, and
// only then lets each caller return (or rethrows its own error, or the commit's). The writes that
// arrive during one commit form the next group, so the disk's flush rate, not the request rate,
// sets the pace. Conn needs Exec(const char*) for the transaction statements.
//
// A blind write is one whose caller needs no answer before its statements have all been sent: a
// report appended, a best score kept (and the rank it then has, looked up in the same batch and
// answered when the batch is). A group's blind writes run first, without savepoints, and on a
// connection that can batch statements (BeginBatch / EndBatch: sent together, answered in one
// exchange) they go to the database in a single round trip with the transaction's start, and with
// its COMMIT when the group holds nothing else. Should one of them fail (or that COMMIT), the
// whole group runs again the careful way, each write under its own savepoint, so only the failing
// write sees the error; a blind write's work may so run twice, and only its last run counts.
template <class Conn>
class GroupCommit {
public:
    GroupCommit(Conn& db, const char* beginSql, std::chrono::microseconds span, std::size_t groupCap)
        : conn(db), begin(beginSql), window(span), maxGroup(groupCap), thread([this] { Loop(); }) {}
    ~GroupCommit() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        queued.notify_all();
        thread.join();
    }
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    // Returns once the work is committed; throws when it or its group's commit failed.
    void Write(std::function<void(Conn&)> work, bool blind = false) {
        Job job{std::move(work), blind, {}};
        auto done = job.done.get_future();
        {
            std::lock_guard lock(mutex);
            if (stopping) throw std::runtime_error("store is closing");
            queue.push_back(&job);
        }
        queued.notify_one();
        done.get();
    }

    // Commits so far and the writes they carried.
    [[nodiscard]] std::pair<std::int64_t, std::int64_t> Stats() {
        std::lock_guard lock(mutex);
        return {commits, writes};
    }

private:
    struct Job {
        std::function<void(Conn&)> work;
        bool blind;
        std::promise<void> done;
    };

    static constexpr bool BATCHES = requires(Conn& c, const char* last) {
        c.BeginBatch();
        c.EndBatch(last);
    };

    // One transaction over the group: the blind writes together first (when batched), then each
    // other write under a savepoint. A group of blind writes only on a batching connection sends
    // its COMMIT in the same exchange, so it costs one round trip. Answers whether the batch of
    // blind writes failed, in which case nothing was committed.
    bool Commit(const std::vector<Job*>& group, bool batched, std::vector<std::exception_ptr>& errors) {
        bool allBlind = std::all_of(group.begin(), group.end(), [](const Job* job) { return job->blind; });
        if (batched) {
            try {
                if constexpr (BATCHES) conn.BeginBatch();
                conn.Exec(begin);
                for (auto* job : group)
                    if (job->blind) job->work(conn);
                if constexpr (BATCHES) {
                    conn.EndBatch(allBlind ? "COMMIT" : nullptr);
                    if (allBlind) return false;
                }
            } catch (...) {
                try {
                    if constexpr (BATCHES) conn.EndBatch(nullptr);
                } catch (...) {
                }
                try {
                    conn.Exec("ROLLBACK");
                } catch (...) {
                }
                return true;
            }
        } else {
            conn.Exec(begin);
        }
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (batched && group[i]->blind) continue;
            conn.Exec("SAVEPOINT one_write");
            try {
                group[i]->work(conn);
                conn.Exec("RELEASE SAVEPOINT one_write");
            } catch (...) {
                errors[i] = std::current_exception();
                conn.Exec("ROLLBACK TO SAVEPOINT one_write");
                conn.Exec("RELEASE SAVEPOINT one_write");
            }
        }
        conn.Exec("COMMIT");
        return false;
    }

    void Loop() {
        for (;;) {
            std::vector<Job*> group;
            {
                std::unique_lock lock(mutex);
                queued.wait(lock, [this] { return stopping || !queue.empty(); });
                if (queue.empty()) return;  // stopping, and nothing left to write
                if (window.count() > 0)
                    queued.wait_until(lock, std::chrono::steady_clock::now() + window,
                                      [this] { return stopping || queue.size() >= maxGroup; });
                while (!queue.empty() && group.size() < maxGroup) {
                    group.push_back(queue.front());
                    queue.pop_front();
                }
            }
            std::vector<std::exception_ptr> errors(group.size());
            std::exception_ptr groupError;
            try {
                if (Commit(group, true, errors)) Commit(group, false, errors);
            } catch (...) {
                groupError = std::current_exception();
                try {
                    conn.Exec("ROLLBACK");
                } catch (...) {
                }
            }
            if (!groupError) {
                std::lock_guard lock(mutex);
                ++commits;
                writes += static_cast<std::int64_t>(group.size());
            }
            for (std::size_t i = 0; i < group.size(); ++i) {
                if (groupError)
                    group[i]->done.set_exception(groupError);
                else if (errors[i])
                    group[i]->done.set_exception(errors[i]);
                else
                    group[i]->done.set_value();
            }
        }
    }

    Conn& conn;
    const char* begin;
    std::chrono::microseconds window;
    std::size_t maxGroup;
    std::mutex mutex;
    std::condition_variable queued;
    std::deque<Job*> queue;
    bool stopping = false;
    std::int64_t commits = 0;
    std::int64_t writes = 0;
    std::thread thread;  // last: starts once everything above is ready
};

}  // namespace backend
