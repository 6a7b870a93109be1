#include "shell/TargetFrameRate.h"

#include <atomic>

namespace {
// The frame rate is a property of the process (like a display mode), not of one application.
std::atomic<int> targetFrameRate{TargetFrameRate::DEFAULT};
}  // namespace

void TargetFrameRate::Set(int fps) { targetFrameRate = fps > 0 ? fps : DEFAULT; }

int TargetFrameRate::Get() { return targetFrameRate; }
