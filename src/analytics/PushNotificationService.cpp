#include "analytics/PushNotificationService.h"

#include "engine/App.h"

PushNotificationService* PushNotificationService::Instance() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return nullptr;
    if (auto* existing = app->Get<PushNotificationService>()) return existing;
    return &app->Emplace<PushNotificationService>();
}

void PushNotificationService::Initialize(std::string id, Options opts, OpenedHandler onOpened) {
    appId = std::move(id);
    options = opts;
    opened = std::move(onOpened);
    initialized = true;
}

void PushNotificationService::PromptForPushNotifications(PermissionHandler onResponse) {
    permissionAsked = true;
    // Nothing here can show a notification, so the answer is "not granted", given at once.
    if (onResponse) {
        try {
            onResponse(false);
        } catch (...) {
        }
    }
}
