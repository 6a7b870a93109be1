#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "engine/Object.h"
#include "shell/MonoSingleton.h"

class Popup;
class UIModalLoading;

// App-level interface service: the loading popup, the input switch, the advertising id and the
// resume notification after a pause.
class UIManager : public MonoSingleton<UIManager> {
public:
    // Calls into later services; each may be left empty.
    struct Hooks {
        std::function<void()> initSocialSdk;  // app events
        std::function<void(std::function<void(const std::string&)>)> requestAdvertisingId;
        std::function<void()> adNetworkInit;  // adverts
        std::function<void()> sendResume;     // resume request
    };

    Hooks hooks;
    engine::Weak<Popup> popupLoading;
    engine::Weak<UIModalLoading> modalLoading;
    bool IsModalLoading = false;
    bool IsAppPause = false;
    std::string AdvertisingID;
    bool IsInit = false;
    std::chrono::system_clock::time_point appPauseLastTime{};
    // Whether input was on when DisableEventSystem switched it off.
    bool currentEventSystem = false;

    void ShowLoading();
    void HideLoading();
    void DisableEventSystem();
    void EnableEventSystem();
    [[nodiscard]] static bool IsNotchScreen() { return false; }

    void Start() override;
    void OnAppPause() override;
    void OnAppResume() override;
};
