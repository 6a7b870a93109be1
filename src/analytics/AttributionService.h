#pragma once

#include <memory>
#include <string>

namespace platform {
class Attribution;
}

// The install-attribution service the start-up drives: the custom user id (handed on hashed, so
// attribution records never carry the device id), then the start. Behind it the platform's
// attribution layer; on the desktop that records the install and each first open in the app-events
// log.
class AttributionService {
public:
    AttributionService();
    ~AttributionService();

    // The running application's instance (made on first use); none without an application.
    [[nodiscard]] static AttributionService* Instance();

    void SetCustomUserId(std::string id);
    void Init();

    [[nodiscard]] const std::string& CustomUserId() const { return customUserId; }
    [[nodiscard]] bool IsInitialized() const { return initialized; }

private:
    std::unique_ptr<platform::Attribution> sdk;
    std::string customUserId;
    bool initialized = false;
};
