#pragma once

#include <vector>

#include "engine/Object.h"
#include "shell/Popup.h"

namespace Plover {
class PopupManager;
}
namespace engine {
class Node;
}
class ToggleButton;

// The music, sound-effect and colour-blind mark switches. Each press flips the player's option and
// stores it at once; the sound switches switch their channel, the marks switch redraws the board.
class PopupSettings : public Popup {
public:
    // [music switch, effects switch, marks switch]
    std::vector<engine::Weak<ToggleButton>> toggleButtons;

    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void OnPressBGMButton();
    void OnPressSFXButton();
    void OnPressMarksButton();
    void OnEventClose() override;

private:
    void SetSwitch(std::size_t index, bool on);
};
