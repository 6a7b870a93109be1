#pragma once

#include <functional>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Color.h"
#include "engine/Object.h"

namespace engine {
class Image;
class Node;
}  // namespace engine

// Pages a strip of side-by-side pages, one page width apart, by horizontal drags: page p is in
// view with the strip at x = -p x page width. It sits on a node above the pages (their window)
// and takes a drag from the pointer events once the drag runs more across than up or down; a
// vertical list inside a page is asked first and keeps the vertical drags. Dragged, the strip
// follows the pointer; released more than pageChange units away it turns one page, otherwise it
// springs back. A press that became a swipe is no click on the item under it. The page dots, if
// given, show the pages there are, centred, the page in view larger and brighter.
class SwipePager : public engine::Behaviour {
public:
    struct Options {
        float pageWidth = 720.0f;
        // Canvas units a release must lie from the press to turn a page.
        float pageChange = 100.0f;
        float snapSeconds = 0.5f;
        // Distance between neighbouring page dots.
        float dotSpacing = 40.0f;
    };
    // While the strip is further than this from its page, items on it do not take taps.
    static constexpr float RESTING_DISTANCE = 10.0f;

    engine::Color dotColor{1, 1, 1, 0.35f};
    engine::Color activeDotColor{1, 1, 1, 1};
    // Told after every page set, by a swipe or by SetPage, with the page now chosen.
    std::function<void(int page)> onPageChanged;
    // Told when a swipe starts (true) and ends (false).
    std::function<void(bool swiping)> onSwiping;

    void Setup(engine::Node& strip, Options options, std::vector<engine::Image*> dots = {});
    // The pages there are (at least one); the page is clamped to them, the strip is not moved.
    void SetPageCount(int count);
    // Chooses a page (clamped) and moves the strip there: springing when animate, else at once.
    void SetPage(int page, bool animate);

    [[nodiscard]] int Page() const { return page; }
    [[nodiscard]] int PageCount() const { return pageCount; }
    [[nodiscard]] bool IsSwiping() const { return swiping; }
    // Not swiped and within RESTING_DISTANCE of the page chosen.
    [[nodiscard]] bool IsResting() const;
    // Where the strip rests for a page.
    [[nodiscard]] float PageX(int pageIndex) const;

    bool OnDrag(const engine::PointerEvent& e) override;
    void OnEndDrag(const engine::PointerEvent& e) override;
    void OnDisable() override;

private:
    // How far the pointer is from its press, in the units the strip moves in.
    [[nodiscard]] engine::Vec2 Travel(const engine::PointerEvent& e) const;
    void MoveStrip(bool animate);
    void UpdateDots();
    void EndSwipe();

    engine::Weak<engine::Node> strip;
    std::vector<engine::Weak<engine::Image>> dots;
    Options options;
    int page = 0;
    int pageCount = 1;
    bool swiping = false;
    float swipeStartX = 0.0f;
    // The page x the running spring heads for, if one runs.
    bool springing = false;
    float springTarget = 0.0f;
};
