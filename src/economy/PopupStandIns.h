#pragma once

#include <string>

#include "engine/Object.h"
#include "shell/Popup.h"

namespace Plover {
class PopupManager;
}
namespace engine {
class Node;
class Text;
}  // namespace engine

// A titled popup for a feature whose own popup comes later (quests, daily gift, ...): its
// title, a line saying what it will hold, and a close button. Closing reports (false, no data)
// to the close callback, so every flow waiting for it carries on.
class PopupStandIn : public Popup {
public:
    engine::Weak<engine::Text> title;
    engine::Weak<engine::Text> message;

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void OnEventClose() override;

    static engine::Node& Build(engine::Node& parent, const std::string& name, const std::string& titleText,
                               const std::string& messageText, const std::string& icon);
};

class PopupStandIns {
public:
    // Registers a stand-in for every popup type that has no template yet.
    static void Register(Plover::PopupManager& manager);
};
