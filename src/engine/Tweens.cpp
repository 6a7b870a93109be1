/*
 * Builds tweens for nodes, graphics and plain values and adds them to the world's runner, which
 * owns them; the returned references are for chaining setup calls. Most go through Make, which
 * pairs a getter and a setter with a target object. The lambdas capture plain pointers to that
 * target, and this holds up because Tween checks the target's alive token before moving a tween's
 * time. Rotation has a class of its own, since its end value depends on where it starts.
 */
#include "engine/Tweens.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/VisibilityGroup.h"
#include "engine/World.h"

namespace engine {

namespace {

// The object must already belong to a world; the pointer is not checked.
World& WorldOf(const Object& o) {
    return *o.GetWorld();
}

// The target supplies the world as well as the lifetime. A null getter is allowed, and callers
// that pass one set the start with From.
template <class T>
ValueTween<T>& Make(Object& target, std::function<T()> get, std::function<void(T)> set, T to,
                    float duration) {
    return WorldOf(target).Tweens().Add<ValueTween<T>>(WorldOf(target), target, std::move(get),
                                                       std::move(set), to, duration);
}

class RotationTween final : public Tween {
public:
    RotationTween(Node& n, float to_, float seconds, RotateMode m)
        : Tween(*n.GetWorld(), n), node(&n), to(to_), mode(m) {
        duration = seconds;
    }

protected:
    // The end angle is settled here rather than in the constructor, because the shortest way
    // depends on the rotation when the delay is over.
    void Begin() override {
        from = node->Rotation();
        if (mode == RotateMode::FullTurn) {
            // Taken literally, so 0 to 720 covers two turns.
            target = to;
        } else {
            // From 350 to 10 the difference is -340, which becomes 20, so the target is 370 and
            // the node turns on through 360 instead of going back. An exact half turn comes out as
            // +180.
            float delta = std::fmod(to - from, 360.0f);
            if (delta > 180.0f) delta -= 360.0f;
            if (delta <= -180.0f) delta += 360.0f;
            target = from + delta;
        }
    }
    void Apply(float p) override {
        if (Node* n = node.Get()) n->SetRotation(from + (target - from) * p);
    }

private:
    Weak<Node> node;
    float to;
    RotateMode mode;
    float from = 0, target = 0;
};

}  // namespace

ValueTween<Vec2>& TweenAnchoredPosition(Node& node, Vec2 to, float duration) {
    Node* n = &node;
    return Make<Vec2>(
        node, [n] { return n->AnchoredPosition(); }, [n](Vec2 v) { n->SetAnchoredPosition(v); }, to,
        duration);
}
ValueTween<float>& TweenAnchoredX(Node& node, float to, float duration) {
    Node* n = &node;
    return Make<float>(
        node, [n] { return n->AnchoredPosition().x; },
        [n](float v) {
            // The other axis is read afresh at every step, so an X and a Y tween can run on one
            // node together.
            n->SetAnchoredPosition({v, n->AnchoredPosition().y});
        },
        to, duration);
}
ValueTween<float>& TweenAnchoredY(Node& node, float to, float duration) {
    Node* n = &node;
    return Make<float>(
        node, [n] { return n->AnchoredPosition().y; },
        [n](float v) {
            n->SetAnchoredPosition({n->AnchoredPosition().x, v});
        },
        to, duration);
}
ValueTween<Vec2>& TweenLocalPosition(Node& node, Vec2 to, float duration) {
    Node* n = &node;
    return Make<Vec2>(
        node, [n] { return n->LocalPosition(); }, [n](Vec2 v) { n->SetLocalPosition(v); }, to, duration);
}
ValueTween<float>& TweenLocalX(Node& node, float to, float duration) {
    Node* n = &node;
    return Make<float>(
        node, [n] { return n->LocalPosition().x; },
        [n](float v) {
            n->SetLocalPosition({v, n->LocalPosition().y});
        },
        to, duration);
}
ValueTween<float>& TweenLocalY(Node& node, float to, float duration) {
    Node* n = &node;
    return Make<float>(
        node, [n] { return n->LocalPosition().y; },
        [n](float v) {
            n->SetLocalPosition({n->LocalPosition().x, v});
        },
        to, duration);
}
ValueTween<Vec2>& TweenPosition(Node& node, Vec2 worldTo, float duration) {
    Node* n = &node;
    return Make<Vec2>(
        node, [n] { return n->Position(); }, [n](Vec2 v) { n->SetPosition(v); }, worldTo, duration);
}
ValueTween<Vec2>& TweenScale(Node& node, Vec2 to, float duration) {
    Node* n = &node;
    return Make<Vec2>(
        node, [n] { return n->LocalScale(); }, [n](Vec2 v) { n->SetLocalScale(v); }, to, duration);
}
// Both axes end at the same value, whatever they start from: (1, 2) going to 3 passes (2, 2.5) at
// half progress.
ValueTween<Vec2>& TweenScale(Node& node, float uniformTo, float duration) {
    return TweenScale(node, Vec2{uniformTo, uniformTo}, duration);
}
ValueTween<Vec2>& TweenSize(Node& node, Vec2 to, float duration) {
    Node* n = &node;
    return Make<Vec2>(
        node, [n] { return n->Size(); }, [n](Vec2 v) { n->SetSize(v); }, to, duration);
}
Tween& TweenRotation(Node& node, float toDegrees, float duration, RotateMode mode) {
    // Bypasses Make because it needs its own class; the caller gets a plain Tween, so From is not
    // available.
    return node.GetWorldRef().Tweens().Add<RotationTween>(node, toDegrees, duration, mode);
}

// Bound to the group itself, so the tween ends with the group, and KillTweens finds it when given
// the group.
ValueTween<float>& TweenAlpha(VisibilityGroup& group, float to, float duration) {
    VisibilityGroup* g = &group;
    return Make<float>(
        group, [g] { return g->Alpha(); }, [g](float v) { g->SetAlpha(v); }, to, duration);
}
ValueTween<float>& TweenAlpha(Image& image, float to, float duration) {
    Image* g = &image;
    return Make<float>(
        image, [g] { return g->Alpha(); }, [g](float v) { g->SetAlpha(v); }, to, duration);
}
ValueTween<float>& TweenAlpha(Text& text, float to, float duration) {
    Text* g = &text;
    return Make<float>(
        text, [g] { return g->Alpha(); }, [g](float v) { g->SetAlpha(v); }, to, duration);
}
ValueTween<Color>& TweenColor(Image& image, Color to, float duration) {
    Image* g = &image;
    return Make<Color>(
        image, [g] { return g->GetColor(); }, [g](Color v) { g->SetColor(v); }, to, duration);
}
ValueTween<Color>& TweenColor(Text& text, Color to, float duration) {
    Text* g = &text;
    return Make<Color>(
        text, [g] { return g->GetColor(); }, [g](Color v) { g->SetColor(v); }, to, duration);
}
ValueTween<float>& TweenFill(Image& image, float to, float duration) {
    Image* g = &image;
    return Make<float>(
        image, [g] { return g->FillAmount(); }, [g](float v) { g->SetFillAmount(v); }, to, duration);
}

ValueTween<float>& TweenText(Text& text, std::string to, float duration) {
    Text* g = &text;
    // Byte offsets where each character ends, so a step never splits one.
    std::vector<std::size_t> ends;
    // A character ends where the next byte is not a UTF-8 continuation byte (10xxxxxx) or the
    // string stops. "aé" is three bytes long and gives the ends 1 and 3.
    for (std::size_t i = 0; i < to.size(); ++i)
        if (i + 1 == to.size() || (static_cast<unsigned char>(to[i + 1]) & 0xC0) != 0x80)
            ends.push_back(i + 1);
    // Tweens a plain 0 to 1 progress with no getter, and the setter turns it into a prefix of the
    // string. The default OutQuad ease makes the characters come quickly at first and slower
    // later; a linear ease gives an even pace.
    return Make<float>(
               text, nullptr,
               [g, to = std::move(to), ends = std::move(ends)](float p) {
                   // The clamp matters for eases that overshoot, which would otherwise index past
                   // the last end. Five characters at 0.5 round up to 3.
                   auto count =
                       static_cast<std::size_t>(std::lround(std::clamp(p, 0.0f, 1.0f) * ends.size()));
                   // Zero is handled apart because count - 1 would wrap around; this also covers
                   // an empty target string.
                   g->SetText(count == 0 ? std::string() : to.substr(0, ends[count - 1]));
               },
               1.0f, duration)
        .From(0.0f);
}

// The owner need not be the object being changed: it picks the world and limits the tween's life.
// Anything else the getter and setter capture has to live as long as the tween can run.
ValueTween<float>& TweenFloat(Object& owner, std::function<float()> getter, std::function<void(float)> setter,
                              float to, float duration) {
    return Make<float>(owner, std::move(getter), std::move(setter), to, duration);
}
ValueTween<float>& TweenFloat(Object& owner, float from, float to, float duration,
                              std::function<void(float)> setter) {
    // With a fixed start there is nothing to read, so the getter is null.
    return Make<float>(owner, nullptr, std::move(setter), to, duration).From(from);
}
ValueTween<Vec2>& TweenVec2(Object& owner, std::function<Vec2()> getter, std::function<void(Vec2)> setter,
                            Vec2 to, float duration) {
    return Make<Vec2>(owner, std::move(getter), std::move(setter), to, duration);
}
ValueTween<Color>& TweenColorValue(Object& owner, std::function<Color()> getter,
                                   std::function<void(Color)> setter, Color to, float duration) {
    return Make<Color>(owner, std::move(getter), std::move(setter), to, duration);
}

// Fill the sequence before the next tween pass: until they are added, its children are standalone
// tweens in the runner, and Add ignores those that have begun. A sequence left empty completes on
// its first step.
Sequence& MakeSequence(Object& owner) {
    return WorldOf(owner).Tweens().Add<Sequence>(WorldOf(owner), owner);
}

// An empty timeline whose end triggers the callback. A delay of zero or less still waits for the
// next tween pass. Killing the tween cancels the call, while Kill(true) makes it at once if the
// owner is alive.
Tween& DelayedCall(Object& owner, float delay, std::function<void()> callback) {
    auto& t = MakeSequence(owner);
    t.AppendInterval(delay);
    t.OnComplete(std::move(callback));
    return t;
}

// Unlike the functions that create tweens, this accepts an object without a world and answers 0.
// Tweens inside a sequence are not matched themselves; they end when their sequence is killed.
int KillTweens(const Object& target, bool complete) {
    World* w = target.GetWorld();
    return w ? w->Tweens().KillAllOf(target, complete) : 0;
}

}  // namespace engine
