#include "server/GameSettings.h"

#include "tables/Settings.h"

namespace {
// A base without its closing "/" would glue the sub-address onto the last path segment.
std::string WithSlash(std::string base) {
    if (!base.empty() && base.back() != '/') base += '/';
    return base;
}
}  // namespace

// With --server every game-server address is that one, so a test run never reaches a real server
// (the transport, the session and payment logs and the editor's uploads alike).
std::string GameSettings::GameServerConfig::Dev() {
    if (auto custom = ServerUrlOverride(); !custom.empty()) return custom;
    return WithSlash(tables::Settings::Instance().Get("server_dev"));
}

std::string GameSettings::GameServerConfig::Live() {
    if (auto custom = ServerUrlOverride(); !custom.empty()) return custom;
    return WithSlash(tables::Settings::Instance().Get("server_live"));
}

std::string GameSettings::ServerUrlOverride() {
    return WithSlash(tables::Settings::Instance().Get("server_url"));
}
