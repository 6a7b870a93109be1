/*
 * Computes easing curves from one "in" formula per family. Evaluate clamps t, splits the enum
 * value into family and variant, then mirrors or halves the formula for the other two variants.
 */
#include "engine/Ease.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float PI = 3.14159265358979323846f;
constexpr float BACK = 1.70158f;

float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    // Four parabolas with one steepness; each later one is shifted to dip to 0.75, 0.9375 and
    // 0.984375 between touches of 1.
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// The "in" form of each curve; out and in-out are built from it.
float In(Ease family, float t) {
    switch (family) {
        case Ease::InSine:
            return 1 - std::cos(t * PI / 2);
        case Ease::InQuad:
            return t * t;
        case Ease::InCubic:
            return t * t * t;
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::InExpo:
            // The power alone would give about 0.001 at t = 0, so zero is returned exactly.
            return t <= 0 ? 0 : std::pow(2.0f, 10 * t - 10);
        case Ease::InCirc:
            return 1 - std::sqrt(std::max(0.0f, 1 - t * t));
        case Ease::InBack:
            // Dips below zero first: t = 0.5 gives about -0.088.
            return (BACK + 1) * t * t * t - BACK * t * t;
        case Ease::InElastic:
            if (t <= 0 || t >= 1) return t <= 0 ? 0.0f : 1.0f;
            return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * (2 * PI / 3));
        case Ease::InBounce:
            return 1 - OutBounce(1 - t);
        default:
            return t;
    }
}

}  // namespace

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    if (ease == Ease::Linear) return t;
    // Relies on the enum keeping In, Out, InOut triples after Linear. OutCubic is 8, so index 7
    // gives family 7 (InCubic) and remainder 1.
    int index = static_cast<int>(ease) - 1;
    auto family = static_cast<Ease>(1 + (index / 3) * 3);
    switch (index % 3) {
        case 0:
            return In(family, t);
        case 1:
            return 1 - In(family, 1 - t);
        default:
            // InOutQuad gives 0.125 at t = 0.25 and 0.875 at t = 0.75.
            return t < 0.5f ? In(family, 2 * t) / 2 : 1 - In(family, 2 - 2 * t) / 2;
    }
}

}  // namespace engine
