/*
 * Gives the game one push service per running app and passes its calls on to a desktop push
 * component. Initialize creates that component on its own root node and has to come before
 * AddReminder, which drops reminders until then. Permission requests are answered even without the
 * component.
 */
#include "analytics/PushNotificationService.h"

#include "engine/App.h"
#include "engine/Node.h"
#include "platform/PushSdkDesktop.h"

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
    engine::App* app = engine::App::CurrentOrNull();
    // A later call renews the stored fields but starts no second component; the running one keeps
    // the handler it was first given.
    if (!app || sdk) return;
    sdk = &app->GetWorld().CreateRoot("PushSdk").AddComponent<platform::PushSdkDesktop>();
    sdk->SetPrefs(&app->GetPrefs());
    // The closure owns a copy of the handler, so it does not depend on this object.
    OpenedHandler handler = opened;
    sdk->Initialize(appId, {opts.autoPrompt, opts.inAppLaunchUrls, true}, [handler](const platform::PushNotice& n) {
        if (handler) handler(n.id);
    });
}

void PushNotificationService::AddReminder(std::string id, std::string title, std::string text,
                                          std::function<bool()> due) {
    if (sdk) sdk->AddReminder({{std::move(id), std::move(title), std::move(text)}, std::move(due)});
}

void PushNotificationService::PromptForPushNotifications(PermissionHandler onResponse) {
    // Records that the question was put, whatever the answer.
    permissionAsked = true;
    if (sdk) {
        sdk->PromptForPermission([onResponse](bool granted) {
            if (onResponse) onResponse(granted);
        });
        return;
    }
    // No push layer without a running app: the answer is "not granted", given at once.
    if (onResponse) {
        try {
            onResponse(false);
        } catch (...) {
        }
    }
}
