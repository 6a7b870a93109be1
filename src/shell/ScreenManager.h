#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/EventManager.h"
#include "shell/Screen.h"
#include "shell/SingletonComponent.h"

// Where Back leads when the game says so: the screen shown instead of the back stack's top (which
// is dropped), and the screen put behind it on the stack (none: nothing).
struct BackRoute {
    std::string screen;
    std::string behind;
};

// The game's rules and services as the navigator needs them; it knows no screen of the game's.
// Each hook may be left empty; an empty hook answers false / nothing or does nothing, so the
// navigator works on its own: every screen is shown as asked, Back takes the back stack's top.
struct ScreenManagerHooks {
    // Where a request to show a screen leads: the id to show (the one asked for, another one, or
    // empty to stay where the player is). A first-time player's flow lives here.
    std::function<std::string(const std::string& requested)> routeShow;
    // Leaving the current screen by Back: does what leaving it means and answers where Back leads
    // instead of the back stack's top (an empty screen: the top).
    std::function<BackRoute(const std::string& leaving)> leaveByBack;
    // Leaves the app (the back key on the home screen).
    std::function<void()> quit;
    // Whether the back key may leave the current screen now; empty allows it.
    std::function<bool()> canLeaveScreen;
    // Something above every screen and popup (a full-screen advert) takes the back key now.
    std::function<bool()> isBackKeyHeld;
};

// The screen navigator: one screen current at a time, a back stack of ids, the history of screens
// ever shown and the device back key.
class ScreenManager : public SingletonComponent<ScreenManager> {
public:
    // Sent with the id of the screen about to be shown.
    static constexpr EventId<std::string> SCREEN_SHOW{"ScreenShow"};

    std::string homeScreenId = "main";
    std::vector<engine::Weak<Screen>> screens;
    std::function<void(const std::string& fromId, const std::string& toId)> OnSwitchingScreens;
    std::function<void(const std::string& id)> OnShowingScreen;
    ScreenManagerHooks hooks;

    void AddScreen(Screen& screen) { screens.emplace_back(&screen); }

    // Hides every screen and shows the home screen at once.
    void Init();
    void Show(const std::string& screenId);
    void Back();
    void BackTo(const std::string& screenId);
    void Home();
    void ClearBackStack() { backStack.clear(); }
    [[nodiscard]] Screen* GetScreenById(const std::string& id) const;
    [[nodiscard]] std::string CurrentScreenId() const;
    [[nodiscard]] const std::string& HomeScreenId() const { return homeScreenId; }
    [[nodiscard]] const std::vector<std::string>& BackStack() const { return backStack; }
    [[nodiscard]] const std::vector<std::string>& History() const { return history; }
    [[nodiscard]] Screen* CurrentScreen() const { return currentScreen.Get(); }

    // The device back key: the top popup first, then the screens; on the home screen it quits.
    void OnBackKey();
    void Update() override;

private:
    void Show(const std::string& screenId, bool back, bool immediate);

    std::vector<std::string> backStack;
    std::vector<std::string> history;
    engine::Weak<Screen> currentScreen;
};
