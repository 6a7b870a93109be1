#pragma once

#include <functional>
#include <string>

namespace platform {
class PushSdkDesktop;
}

// The push-notification service the start-up drives. Behind it the platform's push layer; on the
// desktop that shows the game's own reminders (a daily reward ready, added by the start-up) as an
// in-game notice when the player comes back, and nothing outside the game.
class PushNotificationService {
public:
    struct Options {
        bool autoPrompt = false;       // the SDK's own permission prompt at start
        bool inAppLaunchUrls = false;  // links of a notification open inside the app
        bool showWhileInFront = true;  // system notifications also while the app is in front
    };
    // Runs when the player opens a notification, with the notification's data.
    using OpenedHandler = std::function<void(const std::string& data)>;
    // Runs with the player's answer to the permission prompt.
    using PermissionHandler = std::function<void(bool granted)>;

    // The running application's instance (made on first use); none without an application.
    [[nodiscard]] static PushNotificationService* Instance();

    // appId is the push application id (setting "push_app_id").
    void Initialize(std::string appId, Options options, OpenedHandler onOpened = {});
    // A reminder the platform shows (once a day at most) when the player comes back while due
    // answers true; the game adds its own after Initialize.
    void AddReminder(std::string id, std::string title, std::string text, std::function<bool()> due);
    // Asks for the permission to show notifications; the answer goes to onResponse.
    void PromptForPushNotifications(PermissionHandler onResponse = {});

    [[nodiscard]] bool IsInitialized() const { return initialized; }
    [[nodiscard]] const std::string& AppId() const { return appId; }
    [[nodiscard]] const Options& GetOptions() const { return options; }
    [[nodiscard]] bool PermissionAsked() const { return permissionAsked; }

private:
    platform::PushSdkDesktop* sdk = nullptr;
    std::string appId;
    Options options;
    OpenedHandler opened;
    bool initialized = false;
    bool permissionAsked = false;
};
