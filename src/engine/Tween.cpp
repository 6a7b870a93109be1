/*
 * Turns elapsed time into eased progress and hands it to Apply. The runner calls Advance, which
 * adds the frame's delta and calls Goto; Goto waits out the delay, calls Begin once, works out the
 * loop and the fraction within it, and ends a standalone tween through Finish. A Sequence is
 * itself a Tween whose progress is a position on its timeline: Apply scales it to local time, and
 * Drive passes that to the children through their Goto, bypassing Advance.
 */
#include "engine/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/TweenRunner.h"

namespace engine {

Tween::Tween(World& w, const Object& target) : world(&w), targetToken(target.AliveToken()) {}

Tween::~Tween() = default;

Tween& Tween::SetEase(Ease value) {
    ease = value;
    // EasedProgress prefers a curve, so one left in place would hide the new ease.
    curve.reset();
    return *this;
}
Tween& Tween::SetCurve(Curve value) {
    curve = std::move(value);
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    delay = std::max(0.0f, seconds);
    return *this;
}
Tween& Tween::SetLoops(int count, LoopType type) {
    // Any negative count becomes -1, meaning endless, and 0 plays once.
    loops = count < 0 ? -1 : std::max(1, count);
    loopType = type;
    return *this;
}
Tween& Tween::SetUnscaled(bool value) {
    unscaled = value;
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> callback) {
    onComplete = std::move(callback);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> callback) {
    onUpdate = std::move(callback);
    return *this;
}
Tween& Tween::OnStart(std::function<void()> callback) {
    onStart = std::move(callback);
    return *this;
}

float Tween::FullDuration() const {
    if (loops < 0) return -1.0f;
    // Delay 1, duration 2 and three loops give 7.
    return delay + duration * static_cast<float>(loops);
}

float Tween::EasedProgress(float fraction, int loopIndex) const {
    // Odd Yoyo loops are mirrored before easing: a quarter of the way through loop 1 evaluates at
    // 0.75.
    bool backwards = loopType == LoopType::Yoyo && (loopIndex % 2) == 1;
    float u = backwards ? 1.0f - fraction : fraction;
    return curve ? curve->Evaluate(u) : Evaluate(ease, u);
}

void Tween::Advance(float dt) {
    if (killed || paused) return;
    // Checked ahead of Goto, since setters may hold plain pointers to the target.
    if (!TargetAlive()) {
        killed = true;
        OnKilled();
        return;
    }
    Goto(elapsed + dt);
}

void Tween::Goto(float time) {
    elapsed = time;
    if (time < delay) {
        // A sequence can rewind a child into its delay, and then the start value is put back. A
        // tween that has not begun leaves its target alone.
        if (begun) Apply(EasedProgress(0.0f, 0));
        return;
    }
    if (!begun) {
        begun = true;
        Begin();
        if (onStart) onStart();
        // onStart may have killed the tween; then no value is applied.
        if (killed) return;
    }
    float t = time - delay;
    bool done = false;
    int loopIndex = 0;
    float fraction = 1.0f;
    // Handled apart to avoid dividing by zero below; a finite tween lands on its last loop at
    // once.
    if (duration <= 0.0f) {
        done = loops >= 0;
        loopIndex = loops > 0 ? loops - 1 : 0;
    } else if (loops >= 0 && t >= duration * static_cast<float>(loops)) {
        done = true;
        loopIndex = loops - 1;
    } else {
        // With duration 2 and t = 5 this is loop 2 at fraction 0.5.
        loopIndex = static_cast<int>(std::floor(t / duration));
        fraction = (t - static_cast<float>(loopIndex) * duration) / duration;
    }
    Apply(EasedProgress(fraction, loopIndex));
    if (onUpdate) onUpdate();
    if (!done) {
        // A child can be rewound, so reaching its end does not kill it, and clearing the flag lets
        // onComplete run again on the next pass.
        if (parentSequence) completed = false;
        return;
    }
    if (parentSequence) {
        if (!completed) {
            completed = true;
            if (onComplete) onComplete();
        }
        return;
    }
    if (!completed) Finish();
}

void Tween::Finish() {
    completed = true;
    // Set before the callback, so a Kill from inside it returns at once.
    killed = true;
    if (onComplete) {
        auto callback = std::move(onComplete);
        onComplete = nullptr;
        callback();
    }
    OnKilled();
}

void Tween::Kill(bool complete) {
    if (killed) return;
    if (complete && TargetAlive()) {
        // A tween completed before its delay has passed still has to read its start value.
        if (!begun) {
            begun = true;
            Begin();
        }
        // An endless tween is taken to end with its first loop.
        float end = loops < 0 ? delay + duration : FullDuration();
        if (parentSequence) {
            Goto(end);
        } else {
            elapsed = end;
            Apply(EasedProgress(1.0f, loops < 0 ? 0 : loops - 1));
            if (onUpdate) onUpdate();
        }
        if (!killed) Finish();
        return;
    }
    killed = true;
    OnKilled();
}

// --- Sequence ------------------------------------------------------------------------------------

Sequence::Sequence(World& w, const Object& target) : Tween(w, target) {
    // The default ease would warp the timeline; linear keeps child times equal to sequence times.
    SetEase(Ease::Linear);
}

void Sequence::Add(float at, Tween& tween) {
    // Silently ignores the sequence itself, a tween that already has a parent and one that has
    // begun.
    if (&tween == this || tween.parentSequence || tween.begun) return;
    tween.parentSequence = this;
    Item item;
    item.tween = &tween;
    item.alive = &tween;
    item.start = at;
    items.push_back(std::move(item));
    // An endless child takes up a single loop on the timeline.
    float full = tween.FullDuration() < 0 ? tween.delay + tween.duration : tween.FullDuration();
    duration = std::max(duration, at + full);
    // Join reuses this start; intervals and callbacks leave it unchanged.
    lastStart = at;
}

Sequence& Sequence::Append(Tween& tween) {
    Add(duration, tween);
    return *this;
}
Sequence& Sequence::Join(Tween& tween) {
    Add(lastStart, tween);
    return *this;
}
Sequence& Sequence::Insert(float at, Tween& tween) {
    Add(std::max(0.0f, at), tween);
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    duration += std::max(0.0f, seconds);
    return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    return InsertCallback(duration, std::move(callback));
}
Sequence& Sequence::InsertCallback(float at, std::function<void()> callback) {
    Item item;
    item.start = std::max(0.0f, at);
    item.callback = std::move(callback);
    items.push_back(std::move(item));
    duration = std::max(duration, item.start);
    return *this;
}

void Sequence::Goto(float time) {
    Tween::Goto(time);
}

void Sequence::Apply(float progress) {
    float local = std::clamp(progress, 0.0f, 1.0f) * duration;
    // localTime starts at -1, so the first pass is not mistaken for a new loop.
    if (local < localTime && localTime >= 0) {
        // A new loop: finish the previous pass first, then start over.
        if (loopTypeIsRestart()) {
            Drive(duration);
            // Cleared after the old pass has been driven to its end, so its late callbacks fire
            // before all are armed again.
            for (auto& item : items) item.fired = false;
        }
    }
    Drive(local);
}

void Sequence::Drive(float local) {
    bool forward = local >= localTime;
    auto visit = [&](Item& item) {
        if (!item.tween) {
            if (!item.fired && local >= item.start && forward) {
                item.fired = true;
                if (item.callback) item.callback();
            }
            return;
        }
        // The raw pointer above only tells callbacks from tweens; the child is reached through the
        // weak reference because the runner erases killed tweens.
        Tween* t = item.alive.Get();
        if (!t || t->killed) return;
        float childLocal = local - item.start;
        // A child not yet reached must not begin, or it would read its start value too early.
        if (childLocal < 0 && !t->begun) return;
        float full = t->FullDuration() < 0 ? t->delay + t->duration : t->FullDuration();
        if (!t->TargetAlive()) {
            t->killed = true;
            return;
        }
        // Only children whose own time moves are touched, so one that lies outside the current
        // time does not overwrite the value of the one playing now.
        float childTime = std::clamp(childLocal, 0.0f, full);
        // lastTime starts at -1, so a first visit at time 0 still counts as a move.
        if (childTime == item.lastTime) return;
        item.lastTime = childTime;
        t->Goto(childTime);
    };
    // Rewinding visits the items in reverse, so where children write the same value, the one added
    // first has the last word.
    if (forward)
        for (std::size_t i = 0; i < items.size(); ++i) visit(items[i]);
    else
        for (std::size_t i = items.size(); i-- > 0;) visit(items[i]);
    localTime = local;
}

void Sequence::OnKilled() {
    // Marks the children for the runner to erase; the nested call carries this on into sequences
    // within sequences.
    for (auto& item : items)
        if (Tween* t = item.alive.Get()) {
            t->killed = true;
            t->OnKilled();
        }
}

}  // namespace engine
