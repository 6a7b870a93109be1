#pragma once

#include <string>

// The install-attribution service. No attribution SDK is part of this build, so this keeps what
// the start-up hands it (the custom user id, the start) and sends nothing; a platform build
// replaces this file.
class AttributionService {
public:
    // The running application's instance (made on first use); none without an application.
    [[nodiscard]] static AttributionService* Instance();

    void SetCustomUserId(std::string id) { customUserId = std::move(id); }
    void Init() { initialized = true; }

    [[nodiscard]] const std::string& CustomUserId() const { return customUserId; }
    [[nodiscard]] bool IsInitialized() const { return initialized; }

private:
    std::string customUserId;
    bool initialized = false;
};
