#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"
#include "shell/EventArg.h"
#include "shell/ObjectPool.h"
#include "shell/Popup.h"

class QuestListItem;
namespace Plover {
class PopupManager;
}
namespace engine {
class Node;
class ScrollView;
}  // namespace engine

// The quest list (popup type 14): claimable quests first, then open ones, then the rewarded
// ones, each group in table order, in rows taken from the popup's row pool. It refreshes itself
// whenever a reward is taken ("QuestCompleteCount").
class PopupQuest : public Popup {
public:
    static constexpr float ROW_SPACING = 144;

    engine::Weak<engine::ScrollView> scrollRect;
    engine::Weak<engine::Node> contents;
    std::vector<engine::Weak<QuestListItem>> questListItems;

    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void OnEventClose() override;
    void OnDestroy() override;
    void UpdateAll();
    // The quest indexes of QuestManager in the order the popup lists them.
    [[nodiscard]] static std::vector<std::size_t> ListOrder();

private:
    void OnComplete(const std::string& eventId, const EventData& data);
    engine::Routine ScrollToTop();

    std::unique_ptr<ObjectPool> pool;
    engine::RoutineHandle scrollRoutine;
    bool listening = false;
};
