#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

// Game time and wall-clock time. Game time is kept in integer ticks (microseconds) and advanced
// once a frame by the app (BeginFrame) and once per fixed step by the world. The wall clock is
// either the real one or a virtual one that advances with unscaled game time; tests move it by
// hours or days with AdvanceWallClock.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    static constexpr std::int64_t TICKS_PER_SECOND = 1'000'000;
    static constexpr std::int64_t FIXED_STEP_TICKS = 20'000;  // 0.02 s

    Clock();

    // --- game time --------------------------------------------------------------------------
    // Starts a frame that lasted unscaledDelta ticks (capped at 0.25 s).
    void BeginFrame(std::int64_t unscaledDeltaTicks);
    // Seconds of the current frame (scaled); inside a fixed step, the fixed step.
    [[nodiscard]] float DeltaTime() const;
    [[nodiscard]] float UnscaledDeltaTime() const;
    [[nodiscard]] float FixedDeltaTime() const { return FIXED_STEP_TICKS / float(TICKS_PER_SECOND); }
    [[nodiscard]] double Time() const { return double(timeTicks) / TICKS_PER_SECOND; }
    [[nodiscard]] double UnscaledTime() const { return double(unscaledTicks) / TICKS_PER_SECOND; }
    [[nodiscard]] std::int64_t TimeTicks() const { return timeTicks; }
    [[nodiscard]] std::int64_t UnscaledTimeTicks() const { return unscaledTicks; }
    [[nodiscard]] std::int64_t DeltaTicks() const { return deltaTicks; }
    [[nodiscard]] std::uint64_t FrameCount() const { return frameCount; }
    [[nodiscard]] float TimeScale() const { return timeScale; }
    void SetTimeScale(float value) { timeScale = value < 0 ? 0 : value; }

    // Fixed steps: the world takes steps while the accumulator holds one.
    [[nodiscard]] bool TakeFixedStep();
    void EndFixedSteps() { inFixedStep = false; }
    [[nodiscard]] bool InFixedStep() const { return inFixedStep; }
    [[nodiscard]] std::uint64_t FixedStepCount() const { return fixedStepCount; }

    // --- wall clock -------------------------------------------------------------------------
    [[nodiscard]] TimePoint UtcNow() const;
    // Local wall-clock time as a time point whose UTC fields read as local time.
    [[nodiscard]] TimePoint LocalNow() const { return UtcNow() + localOffset; }
    [[nodiscard]] std::chrono::seconds LocalUtcOffset() const { return localOffset; }
    void SetLocalUtcOffset(std::chrono::seconds offset) { localOffset = offset; }
    // Virtual wall clock starting at the given instant, then following unscaled game time.
    void UseVirtualWallClock(TimePoint start);
    void UseRealWallClock();
    [[nodiscard]] bool VirtualWallClock() const { return virtualWall; }
    // Moves the wall clock (real or virtual) by the given amount.
    void AdvanceWallClock(std::chrono::system_clock::duration by) { wallOffset += by; }

    // Milliseconds since 1970-01-01 00:00 UTC.
    [[nodiscard]] double UtcMilliseconds() const;

private:
    std::int64_t timeTicks = 0;
    std::int64_t unscaledTicks = 0;
    std::int64_t deltaTicks = 0;
    std::int64_t unscaledDeltaTicks = 0;
    std::int64_t accumulator = 0;
    std::uint64_t frameCount = 0;
    std::uint64_t fixedStepCount = 0;
    float timeScale = 1.0f;
    double scaledCarry = 0.0;
    bool inFixedStep = false;

    bool virtualWall = false;
    TimePoint virtualStart{};
    std::int64_t virtualStartTicks = 0;
    std::chrono::system_clock::duration wallOffset{};
    std::chrono::seconds localOffset{};
};

}  // namespace engine
