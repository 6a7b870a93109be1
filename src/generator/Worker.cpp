#include "generator/Worker.h"

namespace {

std::string TraceOf(const SourceWhere& where) {
    return std::string("at ") + where.function_name() + " (" + where.file_name() + ":" +
           std::to_string(where.line()) + ")";
}

}  // namespace

Worker::Worker() = default;

Worker::~Worker() {
    if (!thread.joinable()) return;
    if (thread.get_id() == std::this_thread::get_id()) {
        // The thread held the last reference: it is finishing, nothing left to wait for.
        thread.detach();
        return;
    }
    Stop();
    thread.join();
}

void Worker::StartWorker() {
    // A worker runs once; a second start would abandon a running thread.
    if (thread.joinable()) return;
    // Keep the job alive for as long as its thread runs when the owner shares it.
    std::shared_ptr<Worker> self = weak_from_this().lock();
    thread = std::thread([this, self]() mutable {
        Run();
        self.reset();
    });
}

void Worker::SetStopped() {
    {
        std::lock_guard<std::mutex> lock(stopLock);
        stopped = true;
    }
    if (OnStopped) OnStopped();
}

bool Worker::Stopping() const {
    std::lock_guard<std::mutex> lock(stopLock);
    return stopping;
}

bool Worker::Stopped() const {
    std::lock_guard<std::mutex> lock(stopLock);
    return stopped;
}

void Worker::Stop() {
    std::lock_guard<std::mutex> lock(stopLock);
    stopping = true;
    stopSignal.store(true, std::memory_order_relaxed);
}

void Worker::Run() {
    try {
        Begin();
        while (!Stopping()) DoWork();
    } catch (const Failure& failure) {
        error = std::string(failure.what()) + "\n" + TraceOf(failure.Where());
    } catch (const std::exception& failure) {
        error = std::string(failure.what()) + "\n" + "at Worker::Run";
    } catch (...) {
        error = "Unknown failure\nat Worker::Run";
    }
    SetStopped();
}

void Worker::Wait() {
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
}
