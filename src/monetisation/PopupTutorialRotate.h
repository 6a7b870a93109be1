#pragma once

#include "shell/Popup.h"

namespace Plover {
class PopupManager;
}
namespace engine {
class Node;
}

// How rotate mode plays: tap a piece to turn it, then drop it.
class PopupTutorialRotate : public Popup {
public:
    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void OnEventClose() override;
};
