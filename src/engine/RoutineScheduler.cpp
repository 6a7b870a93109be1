/*
 * Resumes coroutines from a list of entries, each owning the root of a chain of awaited routines.
 * Start runs a routine to its first wait and arms that wait; RunFrame and RunFixedStep then drive
 * the entries whose innermost routine is ready, and either arm the next wait or finish the entry.
 * Routine code may start and stop routines while it runs, so an entry is found again by id after a
 * resume. A running entry is only marked for stopping, and finished ones stay as empty slots until
 * Compact runs at depth zero.
 */
#include "engine/RoutineScheduler.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>

#include "engine/Clock.h"

namespace engine {

// When a child ends, control passes straight to the awaiting routine within the same resume. The
// child link is cleared first, or Innermost would still pick the finished child. A root has no
// parent, so the no-op handle returns control to the caller of resume.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    Handle parent = h.promise().parent;
    if (parent) {
        parent.promise().child = {};
        return parent;
    }
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
    child.promise().parent = parent;
    parent.promise().child = child;
    // While the child runs, the scheduler looks only at the innermost routine, so the parent holds
    // no wait of its own.
    parent.promise().wait = WaitKind::None;
    return child;
}

// Rethrows the child's stored error inside the awaiting routine, which may catch it. Uncaught, it
// climbs from parent to parent until the root stores it and Finish prints it.
void Routine::ChildAwaiter::await_resume() const {
    if (child && child.promise().error) std::rethrow_exception(child.promise().error);
}

namespace {

// Follows the child links to the routine that is really suspended: for a root awaiting A, which
// awaits B, that is B.
Routine::Handle Innermost(Routine::Handle h) {
    while (h && h.promise().child) h = h.promise().child;
    return h;
}

}  // namespace

RoutineScheduler::RoutineScheduler(const Clock& c) : clock(c) {}

RoutineScheduler::~RoutineScheduler() {
    StopAll();
}

RoutineHandle RoutineScheduler::Start(Behaviour* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    Entry e;
    e.id = nextId++;
    e.owner = owner;
    e.root = h;
    e.alive = std::make_shared<char>(0);
    std::uint64_t id = e.id;
    // Finish drops the shared pointer, and that expiry is what makes the handle's IsRunning false.
    std::weak_ptr<char> alive = e.alive;
    entries.push_back(std::move(e));
    std::size_t index = entries.size() - 1;

    // Run at once up to the first wait.
    ++depth;
    // While this is set, a stop from inside the routine sets stopRequested instead of destroying
    // the frame being executed.
    entries[index].running = true;
    h.resume();
    --depth;
    // The entry may have moved while the routine ran (routines started inside it).
    auto it = std::find_if(entries.begin(), entries.end(), [id](const Entry& x) { return x.id == id; });
    if (it == entries.end()) return {};
    it->running = false;
    if (it->stopRequested || h.done()) {
        Finish(*it);
        return {};
    }
    Arm(*it);
    return RoutineHandle(id, alive);
}

// Stamps the innermost routine's wait with the current frame, step and deadline. A wait that is
// already armed keeps its stamps; RoutineWait clears the flag for each new one.
void RoutineScheduler::Arm(Entry& e) {
    Routine::Handle h = Innermost(e.root);
    auto& p = h.promise();
    if (p.armed) return;
    p.armed = true;
    p.armedFrame = clock.FrameCount();
    p.armedFixedStep = clock.FixedStepCount();
    std::int64_t base = p.wait == WaitKind::SecondsUnscaled ? clock.UnscaledTimeTicks() : clock.TimeTicks();
    // The cast truncates, so adding 0.5 rounds a non-negative wait to the nearest tick: 2.6 ticks
    // become 3.
    p.deadline = base + static_cast<std::int64_t>(p.seconds * Clock::TICKS_PER_SECOND + 0.5);
}

// Destroys the root frame, along with any awaited routine that the frame holds. The entry stays as
// an empty slot, so indices used by a pass in progress keep their meaning. Call it only for an
// entry that is not executing.
void RoutineScheduler::Finish(Entry& e) {
    if (e.root) {
        if (e.root.done() && e.root.promise().error) {
            try {
                std::rethrow_exception(e.root.promise().error);
            } catch (const std::exception& ex) {
                std::fprintf(stderr, "routine ended with an error: %s\n", ex.what());
            } catch (...) {
                std::fprintf(stderr, "routine ended with an error\n");
            }
        }
        e.root.destroy();
    }
    e.root = {};
    e.alive.reset();
    e.owner = nullptr;
    needsCompact = true;
}

// Ids start at 1, so 0 matches nothing, and the id of a finished routine has no effect.
void RoutineScheduler::Stop(std::uint64_t id) {
    for (auto& e : entries) {
        if (e.id != id || !e.root) continue;
        if (e.running)
            e.stopRequested = true;
        else
            Finish(e);
        return;
    }
}

void RoutineScheduler::StopAllOf(const Behaviour* owner) {
    // Routines started without an owner are not reached here; they end by themselves, by id or
    // through StopAll.
    if (!owner) return;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        if (e.owner != owner || !e.root) continue;
        if (e.running)
            e.stopRequested = true;
        else
            Finish(e);
    }
}

