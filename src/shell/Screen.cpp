/*
 * Drives a page's look through its visibility group and horizontal position. Show and Hide record
 * the wanted state first, pass the matching TransitionInfo to Transition, and call the subclass
 * reaction last, so OnShowing and OnHiding can run while the animation is still under way.
 */
#include "shell/Screen.h"

#include "engine/Node.h"
#include "engine/Tweens.h"
#include "engine/VisibilityGroup.h"

engine::VisibilityGroup& Screen::Group() {
    return GetNode().GetOrAddComponent<engine::VisibilityGroup>();
}

void Screen::Show(bool back, bool immediate) {
    shown = true;
    Transition(showTransition, back, immediate, true);
    OnShowing();
}

void Screen::Hide(bool back, bool immediate) {
    shown = false;
    Transition(hideTransition, back, immediate, false);
    OnHiding();
}

void Screen::SetVisible(bool visible) {
    auto& group = Group();
    if (visible)
        group.Show();
    else
        group.Hide();
}

void Screen::Transition(const TransitionInfo& info, bool back, bool immediate, bool show) {
    engine::Node& ownNode = GetNode();
    // The swipe runs on the node and the fade on its group, so both are stopped; a leftover tween
    // would pull against the new transition.
    engine::KillTweens(ownNode);
    engine::KillTweens(Group());
    if (!info.animate) {
        SetVisible(show);
        if (info.animationType == TransitionInfo::AnimationType::Swipe)
            ownNode.SetAnchoredPosition({0, ownNode.AnchoredPosition().y});
    } else {
        SetVisible(true);
        const float duration = immediate ? 0.0f : info.animationDuration;
        engine::Tween* tween = nullptr;
        if (info.animationType == TransitionInfo::AnimationType::Swipe) {
            // With a width of 1080, going forward brings the new page from 1080 to 0 while the old
            // one leaves from 0 to -1080; going back mirrors both.
            const float w = ownNode.Size().x;
            float from = 0, to = 0;
            if (show)
                from = back ? -w : w;
            else
                to = back ? w : -w;
            ownNode.SetAnchoredPosition({from, ownNode.AnchoredPosition().y});
            tween = &engine::TweenAnchoredX(ownNode, to, duration);
        } else {
            Group().SetAlpha(show ? 0.0f : 1.0f);
            tween = &engine::TweenAlpha(Group(), show ? 1.0f : 0.0f, duration);
        }
        if (info.animationCurve)
            tween->SetCurve(*info.animationCurve);
        else
            tween->SetEase(info.animationStyle);
        if (!show) {
            engine::Weak<Screen> self(this);
            // The page may be destroyed or shown again before the tween ends, hence the weak
            // reference and the check of shown.
            tween->OnComplete([self] {
                if (Screen* s = self.Get(); s && !s->shown) s->SetVisible(false);
            });
        }
    }
    for (const auto& cb : info.onTransition)
        if (cb) cb();
}
