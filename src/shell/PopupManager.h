#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "shell/MonoSingleton.h"
#include "shell/Popup.h"
#include "shell/PopupList.h"

namespace engine {
class Button;
class Node;
}  // namespace engine

namespace Plover {

// Opens every popup of the game from its template, keeps the open ones as a stack (the top one
// is current; those below stay visible) and keeps a full-screen blocker right behind the top.
//
//   auto* p = Plover::PopupManager::Instance().Show(PopupType::PopupCommonInfo, {}, onClosed);
//   Plover::PopupManager::Instance().Close();
//
// As the top layer it also keeps the keyboard focus: the arrow keys (and Tab / Shift+Tab) move
// it between the buttons of the open popup, or of the screen in view when none is open, Enter or
// Space presses the focused button (a space typed as text does not, and a focused text field
// keeps every key to itself), and a bright frame shows which one it is. The focus starts on the
// popup's firstFocus when it has one. The game screen's
// keys belong to its board, so there the focus works in popups only. Escape stays the back key.
class PopupManager : public MonoSingleton<PopupManager> {
public:
    using Action = Popup::Action;

    bool IsActive = false;
    PopupList m_PopupList;
    PopupType CurrentPopupType = PopupType::PopupNone;
    engine::Weak<Popup> CurrentPopup;
    engine::Weak<engine::Node> ObjBackBlocking;
    engine::Weak<engine::Node> ParentPopupGroup;
    std::vector<engine::Weak<Popup>> listOpenedPopupObject;

    // Seconds a popup that opens by itself ignores presses, so a tap aimed at what was there
    // before does not land on it.
    static constexpr double SELF_OPEN_GUARD_SECONDS = 0.4;

    Popup* Show(PopupType type) { return Show(type, {}, {}); }
    // Opens the popup of the type. While one of that type is the current popup, a request with
    // data or a close callback waits and opens when that one closes (each gets its own popup and
    // its own show step; null then); a bare request answers the open one. Null too when no
    // template is registered or the template makes no popup.
    Popup* Show(PopupType type, const EventData& popupData, PopupClosed onCloseCallback);
    // The same for a popup the game opens by itself (no press of the player asked for it): it
    // ignores presses for its first SELF_OPEN_GUARD_SECONDS and is reported to selfOpened.
    Popup* ShowByItself(PopupType type, const EventData& popupData, PopupClosed onCloseCallback);
    // Requests waiting for a popup of their type to close.
    [[nodiscard]] std::size_t QueuedCount() const { return queued.size(); }
    // Hears the node name of every popup opened by itself; by default it prints "popup <name>"
    // when the setting "report_popups" is on (the autoplayer's trace).
    std::function<void(const std::string& name)> selfOpened;
    Popup* Open(PopupType type, bool enableBackCloseButton = true, Action actionCloseEvent = {},
                Action actionEvent = {}, Action actionNegativeEvent = {}, bool holdEventOK = false,
                bool holdEventNegative = false, bool isReserve = false, bool enableOverlapPopup = false,
                bool disableBackKey = false, bool enableBlocking = true);
    Popup* OpenCommonPopup(PopupType type, const std::string& title, const std::string& message,
                           Action actionCloseEvent = {}, Action actionEvent = {},
                           Action actionNegativeEvent = {}, bool enableBackCloseButton = true,
                           bool disableBackKey = false, bool enableBlocking = true);
    void Close();
    void CloseAllPopup(bool UseCloseEvent = false);
    [[nodiscard]] bool IsOpendPopupObject(PopupType type) const;
    [[nodiscard]] bool IsOpenPopupNow() const;
    void OnPressBlocker();
    void OnPressEscape();
    void OnOffBackBlocker(bool isOn);
    void EnableBackCloseEvent() {}
    void DisableBackCloseEvent() {}

    [[nodiscard]] engine::Node& PopupGroup();
    [[nodiscard]] engine::Node& Blocker();

    void Start() override;
    void Update() override;

    // The button with the keyboard focus, or null.
    [[nodiscard]] engine::Button* FocusedButton() const;
    // The buttons the focus moves between now, in reading order (top to bottom, left to right).
    [[nodiscard]] std::vector<engine::Button*> FocusableButtons() const;

protected:
    void OnAttached() override;

private:
    struct QueuedShow {
        PopupType type;
        EventData data;
        PopupClosed onClosed;
    };
    Popup* Instantiate(PopupType type);
    // Opens the first waiting request whose type is not the current popup's.
    void ShowQueued();
    void PlaceBlockerBehind(Popup& popup);
    void RefreshLayout();
    // The node whose buttons take the focus now: the open popup, else the screen in view (none on
    // the game screen).
    [[nodiscard]] engine::Node* FocusScope() const;
    void SetFocus(engine::Button* button);
    // The nearest button from the focused one in a direction (x right, y up), or none.
    [[nodiscard]] engine::Button* Neighbour(const std::vector<engine::Button*>& buttons, float dx,
                                            float dy) const;

    engine::Weak<engine::Node> focusScope;
    engine::Weak<engine::Button> focused;
    engine::Weak<engine::Node> focusFrame;
    // The screen's focus while a popup covers it.
    engine::Weak<engine::Button> savedFocus;
    bool focusInPopup = false;
    std::deque<QueuedShow> queued;
    bool closingAll = false;
};

}  // namespace Plover
