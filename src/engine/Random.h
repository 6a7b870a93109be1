#pragma once

#include <cstdint>
#include <random>

namespace engine {

// Seedable random numbers for game code.
class Random {
public:
    explicit Random(std::uint64_t seed = std::random_device{}()) : engine(seed) {}
    void Seed(std::uint64_t seed) { engine.seed(seed); }
    // An integer in [min, maxExclusive); min when the range is empty.
    [[nodiscard]] int Range(int min, int maxExclusive);
    // A real number in [min, max].
    [[nodiscard]] float Range(float min, float max);
    // A real number in [0, 1].
    [[nodiscard]] float Value() { return Range(0.0f, 1.0f); }
    [[nodiscard]] std::mt19937_64& Engine() { return engine; }

private:
    std::mt19937_64 engine;
};

}  // namespace engine