void RoutineScheduler::StopAll() {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].root) continue;
        if (entries[i].running)
            entries[i].stopRequested = true;
        else
            Finish(entries[i]);
    }
    // Erasing shifts the indices that an outer Drive or pass still uses, so it waits until no
    // routine is on the stack.
    if (depth == 0) Compact();
}

// The strict comparisons hold a wait back until a later pass: one armed in frame 7 needs a pass
// numbered 8 or more, even for Seconds(0).
bool RoutineScheduler::Ready(Routine::promise_type& p, Phase phase) const {
    switch (p.wait) {
        case WaitKind::FixedStep:
            return phase == Phase::Fixed && currentFixedStep > p.armedFixedStep;
        case WaitKind::Frame:
            return phase == Phase::Frame && currentFrame > p.armedFrame;
        case WaitKind::Seconds:
            return phase == Phase::Frame && currentFrame > p.armedFrame && clock.TimeTicks() >= p.deadline;
        case WaitKind::SecondsUnscaled:
            return phase == Phase::Frame && currentFrame > p.armedFrame &&
                   clock.UnscaledTimeTicks() >= p.deadline;
        case WaitKind::Until:
            // The condition itself is checked by CheckUntil, outside the routine's frame.
            return phase == Phase::Frame && currentFrame > p.armedFrame;
        // A routine suspended on an awaitable that sets no wait, such as std::suspend_always, is
        // resumed by a frame pass.
        case WaitKind::None:
            return phase == Phase::Frame;
    }
    return false;
}

// Tries the old position first, since entries move only when the list is compacted. A result of
// entries.size() means the entry is gone.
std::size_t RoutineScheduler::IndexOf(std::uint64_t id, std::size_t hint) const {
    if (hint < entries.size() && entries[hint].id == id) return hint;
    auto it = std::find_if(entries.begin(), entries.end(), [id](const Entry& x) { return x.id == id; });
    return it == entries.end() ? entries.size() : static_cast<std::size_t>(it - entries.begin());
}

bool RoutineScheduler::CheckUntil(std::size_t& index) {
    const std::uint64_t id = entries[index].id;
    Routine::Handle h = Innermost(entries[index].root);
    // The predicate lives in the routine's frame, and it may stop its own routine (or start
    // others, moving the entries). It runs from a local copy with the entry marked running, so
    // a stop only takes effect once it has returned.
    std::function<bool()> predicate = std::move(h.promise().until);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly.
    h.promise().until = nullptr;
    entries[index].running = true;
    ++depth;
    bool ready = true;
    bool failed = false;
    try {
        ready = predicate();
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "routine wait condition failed: %s\n", ex.what());
        failed = true;
    } catch (...) {
        std::fprintf(stderr, "routine wait condition failed\n");
        failed = true;
    }
    --depth;
    index = IndexOf(id, index);
    if (index == entries.size()) return false;
    Entry& e = entries[index];
    e.running = false;
    // A condition that throws ends the whole routine; its error is printed and not passed into the
    // routine's body.
    if (e.stopRequested || failed) {
        Finish(e);
        return false;
    }
    // Put back for the next frame pass; the wait stays armed as it was.
    if (!ready) h.promise().until = std::move(predicate);
    return ready;
}

void RoutineScheduler::Drive(std::size_t index, Phase phase) {
    // Skips empty slots and routines already on the call stack, as resuming a coroutine that is
    // not suspended is undefined.
    if (!entries[index].root || entries[index].running) return;
    Routine::Handle h = Innermost(entries[index].root);
    if (!Ready(h.promise(), phase)) return;
    if (h.promise().wait == WaitKind::Until && h.promise().until && !CheckUntil(index)) return;
    std::uint64_t id = entries[index].id;
    // This must come before the resume: the routine's next co_await writes its wait into the same
    // promise, and clearing it afterwards would lose that wait.
    h.promise().wait = WaitKind::None;
    h.promise().until = nullptr;
    entries[index].running = true;
    ++depth;
    h.resume();
    --depth;
    if (index >= entries.size() || entries[index].id != id) {
        auto it = std::find_if(entries.begin(), entries.end(), [id](const Entry& x) { return x.id == id; });
        if (it == entries.end()) return;
        index = static_cast<std::size_t>(it - entries.begin());
    }
    Entry& e = entries[index];
    e.running = false;
    if (e.stopRequested || e.root.done())
        Finish(e);
    else
        Arm(e);
}

void RoutineScheduler::RunFixedStep(std::uint64_t fixedStep) {
    currentFixedStep = fixedStep;
    // Routines started during the pass are appended past n and are left for a later pass.
    const std::size_t n = entries.size();
    for (std::size_t i = 0; i < n && i < entries.size(); ++i) Drive(i, Phase::Fixed);
    if (depth == 0) Compact();
}

void RoutineScheduler::RunFrame(std::uint64_t frame) {
    currentFrame = frame;
    const std::size_t n = entries.size();
    for (std::size_t i = 0; i < n && i < entries.size(); ++i) Drive(i, Phase::Frame);
    if (depth == 0) Compact();
}

void RoutineScheduler::Compact() {
    if (!needsCompact) return;
    std::erase_if(entries, [](const Entry& e) { return !e.root && !e.running; });
    needsCompact = false;
}

// Leaves out finished slots that still await compaction.
std::size_t RoutineScheduler::Count() const {
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.root; }));
}

}  // namespace engine
