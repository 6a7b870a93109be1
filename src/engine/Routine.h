#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "engine/Coroutine.h"

namespace engine {

// A routine is a C++20 coroutine that runs on a behaviour across frames:
//
//     Routine Blink(Image& img) {
//         for (int i = 0; i < 3; ++i) {
//             img.SetEnabled(false);
//             co_await Seconds(0.2f);
//             img.SetEnabled(true);
//             co_await NextFrame();
//         }
//     }
//     auto handle = StartRoutine(Blink(image));
//
// Waits: NextFrame() (the next frame's routine pass), NextFixedStep() (the next fixed step),
// Seconds(s) (scaled game time), SecondsUnscaled(s), Until(pred) (checked once a frame; no wait at
// all when already true), and co_await of another Routine (runs it to its end first).
// A Routine that is neither started nor awaited is a compile-time warning ([[nodiscard]]) and is
// simply never run. Keep state that must be saved out of routine locals.
//
// The compiler we build with (GCC 12) destroys a temporary inside a co_await expression twice.
// A lambda written inside `co_await Until(...)` is such a temporary: it may capture only values
// without a destructor (pointers, `this`, numbers). A condition that captures anything else (a
// Weak, a string, a shared_ptr) is named first and then awaited:
//
//     RoutineWait wait = Until([weak] { return !weak.Get(); });
//     co_await wait;
enum class WaitKind : std::uint8_t { None, Frame, FixedStep, Seconds, SecondsUnscaled, Until };

class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        bool armed = false;
        double seconds = 0.0;
        std::int64_t deadline = 0;
        std::uint64_t armedFrame = 0;
        std::uint64_t armedFixedStep = 0;
        std::function<bool()> until;
        Handle child{};
        Handle parent{};
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };

    struct ChildAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume() const;
    };

    Routine() = default;
    explicit Routine(Handle h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // Awaiting a routine runs it to its end inside the awaiting one.
    ChildAwaiter operator co_await() && noexcept { return ChildAwaiter{handle}; }
    [[nodiscard]] bool Valid() const { return static_cast<bool>(handle); }
    [[nodiscard]] bool Done() const { return !handle || handle.done(); }
    // Gives up ownership of the coroutine frame (the scheduler takes it).
    [[nodiscard]] Handle Release() { return std::exchange(handle, {}); }

private:
    void Reset() {
        if (handle) handle.destroy();
        handle = {};
    }
    Handle handle{};
};

// The awaitable returned by the wait functions below.
struct RoutineWait {
    WaitKind kind = WaitKind::Frame;
    double seconds = 0.0;
    std::function<bool()> until;

    bool await_ready() const { return kind == WaitKind::Until && until && until(); }
    void await_suspend(Routine::Handle h) {
        auto& p = h.promise();
        p.wait = kind;
        p.seconds = seconds;
        p.until = std::move(until);
        p.armed = false;
    }
    void await_resume() const noexcept {}
};

[[nodiscard]] inline RoutineWait NextFrame() {
    return {WaitKind::Frame, 0.0, {}};
}
[[nodiscard]] inline RoutineWait NextFixedStep() {
    return {WaitKind::FixedStep, 0.0, {}};
}
[[nodiscard]] inline RoutineWait Seconds(double s) {
    return {WaitKind::Seconds, s, {}};
}
[[nodiscard]] inline RoutineWait SecondsUnscaled(double s) {
    return {WaitKind::SecondsUnscaled, s, {}};
}
[[nodiscard]] inline RoutineWait Until(std::function<bool()> predicate) {
    return {WaitKind::Until, 0.0, std::move(predicate)};
}

// Refers to a started routine; empty when default-constructed or when starting failed.
class RoutineHandle {
public:
    RoutineHandle() = default;
    RoutineHandle(std::uint64_t id_, std::weak_ptr<char> alive_) : id(id_), alive(std::move(alive_)) {}
    // The routine has not finished and has not been stopped.
    [[nodiscard]] bool IsRunning() const { return id != 0 && !alive.expired(); }
    explicit operator bool() const { return IsRunning(); }
    [[nodiscard]] std::uint64_t Id() const { return id; }
    void Reset() {
        id = 0;
        alive.reset();
    }

private:
    std::uint64_t id = 0;
    std::weak_ptr<char> alive;
};

}  // namespace engine
