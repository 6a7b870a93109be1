#pragma once

#include "board/GamePopups.h"
#include "engine/Object.h"
#include "shell/Popup.h"

namespace engine {
class InputField;
class Text;
}  // namespace engine
namespace platform {
class GameServicesDesktop;
}

// Asks for the display name shown on the leaderboard, filled with the current one. "Save" keeps a
// name that passes the rules (and the server, when one answers); the reason of a refusal shows
// under the field. Close keeps the current name. Reports (cancelled, []) to the close callback.
class PopupSignIn : public Popup {
public:
    static constexpr PopupType TYPE = GamePopup::PopupSignIn;
    static engine::Node& Build(engine::Node& parent);

    // Opens the popup over the others for this layer, the field filled with the current name.
    static PopupSignIn* Open(platform::GameServicesDesktop& layer, PopupClosed onClose);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void OnEventOK() override;
    void OnEventClose() override;

    engine::Weak<platform::GameServicesDesktop> services;
    engine::Weak<engine::InputField> field;
    engine::Weak<engine::Text> problemText;
    bool waiting = false;
};
