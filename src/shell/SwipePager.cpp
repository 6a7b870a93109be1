/*
 * Turns horizontal drags into page changes on a strip node. OnDrag claims a drag that runs more
 * across than up or down and moves the strip with the pointer; OnEndDrag picks the page and passes
 * it to SetPage, which moves the strip through MoveStrip and refreshes the dots. The swiping flag
 * blocks MoveStrip, so a swipe has to be ended before the strip can settle, and springing marks a
 * running snap.
 */
#include "shell/SwipePager.h"

#include <algorithm>
#include <cmath>

#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Tweens.h"

void SwipePager::Setup(engine::Node& stripNode, Options pagerOptions, std::vector<engine::Image*> pageDots) {
    strip = &stripNode;
    options = pagerOptions;
    dots.clear();
    for (engine::Image* dot : pageDots) dots.emplace_back(dot);
    UpdateDots();
}

void SwipePager::SetPageCount(int count) {
    pageCount = std::max(1, count);
    page = std::clamp(page, 0, pageCount - 1);
    UpdateDots();
}

void SwipePager::SetPage(int newPage, bool animate) {
    page = std::clamp(newPage, 0, pageCount - 1);
    MoveStrip(animate);
    UpdateDots();
    if (onPageChanged) onPageChanged(page);
}

float SwipePager::PageX(int pageIndex) const {
    return static_cast<float>(pageIndex) * -options.pageWidth;
}

bool SwipePager::IsResting() const {
    const engine::Node* s = strip.Get();
    // With no strip there is nothing to wait for, so that counts as resting.
    return !swiping && (!s || std::fabs(s->AnchoredPosition().x - PageX(page)) <= RESTING_DISTANCE);
}

engine::Vec2 SwipePager::Travel(const engine::PointerEvent& e) const {
    // The strip's parent holds its anchored position; its local units are canvas units.
    const engine::Node* s = strip.Get();
    const engine::Node& space = s && s->Parent() ? *s->Parent() : GetNode();
    return space.ScreenToLocal(e.position) - space.ScreenToLocal(e.pressPosition);
}

bool SwipePager::OnDrag(const engine::PointerEvent& e) {
    engine::Node* s = strip.Get();
    if (!s) return false;
    const engine::Vec2 d = Travel(e);
    if (!swiping) {
        if (std::fabs(d.x) <= std::fabs(d.y)) return false;  // a list's drag, or nobody's
        swiping = true;
        springing = false;
        // A running spring would fight the pointer, so it is killed first and the swipe starts
        // from wherever the strip had got to.
        engine::KillTweens(*s);
        swipeStartX = s->AnchoredPosition().x;
        if (onSwiping) onSwiping(true);
    }
    s->SetAnchoredPosition({swipeStartX + d.x, s->AnchoredPosition().y});
    return true;
}

void SwipePager::OnEndDrag(const engine::PointerEvent& e) {
    if (!swiping) return;
    const float dx = Travel(e).x;
    // With pageChange 100 on page 2, a travel of 130 picks page 1, -130 picks page 3 and exactly
    // 100 stays. Past either end SetPage clamps.
    int next = page;
    if (dx > options.pageChange)
        next = page - 1;
    else if (dx < -options.pageChange)
        next = page + 1;
    // Must precede SetPage, as MoveStrip does nothing while swiping is set.
    EndSwipe();
    SetPage(next, true);
}

void SwipePager::OnDisable() {
    // A swipe cut off (its screen gone) gets no release: the strip goes back to its page.
    if (!swiping) return;
    EndSwipe();
    MoveStrip(false);
}

void SwipePager::EndSwipe() {
    swiping = false;
    if (onSwiping) onSwiping(false);
}

void SwipePager::MoveStrip(bool animate) {
    engine::Node* s = strip.Get();
    if (!s || swiping) return;  // a swipe's release puts the strip in place
    const float target = PageX(page);
    const float y = s->AnchoredPosition().y;
    if (springing && animate && springTarget == target) return;  // already on its way
    engine::KillTweens(*s);
    springing = false;
    if (!animate || std::fabs(s->AnchoredPosition().x - target) <= 0.5f) {
        s->SetAnchoredPosition({target, y});
        return;
    }
    springing = true;
    springTarget = target;
    // The pager can be destroyed before the tween ends, so the callback holds it weakly.
    engine::Weak<SwipePager> self(this);
    engine::TweenAnchoredX(*s, target, options.snapSeconds).SetEase(engine::Ease::OutBack).OnComplete([self] {
        if (SwipePager* pager = self.Get()) pager->springing = false;
    });
}

void SwipePager::UpdateDots() {
    for (std::size_t i = 0; i < dots.size(); ++i) {
        engine::Image* dot = dots[i].Get();
        if (!dot) continue;
        const int index = static_cast<int>(i);
        engine::Node& n = dot->GetNode();
        n.SetActive(index < pageCount);
        dot->SetColor(index == page ? activeDotColor : dotColor);
        n.SetLocalScale(index == page ? 1.25f : 1.0f);
        // Centres the row of visible dots: three pages 40 apart give -40, 0 and 40.
        const float x =
            (static_cast<float>(index) - static_cast<float>(pageCount - 1) / 2.0f) * options.dotSpacing;
        n.SetAnchoredPosition({x, n.AnchoredPosition().y});
    }
}
