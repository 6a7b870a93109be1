/*
 * Turns the class's one seeded generator into bounded numbers; an empty or reversed range returns
 * min without drawing.
 */
#include "engine/Random.h"

namespace engine {

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // The distribution includes its upper bound, so Range(0, 3) draws from 0 to 2.
    std::uniform_int_distribution<int> d(min, maxExclusive - 1);
    return d(engine);
}

float Random::Range(float min, float max) {
    if (max <= min) return min;
    std::uniform_real_distribution<float> d(min, max);
    return d(engine);
}

}  // namespace engine
