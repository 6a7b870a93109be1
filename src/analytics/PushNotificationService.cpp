#include "analytics/PushNotificationService.h"

#include "engine/App.h"

PushNotificationService* PushNotificationService::Instance() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return nullptr;
    if (auto* existing = app->Get<PushNotificationService>()) return existing;
    return &app->Emplace<PushNotificationService>();
}

void PushNotificationService::Initialize(std::string id, Options opts) {
    appId = std::move(id);
    options = opts;
    initialized = true;
}
