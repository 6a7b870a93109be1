#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "shell/EventArg.h"
#include "shell/Screen.h"

namespace engine {
class Button;
class Image;
class Node;
class ScrollView;
class Text;
}  // namespace engine
class ObjectPool;
class PackInfo;
class SwipePager;

// The bundle list ("bundle"): one 720-unit page per bundle, side by side on a strip, each page a
// vertical list of pack items. Pages change by a horizontal swipe (a page change beyond 100
// units), by the arrows or by the rotate-mode event; the third page (the rotate-mode bundle)
// exists only with rotate mode.
class BundleScreen : public Screen {
public:
    static constexpr float PAGE_WIDTH = 720.0f;
    static constexpr float PAGE_CHANGE = 100.0f;
    static constexpr int PAGE_COUNT = 3;

    engine::Weak<engine::Text> bundleText;
    engine::Weak<engine::Button> leftBundleButton;
    engine::Weak<engine::Button> rightBundleButton;
    std::vector<std::unique_ptr<ObjectPool>> packListPools;
    int previousBundleIndex = -1;
    int currentBundleIndex = 0;
    std::vector<engine::Weak<engine::ScrollView>> scrollRects;
    std::vector<engine::Weak<engine::Text>> pageTitles;
    std::vector<engine::Weak<engine::Node>> pages;
    engine::Weak<engine::Node> paginationRect;
    std::vector<engine::Weak<engine::Image>> pageButtons;
    // Swipes the strip and keeps the page dots.
    engine::Weak<SwipePager> pager;

    static BundleScreen& Build(engine::Node& parent);
    ~BundleScreen() override;

    void Initialize() override;
    void Show(bool back, bool immediate) override;
    void OnDestroy() override;

    void UpdateUI(bool animate);
    void SetBundleIndex(int index);
    void OnLeftButtonClicked();
    void OnRightButtonClicked();
    void OnPaginationButtonLeft();
    void OnPaginationButtonRight();
    void OnPackItemSelected(int index, PackInfo* data);
    void OnShowRotateBundle(const std::string& eventId, const EventData& data);

    [[nodiscard]] int MaxPage() const;
    // The 0-based page chosen.
    [[nodiscard]] int Page() const;
    // The page of a bundle id (1 ... PAGE_COUNT), none for any other id.
    [[nodiscard]] static std::optional<int> PageOfBundle(int bid);
    // The name shown over a page: its bundle's, or the page's own when it has no bundle.
    [[nodiscard]] std::string PageTitle(int pageIndex) const;
    // The pack items now on a page (tests).
    [[nodiscard]] std::vector<engine::Node*> PackItems(int pageIndex) const;

private:
    void UpdatePageButtons(bool animate);
    void SetArrowsVisible(bool visible);
    void UpdateTitle(bool animate);

    engine::Weak<engine::Node> poolContainer;
    std::string titleTarget;  // the name the title shows or is fading to
};
