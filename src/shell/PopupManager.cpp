#include "shell/PopupManager.h"

#include "engine/Image.h"
#include "engine/Node.h"
#include "shell/PopupCommon.h"

namespace Plover {

namespace {

// Takes presses on the dark layer behind the top popup.
class PopupBlocker : public engine::Behaviour {
public:
    bool OnPointerDown(const engine::PointerEvent&) override { return true; }
    void OnPointerClick(const engine::PointerEvent&) override { PopupManager::Instance().OnPressBlocker(); }
};

}  // namespace

void PopupManager::OnAttached() {
    MonoSingleton<PopupManager>::OnAttached();
    // The popup layer covers the whole canvas.
    GetNode().Stretch();
    (void)Blocker();  // builds the group and the blocker
}

engine::Node& PopupManager::PopupGroup() {
    if (engine::Node* group = ParentPopupGroup.Get()) return *group;
    engine::Node& group = GetNode().CreateChild("PopupGroup");
    group.Stretch();
    ParentPopupGroup = &group;
    return group;
}

engine::Node& PopupManager::Blocker() {
    if (engine::Node* blocker = ObjBackBlocking.Get()) return *blocker;
    engine::Node& blocker = PopupGroup().CreateChild("BackBlocking");
    blocker.SetAnchors({-0.5f, -0.5f}, {1.5f, 1.5f});  // past the letterbox bars too
    blocker.SetSizeDelta({0, 0});
    auto& dim = blocker.AddComponent<engine::Image>();
    dim.SetSprite("white");
    dim.SetColor({0.02f, 0.03f, 0.08f, 0.62f});
    blocker.AddComponent<PopupBlocker>();
    blocker.SetActive(false);
    ObjBackBlocking = &blocker;
    return blocker;
}

void PopupManager::Start() {
    Blocker().SetActive(IsOpenPopupNow());
}

void PopupManager::RefreshLayout() {
    // Nothing caches layout between frames here; kept as the one place to refresh it.
}

Popup* PopupManager::Instantiate(PopupType type) {
    const PopupTemplate* tmpl = m_PopupList.GetPopup(type);
    if (!tmpl) return nullptr;
    engine::Node& node = (*tmpl)(PopupGroup());
    if (node.Parent() != &PopupGroup()) node.SetParent(&PopupGroup(), false);
    node.SetActive(true);
    RefreshLayout();
    Popup* popup = node.GetComponent<Popup>();
    if (!popup) {
        // Not a popup: nothing would ever close it, so it does not stay.
        node.Destroy();
        return nullptr;
    }
    node.SetAsLastSibling();
    node.SetLocalPosition({0, 0});
    return popup;
}

void PopupManager::PlaceBlockerBehind(Popup& popup) {
    engine::Node& blocker = Blocker();
    const int popupIndex = popup.GetNode().SiblingIndex();
    const int blockerIndex = blocker.SiblingIndex();
    blocker.SetSiblingIndex(blockerIndex < popupIndex ? popupIndex - 1 : popupIndex);
}

Popup* PopupManager::Show(PopupType type, const EventData& popupData, PopupClosed onCloseCallback) {
    if (type == CurrentPopupType) return CurrentPopup.Get();
    Popup* popup = Instantiate(type);
    if (!popup) return nullptr;
    popup->EnableOverlapPopup = true;
    popup->Open(type, {}, {}, {}, false, false);
    IsActive = true;
    PlaceBlockerBehind(*popup);
    listOpenedPopupObject.emplace_back(popup);
    popup->enableBackBlockingClose = true;
    CurrentPopup = popup;
    CurrentPopupType = popup->Type();
    popup->SoundPlayShow();
    Blocker().SetActive(popup->enableBackBlocking);
    popup->OnShow(popupData, std::move(onCloseCallback));
    return popup;
}

Popup* PopupManager::Open(PopupType type, bool enableBackCloseButton, Action actionCloseEvent,
                          Action actionEvent, Action actionNegativeEvent, bool holdEventOK,
                          bool holdEventNegative, bool /*isReserve*/, bool enableOverlapPopup,
                          bool disableBackKey, bool enableBlocking) {
    if (type == CurrentPopupType && CurrentPopup.Get()) return CurrentPopup.Get();
    Popup* popup = Instantiate(type);
    if (!popup) return nullptr;
    popup->EnableOverlapPopup = enableOverlapPopup;
    popup->DisableBackKey = disableBackKey;
    popup->Open(type, std::move(actionEvent), std::move(actionNegativeEvent), std::move(actionCloseEvent),
                holdEventOK, holdEventNegative);
    IsActive = true;
    if (enableOverlapPopup) PlaceBlockerBehind(*popup);
    listOpenedPopupObject.emplace_back(popup);
    popup->enableBackBlockingClose = enableBackCloseButton;
    CurrentPopup = popup;
    CurrentPopupType = popup->Type();
    popup->SoundPlayShow();
    if (enableBlocking) Blocker().SetActive(true);
    return popup;
}

Popup* PopupManager::OpenCommonPopup(PopupType type, const std::string& title, const std::string& message,
                                     Action actionCloseEvent, Action actionEvent, Action actionNegativeEvent,
                                     bool enableBackCloseButton, bool disableBackKey, bool enableBlocking) {
    Popup* popup =
        Open(type, enableBackCloseButton, std::move(actionCloseEvent), std::move(actionEvent),
             std::move(actionNegativeEvent), false, false, false, false, disableBackKey, enableBlocking);
    if (auto* common = dynamic_cast<PopupCommon*>(popup)) common->SetText(title, message, "");
    return popup;
}

void PopupManager::Close() {
    if (Popup* current = CurrentPopup.Get()) {
        if (current->EnableOverlapPopup) Blocker().SetAsFirstSibling();
        current->SoundPlayHide();
        if (current->DontDestroy)
            current->GetNode().SetActive(false);
        else
            current->GetNode().Destroy();
    }
    if (!listOpenedPopupObject.empty()) listOpenedPopupObject.pop_back();
    if (!listOpenedPopupObject.empty()) {
        if (Popup* top = listOpenedPopupObject.back().Get(); top && !top->GetNode().IsDestroying()) {
            top->GetNode().SetActive(true);
            CurrentPopup = top;
            CurrentPopupType = top->Type();
            RefreshLayout();
            return;
        }
    }
    IsActive = false;
    Blocker().SetActive(false);
    CurrentPopupType = PopupType::PopupNone;
    CurrentPopup.Reset();
}

void PopupManager::CloseAllPopup(bool /*UseCloseEvent*/) {
    for (std::size_t n = listOpenedPopupObject.size(); n > 0; --n) Close();
    listOpenedPopupObject.clear();
    Blocker().SetActive(false);
    IsActive = false;
    CurrentPopupType = PopupType::PopupNone;
    CurrentPopup.Reset();
}

bool PopupManager::IsOpendPopupObject(PopupType type) const {
    for (const auto& weak : listOpenedPopupObject)
        if (Popup* p = weak.Get(); p && p->Type() == type) return true;
    return false;
}

bool PopupManager::IsOpenPopupNow() const {
    return !listOpenedPopupObject.empty();
}

void PopupManager::OnPressBlocker() {
    if (Popup* current = CurrentPopup.Get(); current && current->UseClosingByBlocker) current->OnEventClose();
}

void PopupManager::OnPressEscape() {
    Popup* current = CurrentPopup.Get();
    if (current && current->DisableBackKey) return;
    // Through the popup's own close path: closing it from here would skip its close handler
    // and drop whatever flow waits on it.
    if (current && !current->GetNode().IsDestroying())
        current->OnBackKey();
    else
        Close();
}

void PopupManager::OnOffBackBlocker(bool isOn) {
    Blocker().SetActive(isOn);
}

}  // namespace Plover
