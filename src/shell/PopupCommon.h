#pragma once

#include <string>

#include "engine/Object.h"
#include "engine/Text.h"
#include "shell/Popup.h"

namespace engine {
class Node;
}

// A message popup: title, message and a button text. Opened with OpenCommonPopup, or with Show
// and the data [title, message] (texts).
class PopupCommon : public Popup {
public:
    engine::Weak<engine::Text> TextButton;
    engine::Weak<engine::Text> TextMessage;
    engine::Weak<engine::Text> TextTitle;

    // Sets each text that is not empty.
    void SetText(const std::string& title, const std::string& message, const std::string& button);
    void OnShow(const EventData& inData, PopupClosed onClose) override;

    // Builds a common popup of the given kind under parent (the popup templates of types 0, 1, 2).
    static engine::Node& BuildYesNo(engine::Node& parent);
    static engine::Node& BuildInfo(engine::Node& parent);
    static engine::Node& BuildAlarm(engine::Node& parent);

protected:
    template <class T>
    static engine::Node& Build(engine::Node& parent, const std::string& name, bool withNegative);
};

// A notice with one button.
class PopupCommonAlarm : public PopupCommon {};
// An information popup that slides its card in from below when shown.
class PopupCommonInfo : public PopupCommon {
public:
    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void Open(PopupType popupType, Action actionEvent, Action actionNegativeEvent, Action actionCloseEvent,
              bool holdOK, bool holdNegative) override;

private:
    void SlideIn();
};
// A question with yes and no.
class PopupCommonYesNo : public PopupCommon {};
