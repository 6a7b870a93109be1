#pragma once

#include <atomic>

#include "platform/Reachability.h"

namespace platform {

// Shared with the check, which may outlive the checker (a slow resolver is not waited for at exit).
struct Reachability::Probe {
    std::atomic<int> result{-1};  // -1 running, 0 not reachable, 1 reachable
    // Why a check that answered 0 failed.
    static const char* const FAILURE;
};

}  // namespace platform
