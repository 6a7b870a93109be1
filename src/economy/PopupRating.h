#pragma once

#include "shell/Popup.h"

namespace Plover {
class PopupManager;
}
namespace engine {
class Node;
}

// Asks for a rating: OK sends the player to the store page (setting "store_page_url"), close
// just closes. Both report (false, no data) to the close callback. Slides in from a random side.
class PopupRating : public Popup {
public:
    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void OnEventOK() override;
    void OnEventClose() override;
};
