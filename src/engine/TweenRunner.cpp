/*
 * Owns the tweens and advances the standalone ones, leaving children to their sequence. Killed
 * tweens stay in the list until Step has finished its loop, so a tween can be killed from a
 * callback while it is running.
 */
#include "engine/TweenRunner.h"

#include <algorithm>

namespace engine {

TweenRunner::~TweenRunner() {
    KillAll();
}

void TweenRunner::Step(float scaledDelta, float unscaledDelta) {
    stepping = true;
    // Tweens added by callbacks wait for the next step. The loop uses indices because adding may
    // reallocate the vector.
    const std::size_t n = tweens.size();
    for (std::size_t i = 0; i < n; ++i) {
        Tween* t = tweens[i].get();
        if (t->killed || t->parentSequence) continue;
        t->Advance(t->unscaled ? unscaledDelta : scaledDelta);
    }
    stepping = false;
    std::erase_if(tweens, [](const std::unique_ptr<Tween>& t) { return t->killed; });
}

int TweenRunner::KillAllOf(const Object& target, bool complete) {
    auto token = target.AliveToken();
    int count = 0;
    for (std::size_t i = 0; i < tweens.size(); ++i) {
        Tween* t = tweens[i].get();
        if (t->killed || t->parentSequence) continue;
        const auto& mine = t->targetToken;
        // Neither token ordering before the other means both share one owner, hence the same
        // target.
        if (!mine.owner_before(token) && !token.owner_before(mine)) {
            t->Kill(complete);
            ++count;
        }
    }
    return count;
}

void TweenRunner::KillAll() {
    for (auto& t : tweens) t->killed = true;
    // Clearing during a step would destroy the tween being advanced; Step erases them afterwards.
    if (!stepping) tweens.clear();
}

std::size_t TweenRunner::ActiveCount() const {
    return static_cast<std::size_t>(std::count_if(
        tweens.begin(), tweens.end(), [](const auto& t) { return !t->killed && !t->parentSequence; }));
}

}  // namespace engine
