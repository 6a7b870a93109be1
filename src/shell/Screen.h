#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Curve.h"
#include "engine/Ease.h"
#include "engine/Node.h"
#include "engine/Object.h"

namespace engine {
class VisibilityGroup;
}

// How a screen comes and goes: directly, by a fade, or by a horizontal swipe its own width long.
struct TransitionInfo {
    enum class AnimationType { Fade = 0, Swipe = 1 };

    bool animate = false;
    AnimationType animationType = AnimationType::Fade;
    float animationDuration = 0.25f;
    engine::Ease animationStyle = engine::Ease::OutCubic;
    // A keyframed easing that replaces the style when set.
    std::optional<engine::Curve> animationCurve;
    // Run after a transition starts.
    std::vector<std::function<void()>> onTransition;
};

// A full-screen page of the navigator. The node carries a visibility group that the transitions
// drive; subclasses fill the page and react in OnShowing / OnHiding.
class Screen : public engine::Behaviour {
public:
    std::string id;
    // The screen moves its own keyboard focus (the board's pieces): the popup manager's button
    // focus leaves it alone while no popup is open.
    bool ownKeyboardFocus = false;
    TransitionInfo showTransition;
    TransitionInfo hideTransition;

    // A screen of type S on a new node under parent that fills it, named and registered as id,
    // sliding in and out when animated.
    template <class S>
    static S& Create(engine::Node& parent, const std::string& id, bool animated) {
        engine::Node& node = parent.CreateChild(id);
        node.Stretch();
        S& screen = node.template AddComponent<S>();
        screen.id = id;
        screen.showTransition.animate = animated;
        screen.hideTransition.animate = animated;
        return screen;
    }

    virtual void Initialize() {}
    virtual void Show(bool back, bool immediate);
    virtual void Hide(bool back, bool immediate);
    virtual void OnShowing() {}
    virtual void OnHiding() {}

    [[nodiscard]] engine::VisibilityGroup& Group();
    // Shown and not on its way out.
    [[nodiscard]] bool IsShown() const { return shown; }

private:
    void Transition(const TransitionInfo& info, bool back, bool immediate, bool show);
    void SetVisible(bool visible);

    bool shown = false;
};
