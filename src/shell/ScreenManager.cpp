/*
 * Moves between pages by id, with one current page and a stack of ids to return to. Public
 * requests pass through the hooks, then reach the private Show, which swaps the pages and does the
 * bookkeeping. Only forward moves push the page being left; Back, BackTo and Home trim the stack
 * themselves. Init has to run after the pages are added, since it prepares those in the list and
 * opens the home page.
 */
#include "shell/ScreenManager.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/Input.h"
#include "engine/VisibilityGroup.h"
#include "engine/World.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/SoundManager.h"

void ScreenManager::Init() {
    backStack.clear();
    for (auto& weak : screens) {
        Screen* s = weak.Get();
        if (!s) continue;
        s->GetNode().GetOrAddComponent<engine::VisibilityGroup>();
        s->Initialize();
        s->GetNode().SetActive(true);
        s->Hide(false, true);
    }
    Show(homeScreenId, false, true);
}

// Skips pages that no longer exist; with duplicate ids the one added first wins.
Screen* ScreenManager::GetScreenById(const std::string& id) const {
    for (const auto& weak : screens)
        if (Screen* s = weak.Get(); s && s->id == id) return s;
    return nullptr;
}

std::string ScreenManager::CurrentScreenId() const {
    Screen* s = currentScreen.Get();
    return s ? s->id : std::string();
}

void ScreenManager::Show(const std::string& screenId) {
    if (screenId == CurrentScreenId()) return;
    const std::string target = hooks.routeShow ? hooks.routeShow(screenId) : screenId;
    // The hook may lead back to the current page, so the check is repeated; the private Show would
    // hide that page and push its own id.
    if (target.empty() || target == CurrentScreenId()) return;
    Show(target, false, false);
}

void ScreenManager::Show(const std::string& screenId, bool back, bool immediate) {
    Screen* screen = GetScreenById(screenId);
    if (!screen) return;
    GameEventManager::Send(ScreenManager::SCREEN_SHOW, {EventArg(screenId)});
    if (Screen* current = currentScreen.Get()) {
        const std::string currentId = current->id;
        current->Hide(back, immediate);
        if (!back) backStack.push_back(currentId);
        if (OnSwitchingScreens) OnSwitchingScreens(currentId, screenId);
    }
    screen->Show(back, immediate);
    currentScreen = screen;
    if (OnShowingScreen) OnShowingScreen(screenId);
    // Each id is kept once, in order of first showing.
    if (std::find(history.begin(), history.end(), screenId) == history.end()) history.push_back(screenId);
}

void ScreenManager::Back() {
    if (backStack.empty()) return;
    const BackRoute route = hooks.leaveByBack ? hooks.leaveByBack(CurrentScreenId()) : BackRoute{};
    SoundManager::PlayEffect("btn-click");
    // The id is copied before the pop destroys it. With a stack of main, map and a route of shop
    // with map behind it, map is dropped, shop is shown and map is pushed again, leaving main,
    // map.
    const std::string id = route.screen.empty() ? backStack.back() : route.screen;
    backStack.pop_back();
    Show(id, true, false);
    if (!route.behind.empty()) backStack.push_back(route.behind);
}

void ScreenManager::BackTo(const std::string& screenId) {
    while (!backStack.empty()) {
        if (backStack.back() == screenId) {
            Back();
            return;
        }
        // Drops the ids above the target; Back then pops the target itself. If it is not on the
        // stack, everything is dropped and the home page is shown.
        backStack.pop_back();
    }
    Home();
}

void ScreenManager::Home() {
    if (CurrentScreenId() == homeScreenId) return;
    Show(homeScreenId, true, false);
    backStack.clear();
}

void ScreenManager::OnBackKey() {
    if (hooks.isBackKeyHeld && hooks.isBackKeyHeld()) return;
    auto& popups = Plover::PopupManager::Instance();
    if (popups.IsOpenPopupNow()) {
        popups.OnPressEscape();
    } else if (CurrentScreenId() == homeScreenId) {
        if (hooks.quit)
            hooks.quit();
        else if (engine::App* app = engine::App::CurrentOrNull())
            app->Quit();
    } else if (!hooks.canLeaveScreen || hooks.canLeaveScreen()) {
        Back();
    }
}

void ScreenManager::Update() {
    if (GetWorld() && GetWorld()->GetInput().BackPressed()) OnBackKey();
}
