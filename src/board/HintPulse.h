#pragma once

#include "engine/Behaviour.h"
#include "engine/Curve.h"
#include "engine/Object.h"

namespace engine {
class VisibilityGroup;
}

// The slow pulse of a hint: the group's opacity runs from one end to the other along a curve,
// then back, for ever. The start value is shown from the first frame.
class HintPulse : public engine::Behaviour {
public:
    void Configure(engine::VisibilityGroup& group, float fromAlpha, float toAlpha, engine::Curve curve,
                   float halfDuration);
    // Advances the pulse by dt seconds and applies it.
    void Advance(float dt);
    [[nodiscard]] float CurrentAlpha() const;

    void Start() override;
    void Update() override;

private:
    engine::Weak<engine::VisibilityGroup> target;
    engine::Curve curve = engine::Curve::Linear();
    float from = 0.5f;
    float to = 0.5f;
    float duration = 1.0f;
    float elapsed = 0.0f;
    bool started = false;
};
