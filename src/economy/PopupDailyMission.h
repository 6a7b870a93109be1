#pragma once

#include <vector>

#include "engine/Object.h"
#include "shell/Popup.h"

class DailyMissionListItem;
namespace Plover {
class PopupManager;
}
namespace engine {
class Node;
}

// The five daily missions (popup type 13); every opening re-reads their state.
class PopupDailyMission : public Popup {
public:
    // Completed levels each mission needs: the first opens a few levels into the first pack.
    static constexpr int NEED_STARS[5] = {5, 15, 30, 45, 60};

    std::vector<engine::Weak<DailyMissionListItem>> missionItemList;

    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void OnEventClose() override;
    void UpdateAll();
};
