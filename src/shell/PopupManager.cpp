/*
 * Builds popups from templates and keeps them as a stack of weak references, with one dark blocker
 * layer moved among their nodes. Show and Open both go through Instantiate, push the new popup and
 * make it current; Close takes the top off, makes the one below current and then lets a waiting
 * request open. Blocker clicks and the back key go to the current popup, so its own close path
 * runs. Once a frame, Update works out which popup or screen may take the keyboard focus, moves
 * the focus frame and presses buttons.
 */
#include "shell/PopupManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/Sprites.h"
#include "engine/World.h"
#include "engine/art/Raster.h"
#include "shell/PopupCommon.h"
#include "shell/Screen.h"
#include "shell/ScreenManager.h"
#include "shell/ServiceRegistry.h"
#include "tables/Settings.h"

namespace Plover {

namespace {

// Takes presses on the dark layer behind the top popup.
class PopupBlocker : public engine::Behaviour {
public:
    bool OnPointerDown(const engine::PointerEvent&) override { return true; }
    void OnPointerClick(const engine::PointerEvent&) override { PopupManager::Instance().OnPressBlocker(); }
};

// The focus frame: a bright rounded outline, stretched around the focused button.
constexpr int RING_SIDE = 64;
// The outline's box starts 2 pixels in from the sprite's edge and its corners have a radius of 18,
// so a corner ends 20 pixels in. A border of 24 holds it whole, and stretching touches only the
// straight sides.
constexpr float RING_BORDER = 24.0f;
constexpr float RING_MARGIN = 10.0f;
constexpr engine::Color RING_COLOR = engine::Color::FromHex(0xffd23f);

const engine::Sprite* FocusRingSprite() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return nullptr;
    if (const engine::Sprite* s = app->GetSprites().Get("focus_ring")) return s;
    engine::art::Raster raster(RING_SIDE, RING_SIDE);
    const float h = RING_SIDE / 2.0f;
    raster.Fill(
        [h](engine::art::Vec2 p) {
            const float d = engine::art::SdRoundBox(p, {h, h}, {h - 2.0f, h - 2.0f}, 18.0f);
            // Turns the filled box into an outline 7 pixels wide. The distance d is negative
            // inside: at d = -3.5 the result is -3.5, the middle of the line; at 0 and -7 it is 0,
            // its two edges; at -10 it is 3, so the middle of the box stays empty.
            return std::abs(d + 3.5f) - 3.5f;
        },
        engine::art::Rgba{1.0f, 1.0f, 1.0f, 1.0f});
    return &app->GetSprites().Register(
        "focus_ring", raster.ToBitmap(),
        engine::SpriteBorder{RING_BORDER, RING_BORDER, RING_BORDER, RING_BORDER});
}

// Lies over a popup that opened by itself and takes every press until its time is up.
class PressGuard : public engine::Behaviour {
public:
    bool OnPointerDown(const engine::PointerEvent&) override { return true; }
    void Start() override { StartRoutine(Expire()); }

private:
    // Counts unscaled seconds, so the guard also goes away while game time is slowed or stopped.
    // Destroying its own node uncovers the popup underneath.
    engine::Routine Expire() {
        co_await engine::SecondsUnscaled(PopupManager::SELF_OPEN_GUARD_SECONDS);
        GetNode().Destroy();
    }
};

void CoverWithGuard(engine::Node& popup) {
    engine::Node& guard = popup.CreateChild("PressGuard");
    guard.SetAnchors({-0.5f, -0.5f}, {1.5f, 1.5f});
    guard.SetSizeDelta({0, 0});
    auto& clear = guard.AddComponent<engine::Image>();
    clear.SetSprite("white");
    clear.SetColor({0, 0, 0, 0});
    guard.AddComponent<PressGuard>();
    guard.SetAsLastSibling();
}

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

// Answers null when no template is registered or the built node has no Popup. The caller still has
// to put the result on the stack; until then Close does not know it.
Popup* PopupManager::Instantiate(PopupType type) {
    const PopupTemplate* tmpl = m_PopupList.GetPopup(type);
    if (!tmpl) return nullptr;
    engine::Node& popupNode = (*tmpl)(PopupGroup());
    if (popupNode.Parent() != &PopupGroup()) popupNode.SetParent(&PopupGroup(), false);
    popupNode.SetActive(true);
    RefreshLayout();
    Popup* popup = popupNode.GetComponent<Popup>();
    if (!popup) {
        // Not a popup: nothing would ever close it, so it does not stay.
        popupNode.Destroy();
        return nullptr;
    }
    popupNode.SetAsLastSibling();
    popupNode.SetLocalPosition({0, 0});
    return popup;
}

void PopupManager::PlaceBlockerBehind(Popup& popup) {
    engine::Node& blocker = Blocker();
    const int popupIndex = popup.GetNode().SiblingIndex();
    const int blockerIndex = blocker.SiblingIndex();
    // Moving the blocker takes it out of the list first, which shifts later siblings down. With
    // the blocker at 0 and the popup at 2, the popup slips to 1, so index 1 lands right behind it;
    // with the blocker at 3 and the popup at 1, index 1 pushes the popup up to 2.
    blocker.SetSiblingIndex(blockerIndex < popupIndex ? popupIndex - 1 : popupIndex);
}

// Unlike Open, this hands no actions to the popup: the data and the close callback reach it
// through OnShow. The type test is by number, so PopupBase and PopupCommonYesNo count as the same
// popup.
Popup* PopupManager::Show(PopupType type, const EventData& popupData, PopupClosed onCloseCallback) {
    if (type == CurrentPopupType && CurrentPopup.Get()) {
        // A bare request asks for nothing the open one does not already show.
        if (popupData.empty() && !onCloseCallback) return CurrentPopup.Get();
        queued.push_back({type, popupData, std::move(onCloseCallback)});
        return nullptr;
    }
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
    // Comes last: by now the popup is on the stack and current, so an OnShow that opens or closes
    // a popup finds the manager's state complete.
    popup->OnShow(popupData, std::move(onCloseCallback));
    return popup;
}

Popup* PopupManager::ShowByItself(PopupType type, const EventData& popupData, PopupClosed onCloseCallback) {
    Popup* popup = Show(type, popupData, std::move(onCloseCallback));
    if (!popup) return nullptr;
    CoverWithGuard(popup->GetNode());
    const std::string& name = popup->GetNode().Name();
    if (selfOpened) {
        selfOpened(name);
    } else if (tables::Settings::Instance().GetBool("report_popups")) {
        std::printf("popup %s\n", name.c_str());
        std::fflush(stdout);
    }
    return popup;
}

// Opens at most one request, and Close calls it again for the next. Requests are taken in order,
// except that one of the current type is passed over: with types 1 and 2 waiting and a 1 on top,
// the 2 opens first.
void PopupManager::ShowQueued() {
    if (closingAll) return;
    for (auto it = queued.begin(); it != queued.end(); ++it) {
        if (it->type == CurrentPopupType && CurrentPopup.Get()) continue;
        // Moved out and erased before Show runs, since Show may add to the queue and so make the
        // iterator invalid.
        QueuedShow next = std::move(*it);
        queued.erase(it);
        (void)Show(next.type, next.data, std::move(next.onClosed));
        return;
    }
}

// A request for the type already on top answers the open popup and leaves its actions as they are.
// The close action comes first here but last in the popup's own Open. OnShow is not called on this
// path.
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
    // The cast gives null both for no popup and for one that is not a PopupCommon, and the texts
    // are then left out. The empty button text leaves the template's own in place, since SetText
    // skips empty ones.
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
            ShowQueued();
            return;
        }
    }
    IsActive = false;
    Blocker().SetActive(false);
    CurrentPopupType = PopupType::PopupNone;
    CurrentPopup.Reset();
    // Last, because it skips the current type: the type has to be reset first, or a request
    // waiting for the closed popup's type could be passed over.
    ShowQueued();
}

