#pragma once

#include <algorithm>
#include <thread>

namespace engine {

// How many threads work that splits itself may start at once (on the desktop, with the caller's,
// the machine's cores). A page runs threads only from the pool of workers it starts with
// (TESSARA_THREAD_POOL): a thread asked for beyond it would start only once the main thread gives
// way, so a join on it would wait for ever. A page built without threads starts none (1 here).
[[nodiscard]] inline unsigned ThreadBudget() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 1;
#else
    unsigned budget = std::max(1u, std::thread::hardware_concurrency());
#if defined(TESSARA_THREAD_POOL)
    budget = std::min<unsigned>(budget, TESSARA_THREAD_POOL);
#endif
    return budget;
#endif
}

}  // namespace engine
