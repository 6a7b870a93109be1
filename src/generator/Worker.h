#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#if __has_include(<source_location>)
#include <source_location>
#endif
#include <stdexcept>
#include <string>
#include <thread>

// Where a failure was raised. std::source_location where the standard library has it (clang 14
// with libstdc++ 12 does not, and the fuzz build uses clang; the browser build's libc++ has no
// such header); the same three facts otherwise.
#if defined(__cpp_lib_source_location)
using SourceWhere = std::source_location;
#else
struct SourceWhere {
    static constexpr SourceWhere current(const char* file = __builtin_FILE(),
                                         const char* function = __builtin_FUNCTION(),
                                         unsigned line = __builtin_LINE()) {
        return SourceWhere{file, function, line};
    }
    [[nodiscard]] constexpr const char* file_name() const { return file; }
    [[nodiscard]] constexpr const char* function_name() const { return function; }
    [[nodiscard]] constexpr unsigned line() const { return lineNumber; }
    const char* file = "";
    const char* function = "";
    unsigned lineNumber = 0;
};
#endif

// Base of background jobs. The owner starts the job, polls Stopped() once a frame and reads
// `error` only after that; the job's thread runs Begin() and then DoWork() until a stop is asked.
//
// A worker owned by a std::shared_ptr keeps itself alive while its thread runs, so the owner
// may simply drop its reference. A worker owned any other way stops and joins its thread when
// destroyed.
class Worker : public std::enable_shared_from_this<Worker> {
public:
    // A failure raised inside a job; it remembers where it was raised, which becomes the
    // trace part of `error`.
    class Failure : public std::runtime_error {
    public:
        explicit Failure(const std::string& message, SourceWhere where = SourceWhere::current())
            : std::runtime_error(message), location(where) {}
        [[nodiscard]] const SourceWhere& Where() const { return location; }

    private:
        SourceWhere location;
    };

    Worker();
    virtual ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Empty on success; the failure text once the job has stopped.
    std::string error;
    // Called on the job's thread right after `stopped` becomes true.
    std::function<void()> OnStopped;

    virtual void DoWork() = 0;
    virtual void Begin() = 0;
    // Starts a new thread running Run() and returns at once.
    virtual void StartWorker();
    virtual void SetStopped();

    [[nodiscard]] bool Stopping() const;
    [[nodiscard]] bool Stopped() const;
    // Asks the job to wind down; safe from any thread.
    void Stop();
    // The job's body: Begin, then DoWork while no stop is asked; failures become `error`.
    void Run();

    // Blocks until the job's thread has finished (for tools and tests; the editor polls).
    void Wait();

protected:
    // Lock-free view of the stop request for the job's hot loops. It is set together with
    // `stopping`, under `stopLock`, and never cleared.
    [[nodiscard]] bool StopRequested() const noexcept { return stopSignal.load(std::memory_order_relaxed); }

    mutable std::mutex stopLock;
    mutable std::mutex progressLock;
    bool stopping = false;
    bool stopped = false;
    float progress = 0.0f;

private:
    std::atomic<bool> stopSignal{false};
    std::thread thread;
};
