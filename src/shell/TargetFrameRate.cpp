#include "shell/GlobalSetting.h"

#include <atomic>

namespace {
// The frame rate is a property of the process (like a display mode), not of one application.
std::atomic<int> targetFrameRate{GlobalSetting::FPS};
}  // namespace

void GlobalSetting::SetTargetFrameRate(int fps) {
    targetFrameRate = fps > 0 ? fps : GlobalSetting::FPS;
}

int GlobalSetting::TargetFrameRate() {
    return targetFrameRate;
}
