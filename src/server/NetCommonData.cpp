#include "server/NetCommonData.h"

#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "server/GlobalSetting.h"
#include "tables/Settings.h"

namespace {
std::function<std::string()>& DeviceIdProvider() {
    static std::function<std::string()> provider;
    return provider;
}
}  // namespace

std::string NetCommonData::GetStoreMarket(StoreMarket market) {
    switch (market) {
        case StoreMarket::AppStore:
            return "ios";
        case StoreMarket::AmazonStore:
            return "amazon";
        case StoreMarket::OneStore:
            return "onestore";
        default:
            return "android";
    }
}

std::string NetCommonData::GetStoreMarket() {
    return GetStoreMarket(GlobalSetting::storeMarket);
}

void NetCommonData::SetDeviceIdProvider(std::function<std::string()> provider) {
    DeviceIdProvider() = std::move(provider);
}

std::string NetCommonData::GetDeviceID() {
    if (const auto& provider = DeviceIdProvider()) return provider();
    // The player's stored device id needs a running application.
    if (engine::App::CurrentOrNull()) return PlayerDataManager::GetDeviceID();
    return {};
}

std::string NetCommonData::GetPushAppId() {
    return tables::Settings::Instance().Get("push_app_id");
}
