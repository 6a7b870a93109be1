/*
 * Takes callbacks under a lock but runs them outside it: Drain swaps the batch out first, so a
 * callback may itself call Post without deadlock.
 */
#include "engine/MainThreadQueue.h"

namespace engine {

void MainThreadQueue::Post(std::function<void()> work) {
    std::lock_guard lock(mutex);
    queue.push_back(std::move(work));
}

void MainThreadQueue::Drain() {
    {
        std::lock_guard lock(mutex);
        if (queue.empty()) return;
        running.swap(queue);
    }
    for (auto& work : running)
        if (work) work();
    running.clear();
}

std::size_t MainThreadQueue::Pending() const {
    std::lock_guard lock(mutex);
    return queue.size();
}

}  // namespace engine
