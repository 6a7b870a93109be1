#pragma once

#include <string>

#include "server/NetCommonData.h"

// The app's version as the server sees it; fixed for the build.
struct ConfigJson {
    std::string AppContentVersion = "1.0.0";
    std::string AppVersion = "1.0.0";
    int AppVersionNumber = 100000;
};

// Build-wide constants of the client.
class GlobalSetting {
public:
    static inline const ConfigJson ConfigData{};
    // The frame rate asked for at start-up.
    static constexpr int FPS = 60;
    static constexpr int LOW_FPS = 30;
    static constexpr StoreMarket storeMarket = StoreMarket::GooglePlay;
};
