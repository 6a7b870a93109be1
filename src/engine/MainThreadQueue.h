#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// Work handed to the main thread from any thread; the app drains it once a frame.
class MainThreadQueue {
public:
    void Post(std::function<void()> work);
    // Runs what was posted before the call (work posted while draining waits a frame).
    void Drain();
    [[nodiscard]] std::size_t Pending() const;

private:
    mutable std::mutex mutex;
    std::vector<std::function<void()>> queue;
    std::vector<std::function<void()>> running;
};

}  // namespace engine
