/*
 * Holds the callbacks of a popup and runs them as it closes through PopupManager. Open stores the
 * three actions and starts the opening effect, while OnShow stores the result callback separately.
 * The OK, negative and close handlers close first and act afterwards, so an action can open
 * another popup after the close request.
 */
#include "shell/Popup.h"

#include "engine/Node.h"
#include "engine/Tweens.h"
#include "shell/PopupManager.h"
#include "shell/SoundManager.h"

void Popup::OnShow(const EventData& /*inData*/, PopupClosed onClose) {
    onCloseCallback = std::move(onClose);
}

void Popup::Open(PopupType popupType, Action actionEvent, Action actionNegativeEvent, Action actionCloseEvent,
                 bool holdOK, bool holdNegative) {
    m_PopupType = popupType;
    eventOK = std::move(actionEvent);
    eventNegative = std::move(actionNegativeEvent);
    eventClose = std::move(actionCloseEvent);
    holdEventOK = holdOK;
    holdEventNegative = holdNegative;
    PlayOpenEffect();
}

void Popup::PlayOpenEffect() {
    if (!ShowOpenCloseTweenEffect) return;
    engine::Node& ownNode = GetNode();
    // With orgScale {1, 1} the popup starts at {0.85, 0.85}; OutBack overshoots the full size
    // briefly before settling there.
    ownNode.SetLocalScale(orgScale * 0.85f);
    engine::TweenScale(ownNode, orgScale, 0.22f).SetEase(engine::Ease::OutBack);
}

void Popup::SoundPlayHide() {
    if (SoundManager* sound = SoundManager::Instance()) sound->Play("btn-click");
}

void Popup::OnEventOK() {
    // Copied first: closing may destroy this popup's handlers' owner.
    Action action = eventOK;
    // A hold flag keeps the popup open, but the action still runs.
    if (!holdEventOK) Plover::PopupManager::Instance().Close();
    if (action) action();
}

void Popup::OnEventNegative() {
    Action action = eventNegative;
    if (!holdEventNegative) Plover::PopupManager::Instance().Close();
    if (action) action();
}

void Popup::OnEventClose() {
    Action action = eventClose;
    Plover::PopupManager::Instance().Close();
    if (action) action();
}

void Popup::CloseWithAction(int action) {
    // Copied before closing for the same reason as the actions. The close action runs first, then
    // the callback: an action of 2 arrives as (false, {2}).
    PopupClosed callback = onCloseCallback;
    OnEventClose();
    if (callback) callback(false, {EventArg(action)});
}
