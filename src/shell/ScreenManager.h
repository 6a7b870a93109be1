#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/Screen.h"
#include "shell/SingletonComponent.h"

// What the navigator needs from the game's later services (player data, the level session, the
// advert pacing, app events). Each hook may be left empty; an empty hook answers false / 0 or
// does nothing, so the navigator works on its own.
struct ScreenManagerHooks {
    // PlayerDataManager.IsFirstAppInstall and its setter.
    std::function<bool()> isFirstAppInstall;
    std::function<void(bool)> setFirstAppInstall;
    // GameManager.GamePlayCount and StartFirstLevel.
    std::function<int()> gamePlayCount;
    std::function<void()> startFirstLevel;
    // GameManager.OnExitLevel, run before "LevelExit" is sent.
    std::function<void()> onExitLevel;
    // After "LevelExit": the game-to-lobby counter, the interstitial check and the level-fail
    // report of the app events.
    std::function<void()> afterLevelExit;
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
