#pragma once

#include <memory>
#include <vector>

#include "engine/Color.h"
#include "engine/Object.h"
#include "engine/Vec2.h"
#include "progression/PageListHandler.h"
#include "shell/EventArg.h"
#include "shell/Screen.h"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine
class LevelData;
class LevelListItem;
class PackInfo;

// The level list of one pack ("pack_levels"): three pages of 20 levels on a strip, swiped by
// 200 units, the strip gliding 20 % of the remaining way to its page each frame. Opens on the
// page of the first level not yet completed; a tap on an open level starts it.
class LevelListScreen : public Screen {
public:
    static constexpr float thr = 200.0f;
    static constexpr float PAGE_WIDTH = 720.0f;

    engine::Weak<engine::Node> levelListScrollRect;
    engine::Weak<engine::Text> packNameText;
    std::vector<engine::Weak<engine::Image>> pageButton;
    engine::Color pageButtonDefaultColor{1, 1, 1, 0.35f};
    engine::Color pageButtonActiveColor{1, 1, 1, 1};
    engine::Vec2 targetPosition{};
    PackInfo* currentPackInfo = nullptr;
    std::unique_ptr<PageListHandler<LevelData*, LevelListItem>> levelListHandler;
    int page = 0;
    bool pressed = false;
    bool animating = false;
    engine::Vec2 firstTouchedPosition{};
    engine::Vec2 lastTouchedPosition{};
    bool forcemove = false;

    static LevelListScreen& Build(engine::Node& parent);
    ~LevelListScreen() override;

    void Initialize() override;
    void Show(bool back, bool immediate) override;
    void Update() override;
    void OnDestroy() override;

    void OnPackSelected(const std::string& eventId, const EventData& data);
    void UpdateList(PackInfo& pack);
    void SetPage(int p);
    void SetPageButtonColor(int currentPage);
    void OnLevelListItemClicked(LevelData* level);
    void CheckPagination(bool force);

    // The level item of a 0-based level index (tests).
    [[nodiscard]] LevelListItem* ItemAt(int levelIndex) const;

private:
    void OfferRotateMode();
    bool pointerWasDown = false;
};
