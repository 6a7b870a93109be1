/*
 * Builds the common message popups from one card layout and fills in their texts. The three public
 * builders choose the component type and whether there is a No button; Build creates the nodes and
 * ties the buttons to the popup's event handlers. OnShow later replaces the title and message from
 * the event data. The info popup slides in from OnShow instead of using the scale effect of Open.
 */
#include "shell/PopupCommon.h"

#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/Tweens.h"
#include "shell/UiBuild.h"

// An empty text leaves its label as it was, so a popup shown without a title keeps the "Notice"
// set by Build.
void PopupCommon::SetText(const std::string& title, const std::string& message, const std::string& button) {
    if (!title.empty())
        if (auto* t = TextTitle.Get()) t->SetText(title);
    if (!message.empty())
        if (auto* t = TextMessage.Get()) t->SetText(message);
    if (!button.empty())
        if (auto* t = TextButton.Get()) t->SetText(button);
}

void PopupCommon::OnShow(const EventData& inData, PopupClosed onClose) {
    Popup::OnShow(inData, std::move(onClose));
    // Missing elements and elements that are not std::string both give an empty text. The empty
    // button text below keeps the "Yes" or "OK" chosen when the popup was built.
    const std::string title = inData.size() > 0 ? inData[0].Get<std::string>() : std::string();
    const std::string message = inData.size() > 1 ? inData[1].Get<std::string>() : std::string();
    SetText(title, message, "");
}

// T must provide the text fields and handlers used here. The template is defined in this source
// file, which also holds the calls that instantiate it.
template <class T>
engine::Node& PopupCommon::Build(engine::Node& parent, const std::string& name, bool withNegative) {
    engine::Node& root = UiBuild::FullScreen(parent, name);
    T& popup = root.AddComponent<T>();
    popup.ShowOpenCloseTweenEffect = true;
    engine::Node& card = UiBuild::Panel(root, {600, 520});
    card.SetName("Card");
    popup.TextTitle = &UiBuild::Label(card, "Notice", 48, {540, 70}, {0, 185}, UiBuild::TEXT_DARK, true);
    popup.TextMessage = &UiBuild::Label(card, "", 34, {520, 220}, {0, 30}, UiBuild::TEXT_DARK);
    // The button callbacks hold a weak reference, so a press that comes after the popup is gone
    // does nothing. The handlers are virtual, so a popup's own overrides run.
    engine::Weak<T> weak(&popup);
    // OK sits in the middle when alone. Beside No, the centres at 135 and -135 are 270 apart,
    // which leaves a gap of 30 between buttons 240 wide.
    const float okX = withNegative ? 135.0f : 0.0f;
    auto& ok = UiBuild::ButtonWithLabel(card, withNegative ? "Yes" : "OK", {240, 96}, {okX, -170},
                                        UiBuild::PRIMARY, [weak] {
                                            if (T* p = weak.Get()) p->OnEventOK();
                                        });
    ok.GetNode().SetName("ButtonOK");
    popup.TextButton = UiBuild::ButtonLabel(ok);
    if (withNegative) {
        UiBuild::ButtonWithLabel(card, "No", {240, 96}, {-135, -170}, UiBuild::SECONDARY,
                                 [weak] {
                                     if (T* p = weak.Get()) p->OnEventNegative();
                                 })
            .GetNode()
            .SetName("ButtonNo");
    }
    UiBuild::IconButton(card, "icon_close", {84, 84}, {262, 222}, UiBuild::DANGER,
                        [weak] {
                            if (T* p = weak.Get()) p->OnEventClose();
                        })
        .GetNode()
        .SetName("ButtonClose");
    return root;
}

engine::Node& PopupCommon::BuildYesNo(engine::Node& parent) {
    return Build<PopupCommonYesNo>(parent, "PopupCommonYesNo", true);
}
engine::Node& PopupCommon::BuildInfo(engine::Node& parent) {
    return Build<PopupCommonInfo>(parent, "PopupCommonInfo", false);
}
engine::Node& PopupCommon::BuildAlarm(engine::Node& parent) {
    return Build<PopupCommonAlarm>(parent, "PopupCommonAlarm", false);
}

void PopupCommonInfo::Open(PopupType popupType, Action actionEvent, Action actionNegativeEvent,
                           Action actionCloseEvent, bool holdOK, bool holdNegative) {
    // The slide replaces the common pop.
    ShowOpenCloseTweenEffect = false;
    // The flag has to be cleared before this call, because Popup::Open reads it at once and Build
    // had set it to true.
    PopupCommon::Open(popupType, std::move(actionEvent), std::move(actionNegativeEvent),
                      std::move(actionCloseEvent), holdOK, holdNegative);
}

void PopupCommonInfo::OnShow(const EventData& inData, PopupClosed onClose) {
    PopupCommon::OnShow(inData, std::move(onClose));
    SlideIn();
}

// Takes each child's current position as its end point, so the children must be at rest when this
// is called. A child at y = 0 jumps to -3000 and returns to 0 in 0.3 seconds.
void PopupCommonInfo::SlideIn() {
    engine::Node& ownNode = GetNode();
    if (ownNode.ChildCount() == 0) return;
    // The first child is the card's shadow; the card follows it, so both slide together.
    for (std::size_t i = 0; i < ownNode.ChildCount(); ++i) {
        engine::Node& child = ownNode.Child(i);
        const float y = child.AnchoredPosition().y;
        child.SetAnchoredPosition({child.AnchoredPosition().x, y - 3000.0f});
        engine::TweenAnchoredY(child, y, 0.3f).SetEase(engine::Ease::OutQuint);
    }
}
