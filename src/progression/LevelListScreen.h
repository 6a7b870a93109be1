#pragma once

#include <memory>
#include <vector>

#include "engine/Object.h"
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
class SwipePager;

// The level list of one pack ("pack_levels"): three pages of 20 levels on a strip, swiped by
// 200 units. Opens on the page of the first level not yet completed; a tap on an open level
// starts it.
class LevelListScreen : public Screen {
public:
    // Swipe threshold in canvas units.
    static constexpr float thr = 200.0f;
    static constexpr float PAGE_WIDTH = 720.0f;

    engine::Weak<engine::Node> levelListScrollRect;
    engine::Weak<engine::Text> packNameText;
    std::vector<engine::Weak<engine::Image>> pageButton;
    PackInfo* currentPackInfo = nullptr;
    std::unique_ptr<PageListHandler<LevelData*, LevelListItem>> levelListHandler;
    // Swipes the strip and keeps the page dots.
    engine::Weak<SwipePager> pager;

    static LevelListScreen& Build(engine::Node& parent);
    ~LevelListScreen() override;

    void Initialize() override;
    void Show(bool back, bool immediate) override;
    void OnDestroy() override;

    void OnPackSelected(const std::string& eventId, const EventData& data);
    void UpdateList(PackInfo& pack);
    // Shows a page at once.
    void SetPage(int p);
    [[nodiscard]] int Page() const;
    void OnLevelListItemClicked(LevelData* level);

    // The level item of a 0-based level index (tests).
    [[nodiscard]] LevelListItem* ItemAt(int levelIndex) const;

private:
    void OfferRotateMode();
};
