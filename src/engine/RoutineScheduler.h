#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Routine.h"

namespace engine {

class Behaviour;
class Clock;

// Runs the routines of one world. Owned by the world; behaviours reach it through
// Behaviour::StartRoutine.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const Clock& clock);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Takes the routine, runs it up to its first wait and answers its handle (empty when the
    // routine ended at once).
    RoutineHandle Start(Behaviour* owner, Routine routine);
    void Stop(std::uint64_t id);
    void StopAllOf(const Behaviour* owner);
    void StopAll();

    // Resumes routines waiting for a fixed step (after FixedUpdate of step number fixedStep).
    void RunFixedStep(std::uint64_t fixedStep);
    // Resumes routines waiting for a frame, a time or a condition.
    void RunFrame(std::uint64_t frame);

    [[nodiscard]] std::size_t Count() const;

private:
    struct Entry {
        std::uint64_t id = 0;
        Behaviour* owner = nullptr;
        Routine::Handle root{};
        std::shared_ptr<char> alive;
        bool running = false;
        bool stopRequested = false;
    };
    enum class Phase { Fixed, Frame };

    void Drive(std::size_t index, Phase phase);
    // Runs a waiting routine's condition; false when it is not met or the routine was stopped.
    // index follows the entry if the entries moved meanwhile.
    bool CheckUntil(std::size_t& index);
    [[nodiscard]] std::size_t IndexOf(std::uint64_t id, std::size_t hint) const;
    void Arm(Entry& e);
    void Finish(Entry& e);
    void Compact();
    [[nodiscard]] bool Ready(Routine::promise_type& p, Phase phase) const;

    const Clock& clock;
    std::vector<Entry> entries;
    std::uint64_t nextId = 1;
    std::uint64_t currentFrame = 0;
    std::uint64_t currentFixedStep = 0;
    bool needsCompact = false;
    int depth = 0;  // nested runs (a routine started from inside another)
};

}  // namespace engine
