#pragma once

#include <functional>
#include <string>

#include "engine/Color.h"
#include "engine/Tween.h"
#include "engine/Vec2.h"

// The ready-made tweens. Each binds to its target (the node or component it animates; for the
// generic ones, the given owner) and dies with it. Durations are seconds. Example:
//
//     TweenAnchoredPosition(panel, {0, 0}, 0.4f).SetEase(Ease::OutBack).SetDelay(0.3f)
//         .OnComplete([this] { ready = true; });
namespace engine {

class Node;
class Image;
class Text;
class VisibilityGroup;

ValueTween<Vec2>& TweenAnchoredPosition(Node& node, Vec2 to, float duration);
ValueTween<float>& TweenAnchoredX(Node& node, float to, float duration);
ValueTween<float>& TweenAnchoredY(Node& node, float to, float duration);
ValueTween<Vec2>& TweenLocalPosition(Node& node, Vec2 to, float duration);
ValueTween<float>& TweenLocalX(Node& node, float to, float duration);
ValueTween<float>& TweenLocalY(Node& node, float to, float duration);
ValueTween<Vec2>& TweenPosition(Node& node, Vec2 worldTo, float duration);
ValueTween<Vec2>& TweenScale(Node& node, Vec2 to, float duration);
ValueTween<Vec2>& TweenScale(Node& node, float uniformTo, float duration);
ValueTween<Vec2>& TweenSize(Node& node, Vec2 to, float duration);
// Turns to an angle (degrees, counter-clockwise).
Tween& TweenRotation(Node& node, float toDegrees, float duration, RotateMode mode = RotateMode::Shortest);

ValueTween<float>& TweenAlpha(VisibilityGroup& group, float to, float duration);
ValueTween<float>& TweenAlpha(Image& image, float to, float duration);
ValueTween<float>& TweenAlpha(Text& text, float to, float duration);
ValueTween<Color>& TweenColor(Image& image, Color to, float duration);
ValueTween<Color>& TweenColor(Text& text, Color to, float duration);
ValueTween<float>& TweenFill(Image& image, float to, float duration);
// Types the text out: shows the first characters of `to` (whole UTF-8 characters) in step.
ValueTween<float>& TweenText(Text& text, std::string to, float duration);

// Any value through a getter and a setter, bound to owner.
ValueTween<float>& TweenFloat(Object& owner, std::function<float()> getter, std::function<void(float)> setter,
                              float to, float duration);
ValueTween<float>& TweenFloat(Object& owner, float from, float to, float duration,
                              std::function<void(float)> setter);
ValueTween<Vec2>& TweenVec2(Object& owner, std::function<Vec2()> getter, std::function<void(Vec2)> setter,
                            Vec2 to, float duration);
ValueTween<Color>& TweenColorValue(Object& owner, std::function<Color()> getter,
                                   std::function<void(Color)> setter, Color to, float duration);

// An empty timeline bound to owner.
Sequence& MakeSequence(Object& owner);
// Runs callback after delay seconds (unless owner is gone by then).
Tween& DelayedCall(Object& owner, float delay, std::function<void()> callback);
// Kills every tween whose target is the given object (not its children); answers how many.
int KillTweens(const Object& target, bool complete = false);

}  // namespace engine
