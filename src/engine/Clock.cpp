/*
 * Turns each frame's raw length into scaled game time, fixed steps and a wall clock. BeginFrame
 * adds the scaled ticks to an accumulator, and TakeFixedStep drains it by 20,000 a call until it
 * returns false, keeping any remainder for later frames. The virtual wall clock follows the
 * unscaled ticks, so time scale does not touch it.
 */
#include "engine/Clock.h"

#include <algorithm>

namespace engine {

Clock::Clock() = default;

void Clock::BeginFrame(std::int64_t unscaledDelta) {
    unscaledDelta = std::clamp<std::int64_t>(unscaledDelta, 0, TICKS_PER_SECOND / 4);
    unscaledDeltaTicks = unscaledDelta;
    // Carry the fraction of a tick so scaled time does not drift.
    scaledCarry += static_cast<double>(unscaledDelta) * timeScale;
    // Truncates to whole ticks: a delta of 5 at scale 0.5 gives 2.5, so 2 ticks pass now and 0.5
    // waits in the carry.
    deltaTicks = static_cast<std::int64_t>(scaledCarry);
    scaledCarry -= static_cast<double>(deltaTicks);
    unscaledTicks += unscaledDelta;
    timeTicks += deltaTicks;
    accumulator += deltaTicks;
    ++frameCount;
}

float Clock::DeltaTime() const {
    if (inFixedStep) return FixedDeltaTime();
    return static_cast<float>(deltaTicks) / TICKS_PER_SECOND;
}

float Clock::UnscaledDeltaTime() const {
    return static_cast<float>(unscaledDeltaTicks) / TICKS_PER_SECOND;
}

bool Clock::TakeFixedStep() {
    if (accumulator < FIXED_STEP_TICKS) {
        inFixedStep = false;
        return false;
    }
    accumulator -= FIXED_STEP_TICKS;
    ++fixedStepCount;
    inFixedStep = true;
    return true;
}

Clock::TimePoint Clock::UtcNow() const {
    if (virtualWall) {
        auto since = std::chrono::microseconds(unscaledTicks - virtualStartTicks);
        return virtualStart + std::chrono::duration_cast<std::chrono::system_clock::duration>(since) +
               wallOffset;
    }
    return std::chrono::system_clock::now() + wallOffset;
}

void Clock::UseVirtualWallClock(TimePoint start) {
    virtualWall = true;
    virtualStart = start;
    // UtcNow subtracts this mark, so ticks run before the switch do not count.
    virtualStartTicks = unscaledTicks;
    wallOffset = {};
}

void Clock::UseRealWallClock() {
    virtualWall = false;
    wallOffset = {};
}

double Clock::UtcMilliseconds() const {
    using namespace std::chrono;
    return duration<double, std::milli>(UtcNow().time_since_epoch()).count();
}

}  // namespace engine