void PopupManager::CloseAllPopup(bool /*UseCloseEvent*/) {
    // What waits for its turn (goods to collect, say) opens once the stack is empty.
    closingAll = true;
    // The count is taken before the loop, one Close for each entry. closingAll holds back the
    // requests that Close would otherwise open, which would land on the stack while it is being
    // emptied.
    for (std::size_t n = listOpenedPopupObject.size(); n > 0; --n) Close();
    closingAll = false;
    listOpenedPopupObject.clear();
    Blocker().SetActive(false);
    IsActive = false;
    CurrentPopupType = PopupType::PopupNone;
    CurrentPopup.Reset();
    ShowQueued();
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

namespace Plover {

engine::Node* PopupManager::FocusScope() const {
    if (IsOpenPopupNow())
        if (Popup* top = CurrentPopup.Get()) return &top->GetNode();
    // The registered manager only: a scene without one is not searched every frame.
    ScreenManager* screens = ServiceRegistry::Get<ScreenManager>();
    Screen* screen = screens ? screens->CurrentScreen() : nullptr;
    if (!screen || screen->ownKeyboardFocus) return nullptr;
    return &screen->GetNode();
}

std::vector<engine::Button*> PopupManager::FocusableButtons() const {
    std::vector<engine::Button*> buttons;
    engine::Node* scope = FocusScope();
    if (!scope || !scope->ActiveInHierarchy()) return buttons;
    scope->GetComponentsInChildren<engine::Button>(buttons);
    // Buttons of pages scrolled out of the window are out of reach until they are shown.
    const engine::Canvas& canvas = GetWorld()->GetCanvas();
    const auto width = static_cast<float>(canvas.WindowWidth());
    const auto height = static_cast<float>(canvas.WindowHeight());
    std::erase_if(buttons, [width, height](engine::Button* b) {
        if (!b->GetNode().ActiveInHierarchy() || !b->IsInteractable() || !b->Enabled()) return true;
        const engine::Vec2 at = b->GetNode().LocalToScreen(b->GetNode().Rect().Center());
        return at.x < 0.0f || at.y < 0.0f || at.x > width || at.y > height;
    });
    // Reading order on screen: rows from the top (within a few pixels), then left to right.
    std::vector<std::pair<engine::Vec2, engine::Button*>> placed;
    // The screen positions are worked out once here, so the comparisons in the sort need not
    // repeat them.
    for (engine::Button* b : buttons)
        placed.emplace_back(b->GetNode().LocalToScreen(b->GetNode().Rect().Center()), b);
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        if (std::abs(a.first.y - b.first.y) > 8.0f) return a.first.y < b.first.y;
        return a.first.x < b.first.x;
    });
    buttons.clear();
    for (const auto& [at, b] : placed) buttons.push_back(b);
    return buttons;
}

