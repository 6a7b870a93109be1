/*
 * Moves a label's number towards a target: a higher value starts a timed linear count that the
 * per-frame update carries out, while an equal or lower one is written at once.
 */
#include "board/EffectsCoinCounter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Clock.h"
#include "engine/Node.h"
#include "engine/Number.h"
#include "engine/Text.h"
#include "engine/World.h"

CoinCounter& CoinCounter::On(engine::Text& label) {
    if (auto* counter = label.GetNode().GetComponent<CoinCounter>()) return *counter;
    auto& counter = label.GetNode().AddComponent<CoinCounter>();
    counter.shown = counter.target = engine::ParseNumber<int>(label.GetText()).value_or(0);
    return counter;
}

void CoinCounter::CountTo(int value) {
    if (value <= shown) {
        target = value;
        Show(value);
        return;
    }
    // Repeating the current target must not restart a count already under way.
    if (value == target) return;
    target = value;
    // Starting from the number on screen lets a new target arrive mid-count without a jump.
    countFrom = static_cast<float>(shown);
    elapsed = 0;
}

void CoinCounter::HoldFor(float seconds) {
    hold = std::max(hold, seconds);
}

void CoinCounter::Update() {
    if (shown == target) return;
    const float dt = GetWorld() ? GetWorld()->GetClock().UnscaledDeltaTime() : 0.0f;
    if (hold > 0) {
        hold -= dt;
        return;
    }
    elapsed += dt;
    // Capped so a long frame cannot overshoot; from 100 to 160, 0.3 s gives share 0.5 and shows
    // 130.
    const float share = std::min(1.0f, elapsed / COUNT_SECONDS);
    Show(static_cast<int>(std::lround(countFrom + (static_cast<float>(target) - countFrom) * share)));
}

void CoinCounter::Show(int value) {
    shown = value;
    if (auto* label = GetNode().GetComponent<engine::Text>()) label->SetText(std::to_string(value));
}
