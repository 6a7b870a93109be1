#pragma once

#include <functional>
#include <string>

// The store the build is published in; it names the platform in every request.
enum class StoreMarket { Unknown = 0, GooglePlay = 1, AppStore = 2, AmazonStore = 3, OneStore = 4 };

// Values common to every request packet.
class NetCommonData {
public:
    // "android", "ios", "amazon" or "onestore"; any other value gives "android".
    [[nodiscard]] static std::string GetStoreMarket(StoreMarket market);
    // The text for GlobalSetting::storeMarket.
    [[nodiscard]] static std::string GetStoreMarket();

    // The preference that keeps the device id.
    static constexpr const char* KEY_DEVICE_ID = "Device";

    // The player's stable device id (StoredDeviceID), or the installed provider's answer (tests).
    // Empty when no application runs.
    static void SetDeviceIdProvider(std::function<std::string()> provider);
    [[nodiscard]] static std::string GetDeviceID();
    // The device id kept in the running app's preferences, made from PlatformDeviceIdentifier and
    // stored the first time it is asked for.
    [[nodiscard]] static std::string StoredDeviceID();
    [[nodiscard]] static std::string PlatformDeviceIdentifier();

    // The push-notification service's application id (setting "push_app_id").
    [[nodiscard]] static std::string GetPushAppId();
};
