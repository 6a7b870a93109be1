#pragma once

#include <cstdint>

namespace engine {

// The easing table: each curve maps t in 0..1 to progress (0 at t=0, 1 at t=1; back and elastic
// overshoot on the way).
enum class Ease : std::uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Progress of the given curve at t (t is clamped to 0..1).
[[nodiscard]] float Evaluate(Ease ease, float t);

}  // namespace engine
