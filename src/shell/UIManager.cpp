/*
 * Runs the optional start-up hooks, tracks app pauses, and on request shows the loading popup or
 * blocks input. Pause and resume count only once Start has set IsInit, and a resume is reported
 * only after a recorded pause.
 */
#include "shell/UIManager.h"

#include "engine/Clock.h"
#include "engine/World.h"
#include "shell/PopupManager.h"

void UIManager::Start() {
    if (hooks.initSocialSdk) hooks.initSocialSdk();
    if (hooks.requestAdvertisingId) {
        // The id may arrive after this manager is gone.
        engine::Weak<UIManager> weakSelf(this);
        hooks.requestAdvertisingId([weakSelf](const std::string& id) {
            if (UIManager* m = weakSelf.Get()) m->AdvertisingID = id;
        });
    }
    IsInit = true;
    if (hooks.adNetworkInit) hooks.adNetworkInit();
}

void UIManager::OnAppPause() {
    if (!IsInit) return;
    const engine::Clock* clock = ServiceRegistry::Clock();
    appPauseLastTime = clock ? clock->UtcNow() : std::chrono::system_clock::now();
    IsAppPause = true;
}

void UIManager::OnAppResume() {
    if (!IsInit || !IsAppPause) return;
    IsAppPause = false;
    if (hooks.sendResume) hooks.sendResume();
}

void UIManager::ShowLoading() {
    // Only one loading popup at a time: repeated calls keep the one shown.
    if (popupLoading.Get()) return;
    popupLoading = Plover::PopupManager::Instance().Show(PopupType::PopupLoading);
}

void UIManager::HideLoading() {
    if (Popup* popup = popupLoading.Get()) popup->OnEventClose();
    popupLoading.Reset();
}

void UIManager::DisableEventSystem() {
    engine::World* world = GetWorld();
    if (!world) return;
    currentEventSystem = world->InputEnabled();
    world->SetInputEnabled(false);
}

void UIManager::EnableEventSystem() {
    // Input that was already off before the disable stays off.
    if (engine::World* world = GetWorld(); world && currentEventSystem) world->SetInputEnabled(true);
}
