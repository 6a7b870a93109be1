#pragma once

#include <chrono>
#include <functional>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "engine/Vec2.h"
#include "shell/EventArg.h"
#include "shell/PopupType.h"

namespace engine {
class Button;
}

// Called when a popup closes with results: (cancelled, outData).
using PopupClosed = std::function<void(bool cancelled, const EventData& outData)>;

// The base of every popup. Popups are opened and closed through Plover::PopupManager; a popup
// reads its input in OnShow and reports its result through onCloseCallback itself.
class Popup : public engine::Behaviour {
public:
    using Action = std::function<void()>;

    PopupClosed onCloseCallback;
    bool DoBackBlur = true;
    bool UseClosingByBlocker = true;
    bool DontDestroy = false;
    bool enableBackBlockingClose = false;
    bool enableBackBlocking = true;
    bool EnableOverlapPopup = false;
    Action eventClose;
    Action eventNegative;
    Action eventOK;
    bool holdEventNegative = false;
    bool holdEventOK = false;
    PopupType m_PopupType = PopupType::PopupNone;
    engine::Vec2 orgScale{1, 1};
    std::chrono::system_clock::time_point PopupOpenDateTime = std::chrono::system_clock::now();
    bool ShowOpenCloseTweenEffect = true;
    bool DisableBackKey = false;
    // The button the keyboard focus starts on (the first in reading order when unset or out of
    // reach).
    engine::Weak<engine::Button> firstFocus;

    virtual void OnShow(const EventData& inData, PopupClosed onClose);
    virtual void Open(PopupType popupType, Action actionEvent, Action actionNegativeEvent,
                      Action actionCloseEvent, bool holdOK, bool holdNegative);
    virtual void SoundPlayShow() {}
    virtual void SoundPlayHide();
    virtual void OnEventOK();
    virtual void OnEventNegative();
    virtual void OnEventClose();
    // The device back key: the popup's own close path, so its close handler runs as it does
    // for the close button. A popup whose back key means something else overrides this.
    virtual void OnBackKey() { OnEventClose(); }
    // Closes and reports [action] to the close callback.
    virtual void CloseWithAction(int action);

    [[nodiscard]] PopupType Type() const { return m_PopupType; }

protected:
    // Plays the opening pop when ShowOpenCloseTweenEffect is set.
    void PlayOpenEffect();
};
