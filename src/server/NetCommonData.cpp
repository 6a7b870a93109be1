/*
 * Supplies the values that requests share, chiefly the device id. GetDeviceID takes an installed
 * provider's answer first, then the id stored in the preferences, which is made once from the
 * platform identifier.
 */
#include "server/NetCommonData.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include "engine/App.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "server/GlobalSetting.h"
#include "tables/Settings.h"

namespace {
// A function-local static is built on first use, so a provider can be installed even during static
// initialisation.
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
        // Covers GooglePlay as well as Unknown.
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
    if (engine::App::CurrentOrNull()) return StoredDeviceID();
    return {};
}

std::string NetCommonData::StoredDeviceID() {
    engine::Prefs& prefs = engine::App::Current().GetPrefs();
    std::string id = prefs.GetString(KEY_DEVICE_ID, "");
    if (id.empty()) {
        // Stored at once, because the random variant would differ on the next call; from then on
        // the preference decides, even if the machine id changes.
        id = PlatformDeviceIdentifier();
        prefs.SetString(KEY_DEVICE_ID, id);
    }
    return id;
}

std::string NetCommonData::PlatformDeviceIdentifier() {
    // The system's machine id, hashed so the raw value never leaves the device. Without one, a
    // random id (stored by the caller, so it stays stable).
    std::string source;
    if (std::ifstream in("/etc/machine-id"); in) std::getline(in, source);
    if (source.empty()) {
        // This branch needs a running app for its random engine.
        auto& rnd = engine::App::Current().GetRandom().Engine();
        source = std::to_string(rnd()) + std::to_string(rnd());
    }
    // An FNV-1a hash: xor first, then multiply, with the unsigned product wrapping at 64 bits.
    auto fnv = [](const std::string& s, std::uint64_t seed) {
        std::uint64_t h = seed;
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
        return h;
    };
    std::ostringstream out;
    out << std::hex;
    out.width(16);
    out.fill('0');
    out << fnv(source, 14695981039346656037ull);
    // The width is reset after each output, while hex and the fill character stay. Both halves are
    // padded to 16 digits, so the id always has 32.
    out.width(16);
    out << fnv(source + "#tessara", 1469598103934665603ull);
    return out.str();
}

std::string NetCommonData::GetPushAppId() {
    return tables::Settings::Instance().Get("push_app_id");
}