engine::Button* PopupManager::FocusedButton() const {
    return focused.Get();
}

// Null clears the focus. The old frame is destroyed and a new one made as a child of the button,
// so it moves, hides and goes away together with it.
void PopupManager::SetFocus(engine::Button* button) {
    if (engine::Node* frame = focusFrame.Get()) frame->Destroy();
    focusFrame.Reset();
    focused = button;
    if (!button) return;
    engine::Node& target = button->GetNode();
    engine::Node& frame = target.CreateChild("focus_frame");
    frame.SetAnchor({0.5f, 0.5f});
    frame.SetPivot({0.5f, 0.5f});
    // The margin counts on both sides: a button of 100 by 40 gets a frame of 120 by 60.
    frame.SetSizeDelta(target.Size() + engine::Vec2{2.0f * RING_MARGIN, 2.0f * RING_MARGIN});
    frame.SetAnchoredPosition(target.Rect().Center());
    auto& image = frame.AddComponent<engine::Image>(FocusRingSprite());
    image.SetColor(RING_COLOR);
    image.SetRaycastTarget(false);
    focusFrame = &frame;
}

// Scores each button by its distance along the direction plus twice its offset to the side; the
// lowest wins. Going right, a button at (100, 0) scores 100 and one at (60, 30) scores 60 + 60 =
// 120, so the farther but straight one is taken.
engine::Button* PopupManager::Neighbour(const std::vector<engine::Button*>& buttons, float dx,
                                        float dy) const {
    engine::Button* from = focused.Get();
    if (!from) return nullptr;
    auto centre = [](engine::Button* b) { return b->GetNode().LocalToScreen(b->GetNode().Rect().Center()); };
    const engine::Vec2 at = centre(from);
    engine::Button* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (engine::Button* b : buttons) {
        if (b == from) continue;
        // Screen y grows downward; the direction's y is up.
        const engine::Vec2 d = centre(b) - at;
        // Moving up is dx 0, dy 1: a button 50 pixels higher has d.y = -50, which gives along =
        // 50. Buttons behind or level with the focus come out at 1 or less and are dropped below.
        const float along = d.x * dx - d.y * dy;
        const float across = std::abs(d.x * dy + d.y * dx);
        // Only what lies that way: within about 63 degrees of the direction.
        if (along <= 1.0f || across > 2.0f * along) continue;
        const float score = along + 2.0f * across;
        if (score < bestScore) {
            bestScore = score;
            best = b;
        }
    }
    return best;
}

