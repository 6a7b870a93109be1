#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/Color.h"
#include "engine/Curve.h"
#include "engine/Ease.h"
#include "engine/Object.h"
#include "engine/Vec2.h"

namespace engine {

enum class LoopType : std::uint8_t { Restart, Yoyo };
// How a rotation tween reaches its angle: the shortest way round, or the literal difference
// (so 0 -> 720 turns twice).
enum class RotateMode : std::uint8_t { Shortest, FullTurn };

class Sequence;
class TweenRunner;

// A timed animation owned by the world's tween runner and bound to a target object: when the
// target is destroyed the tween dies silently. Made by the functions in Tweens.h and configured
// with the builder calls below; it starts on the next tween pass, after its delay, and reads its
// start value at that moment.
class Tween : public Object {
public:
    explicit Tween(World& world, const Object& target);
    ~Tween() override;

    [[nodiscard]] World* GetWorld() const override { return world; }

    Tween& SetEase(Ease value);
    Tween& SetCurve(Curve value);  // a keyframed easing over 0..1 (replaces the ease)
    Tween& SetDelay(float seconds);
    // loops: how many times to play (-1 for ever); Yoyo plays every other loop backwards.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetUnscaled(bool unscaled = true);  // run on unscaled time
    Tween& OnComplete(std::function<void()> callback);
    Tween& OnUpdate(std::function<void()> callback);
    Tween& OnStart(std::function<void()> callback);

    // Stops the tween. With complete, it first jumps to its end value and runs OnComplete.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    void Pause() { paused = true; }
    void Play() { paused = false; }

    [[nodiscard]] bool IsActive() const { return !killed; }
    [[nodiscard]] bool IsPlaying() const { return !killed && !paused; }
    [[nodiscard]] bool IsComplete() const { return completed; }
    [[nodiscard]] float Duration() const { return duration; }  // one loop, without the delay
    // Delay plus all loops; negative for endless loops.
    [[nodiscard]] float FullDuration() const;
    [[nodiscard]] float Elapsed() const { return elapsed; }
    [[nodiscard]] bool InSequence() const { return parentSequence != nullptr; }
    [[nodiscard]] LoopType LoopKind() const { return loopType; }

protected:
    // Reads the start value (first time the tween passes its delay).
    virtual void Begin() {}
    // Applies eased progress (0 = start value, 1 = end value; may overshoot).
    virtual void Apply(float progress) = 0;
    // Moves to the given time since the tween began (delay included).
    virtual void Goto(float time);
    virtual void OnKilled() {}
    [[nodiscard]] bool TargetAlive() const { return !targetToken.expired(); }

    float duration = 0.0f;

private:
    friend class Sequence;
    friend class TweenRunner;

    void Advance(float dt);  // runner entry point
    void Finish();
    [[nodiscard]] float EasedProgress(float loopFraction, int loopIndex) const;

    World* world;
    std::weak_ptr<char> targetToken;
    Sequence* parentSequence = nullptr;
    Ease ease = Ease::OutQuad;
    std::optional<Curve> curve;
    float delay = 0.0f;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    bool paused = false;
    bool begun = false;
    bool completed = false;
    bool killed = false;
    float elapsed = 0.0f;
    std::function<void()> onComplete;
    std::function<void()> onUpdate;
    std::function<void()> onStart;
};

// Interpolation for tweened values.
inline float TweenLerp(float a, float b, float t) {
    return a + (b - a) * t;
}
inline Vec2 TweenLerp(Vec2 a, Vec2 b, float t) {
    return Vec2::Lerp(a, b, t);
}
inline Color TweenLerp(const Color& a, const Color& b, float t) {
    return Color::Lerp(a, b, t);
}

// A tween of any value with a getter and a setter (or a fixed start value).
template <class T>
class ValueTween final : public Tween {
public:
    ValueTween(World& w, const Object& target, std::function<T()> get, std::function<void(T)> set, T to_,
               float seconds)
        : Tween(w, target), getter(std::move(get)), setter(std::move(set)), to(to_) {
        duration = seconds;
    }
    // Starts from this value instead of reading the getter.
    ValueTween& From(T value) {
        from = value;
        hasFrom = true;
        return *this;
    }

protected:
    void Begin() override {
        if (!hasFrom && getter) from = getter();
    }
    void Apply(float p) override {
        if (setter) setter(TweenLerp(from, to, p));
    }

private:
    std::function<T()> getter;
    std::function<void(T)> setter;
    T from{};
    T to{};
    bool hasFrom = false;
};

// A timeline of tweens, intervals and callbacks. Appended tweens play one after another, joined
// ones with the previous, inserted ones at a given time. Tweens put into a sequence are run by it
// (not on their own) and die with it.
class Sequence final : public Tween {
public:
    Sequence(World& w, const Object& target);

    Sequence& Append(Tween& tween);
    Sequence& Join(Tween& tween);  // starts with the last appended or inserted tween
    Sequence& Insert(float at, Tween& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float at, std::function<void()> callback);

protected:
    void Apply(float progress) override;
    void Goto(float time) override;
    void OnKilled() override;

private:
    struct Item {
        Tween* tween = nullptr;  // null for a callback
        Weak<Tween> alive;
        float start = 0.0f;
        std::function<void()> callback;
        bool fired = false;
        float lastTime = -1.0f;  // the child's time last applied
    };
    void Add(float at, Tween& tween);
    void Drive(float local);
    [[nodiscard]] bool loopTypeIsRestart() const { return LoopKind() == LoopType::Restart; }
    std::vector<Item> items;
    float lastStart = 0.0f;
    float localTime = -1.0f;
};

// A weak reference to a tween that is safe to keep after the tween has ended.
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(Tween& tween) : ref(&tween) {}  // NOLINT: implicit on purpose
    [[nodiscard]] bool IsActive() const { return ref.Alive() && ref->IsActive(); }
    explicit operator bool() const { return IsActive(); }
    [[nodiscard]] Tween* Get() const { return ref.Get(); }
    void Kill(bool complete = false) {
        if (Tween* t = ref.Get()) t->Kill(complete);
        ref.Reset();
    }
    void Reset() { ref.Reset(); }

private:
    Weak<Tween> ref;
};

}  // namespace engine
