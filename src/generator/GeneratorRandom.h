#pragma once

#include <chrono>
#include <cstdint>

// A small seedable generator (PCG32) whose sequence is the same on every platform and library,
// so a fixed seed rebuilds generated content byte for byte.
class GeneratorRandom {
public:
    GeneratorRandom() : GeneratorRandom(ClockSeed()) {}
    explicit GeneratorRandom(std::uint64_t seed) { Seed(seed); }

    void Seed(std::uint64_t seed) {
        state = 0;
        NextUInt();
        state += seed;
        NextUInt();
    }

    std::uint32_t NextUInt() {
        std::uint64_t old = state;
        state = old * 6364136223846793005ULL + 1442695040888963407ULL;
        auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorShifted >> rot) | (xorShifted << ((32u - rot) & 31u));
    }

    // Uniform in lo ... hi - 1 (lo when the range is empty).
    int Next(int lo, int hi) {
        if (hi <= lo) return lo;
        auto range = static_cast<std::uint32_t>(static_cast<std::int64_t>(hi) - lo);
        // Rejection keeps every value equally likely.
        std::uint32_t limit = static_cast<std::uint32_t>(-range) % range;
        std::uint32_t r = NextUInt();
        while (r < limit) r = NextUInt();
        return static_cast<int>(static_cast<std::int64_t>(lo) + r % range);
    }

    static std::uint64_t ClockSeed() {
        return static_cast<std::uint64_t>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count());
    }

private:
    std::uint64_t state = 0;
};
