#pragma once

#include "engine/Object.h"
#include "shell/Popup.h"

namespace Plover {
class PopupManager;
}
namespace engine {
class Node;
class Text;
}  // namespace engine

// The celebration after an unlock (a pack, or the rotate mode).
class PopupUnlockPack : public Popup {
public:
    engine::Weak<engine::Text> title;
    engine::Weak<engine::Text> desc;

    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void OnEventClose() override;
    void OnUnlockAllPack();
    void OnUnlockRotateMode();
};