void PopupManager::Update() {
    engine::World* world = GetWorld();
    if (!world) return;
    const engine::Input& input = world->GetInput();
    engine::Node* scope = FocusScope();
    // A new popup or screen starts without focus; the frame of the old one goes.
    if (scope != focusScope.Get()) {
        // A popup over a screen keeps the screen's focus for when it closes.
        const bool toPopup = scope && IsOpenPopupNow();
        // Saved only on the way from the screen into the first popup. With a second popup on top
        // focusInPopup is already true, so the screen's button is not replaced by one of the first
        // popup's.
        if (toPopup && !focusInPopup) savedFocus = focused;
        engine::Button* back = nullptr;
        // The saved button gets the focus back only if it belongs to the scope now in view; after
        // a change of screen it does not, and the focus starts empty.
        if (!toPopup && scope)
            if (engine::Button* saved = savedFocus.Get(); saved && saved->GetNode().IsDescendantOf(*scope))
                back = saved;
        if (!toPopup) savedFocus.Reset();
        focusInPopup = toPopup;
        focusScope = scope;
        SetFocus(back);
    }
    if (engine::Button* b = focused.Get(); b && (!b->GetNode().ActiveInHierarchy() || !b->IsInteractable()))
        SetFocus(nullptr);
    if (!scope) return;
    using engine::Key;
    const bool tab = input.KeyPressed(Key::Tab);
    const bool arrow = input.KeyPressed(Key::Up) || input.KeyPressed(Key::Down) ||
                       input.KeyPressed(Key::Left) || input.KeyPressed(Key::Right);
    // A space typed as text (a player writing where no field takes it) presses nothing.
    const bool press = input.KeyPressed(Key::Enter) || (input.KeyPressed(Key::Space) && !input.TextTyped());
    if (!tab && !arrow && !press) return;
    const std::vector<engine::Button*> buttons = FocusableButtons();
    if (buttons.empty()) return;
    engine::Button* current = focused.Get();
    if (!current) {
        // The first key shows where the focus is, pressing nothing: on the popup's own first
        // choice, else on the first button.
        engine::Button* first = buttons.front();
        // firstFocus counts only if it is among the buttons that can take the focus now; one that
        // is hidden, disabled or off the window falls back to the first in reading order.
        if (Popup* top = focusInPopup ? CurrentPopup.Get() : nullptr)
            if (engine::Button* own = top->firstFocus.Get();
                own && std::find(buttons.begin(), buttons.end(), own) != buttons.end())
                first = own;
        SetFocus(first);
        return;
    }
    if (press) {
        current->Click();
        return;
    }
    if (tab) {
        auto it = std::find(buttons.begin(), buttons.end(), current);
        const auto n = static_cast<std::ptrdiff_t>(buttons.size());
        const std::ptrdiff_t i = it == buttons.end() ? 0 : it - buttons.begin();
        // Wraps at both ends. C++ keeps the sign in %, so n is added: with 4 buttons, one step
        // back from 0 gives -1 % 4 = -1, then 3. A focused button missing from the list counts as
        // index 0.
        const std::ptrdiff_t next = ((i + (input.KeyPressed(Key::Shift) ? -1 : 1)) % n + n) % n;
        SetFocus(buttons[static_cast<std::size_t>(next)]);
        return;
    }
    const float dx = input.KeyPressed(Key::Right) ? 1.0f : input.KeyPressed(Key::Left) ? -1.0f : 0.0f;
    const float dy = input.KeyPressed(Key::Up) ? 1.0f : input.KeyPressed(Key::Down) ? -1.0f : 0.0f;
    if (engine::Button* next = Neighbour(buttons, dx, dy)) SetFocus(next);
}

}  // namespace Plover
