#pragma once

#include <string>

// The push-notification service. No push SDK is part of this build, so this keeps how the
// start-up set it up and whether it asked for the player's permission; nothing is shown or sent.
// A platform build replaces this file.
class PushNotificationService {
public:
    struct Options {
        bool autoPrompt = false;       // the SDK's own permission prompt at start
        bool inAppLaunchUrls = false;  // links of a notification open inside the app
        bool showWhileInFront = true;  // system notifications also while the app is in front
    };

    // The running application's instance (made on first use); none without an application.
    [[nodiscard]] static PushNotificationService* Instance();

    // appId is the push application id (setting "push_app_id"); opening a notification does nothing.
    void Initialize(std::string appId, Options options);
    // Asks for the permission to show notifications; the answer is not used.
    void PromptForPushNotifications() { permissionAsked = true; }

    [[nodiscard]] bool IsInitialized() const { return initialized; }
    [[nodiscard]] const std::string& AppId() const { return appId; }
    [[nodiscard]] const Options& GetOptions() const { return options; }
    [[nodiscard]] bool PermissionAsked() const { return permissionAsked; }

private:
    std::string appId;
    Options options;
    bool initialized = false;
    bool permissionAsked = false;
};
