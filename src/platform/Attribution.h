#pragma once

#include <string>

namespace platform {

// The install-attribution platform as the start-up uses it: the custom user id, then initialise.
class Attribution {
public:
    virtual ~Attribution() = default;
    virtual void SetCustomUserId(const std::string& id) = 0;
    virtual void Init() = 0;

    // The id to hand SetCustomUserId for a device id: its SHA-256 in lowercase hex, so the
    // attribution records never carry the device id itself.
    [[nodiscard]] static std::string HashedUserId(const std::string& deviceId);
};

}  // namespace platform
