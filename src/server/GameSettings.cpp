#include "server/GameSettings.h"

#include "platform/Settings.h"

namespace {
// A base without its closing "/" would glue the sub-address onto the last path segment.
std::string WithSlash(std::string base) {
    if (!base.empty() && base.back() != '/') base += '/';
    return base;
}
}  // namespace

std::string GameSettings::GameServerConfig::Dev() {
    return WithSlash(platform::Settings::Instance().Get("server_dev"));
}

std::string GameSettings::GameServerConfig::Live() {
    return WithSlash(platform::Settings::Instance().Get("server_live"));
}

std::string GameSettings::ServerUrlOverride() {
    return WithSlash(platform::Settings::Instance().Get("server_url"));
}
