/*
 * Swings a group's opacity between two values: Configure sets the ends, curve and length of one
 * half, and once Start has run, Update feeds frame time to Advance, which writes CurrentAlpha to
 * the group.
 */
#include "board/HintPulse.h"

#include <algorithm>

#include "engine/Clock.h"
#include "engine/VisibilityGroup.h"
#include "engine/World.h"

void HintPulse::Configure(engine::VisibilityGroup& group, float fromAlpha, float toAlpha, engine::Curve c,
                          float halfDuration) {
    target = &group;
    from = fromAlpha;
    to = toAlpha;
    curve = std::move(c);
    duration = std::max(0.0f, halfDuration);
    elapsed = 0.0f;
    group.SetAlpha(CurrentAlpha());
}

float HintPulse::CurrentAlpha() const {
    const float f = duration > 0.0f ? std::clamp(elapsed / duration, 0.0f, 1.0f) : 1.0f;
    return from + (to - from) * curve.Evaluate(f);
}

void HintPulse::Advance(float dt) {
    elapsed += dt;
    // Each half ends exactly at its far value; the next one runs back from there.
    while (duration > 0.0f && elapsed >= duration) {
        // Subtracting keeps the overshoot: with a duration of 1 and 2.5 elapsed, two swaps restore
        // the direction and 0.5 remains.
        elapsed -= duration;
        std::swap(from, to);
    }
    if (duration <= 0.0f) std::swap(from, to);
    if (auto* g = target.Get()) g->SetAlpha(CurrentAlpha());
}

void HintPulse::Start() {
    started = true;
    if (auto* g = target.Get()) g->SetAlpha(CurrentAlpha());
}

void HintPulse::Update() {
    if (!started) return;
    Advance(GetWorld()->GetClock().DeltaTime());
}
