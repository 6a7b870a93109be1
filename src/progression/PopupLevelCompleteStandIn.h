#pragma once

#include <string>

#include "shell/Popup.h"

namespace Plover {
class PopupManager;
}
namespace engine {
class Button;
class Node;
}  // namespace engine

// A plain level-complete popup: the title, the pack progress, the coin gift the level session
// credited (data[2]), and three choices ("next_level", "retry_level", "back_to_level_list")
// reported to the close callback as [action]. Registered as the popup of type PopupLevelComplete.
class PopupLevelCompleteStandIn : public Popup {
public:
    // Popup data as read: [isLastLevelOfPack, progressed, awarded, from, to, levelsPerGift, coinsPerGift].
    bool isLastLevelOfPack = false;
    bool giftProgressed = false;
    bool giftAwarded = false;
    int from = 0;
    int to = 0;
    int giftAmount = 0;

    engine::Button* nextButton = nullptr;
    engine::Button* retryButton = nullptr;
    engine::Button* listButton = nullptr;

    // Adds this popup's template to the manager's list.
    static void Register(Plover::PopupManager& manager);
    // Builds one instance under parent.
    static engine::Node& Build(engine::Node& parent);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    // Closes and reports the action.
    void Choose(const std::string& action);

private:
    void Layout();
};
