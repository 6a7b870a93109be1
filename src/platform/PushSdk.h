#pragma once

#include <functional>
#include <string>

namespace platform {

// One notification: which reminder (or campaign) it is, its title and text.
struct PushNotice {
    std::string id;
    std::string title;
    std::string text;
};

struct PushOptions {
    bool autoPrompt = false;       // the platform's own permission prompt at start
    bool inAppLaunchUrls = false;  // links of a notification open inside the app
    bool inAppAlerts = true;       // notifications arriving while the game is in front show inside it
};

// The push-notification platform as the start-up uses it: initialise with the push application
// id, the options and the handler of an opened notification; ask for the permission to notify.
class PushSdk {
public:
    using Opened = std::function<void(const PushNotice&)>;
    virtual ~PushSdk() = default;
    virtual void Initialize(const std::string& appId, const PushOptions& options, Opened onOpened) = 0;
    virtual void PromptForPermission(std::function<void(bool granted)> onAnswer) = 0;
};

}  // namespace platform
