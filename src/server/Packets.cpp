#include "server/Packets.h"

#include <charconv>
#include <cmath>

#include "server/GlobalSetting.h"
#include "server/NetCommonData.h"

namespace PacketField {

void Read(const PacketJson& j, const char* name, int& out) {
    auto it = j.find(name);
    if (it == j.end()) return;
    if (it->is_number_integer()) {
        out = it->get<int>();
    } else if (it->is_number_float()) {
        double v = it->get<double>();
        if (std::isfinite(v)) out = static_cast<int>(v);
    } else if (it->is_string()) {
        const auto& s = it->get_ref<const std::string&>();
        int v = 0;
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec == std::errc() && ptr == s.data() + s.size()) out = v;
    }
}

void Read(const PacketJson& j, const char* name, std::string& out) {
    auto it = j.find(name);
    if (it == j.end()) return;
    if (it->is_string())
        out = it->get<std::string>();
    else if (it->is_number())
        out = it->dump();
}

void Read(const PacketJson& j, const char* name, bool& out) {
    auto it = j.find(name);
    if (it == j.end()) return;
    if (it->is_boolean())
        out = it->get<bool>();
    else if (it->is_number_integer())
        out = it->get<long long>() != 0;
}

void Read(const PacketJson& j, const char* name, double& out) {
    auto it = j.find(name);
    if (it == j.end()) return;
    if (it->is_number()) out = it->get<double>();
}

}  // namespace PacketField

ReqPacketBase::ReqPacketBase()
    : platform(NetCommonData::GetStoreMarket()),
      device_id(NetCommonData::GetDeviceID()),
      userversion(std::to_string(GlobalSetting::ConfigData.AppVersionNumber)),
      onesignal_player_id(NetCommonData::GetPushAppId()) {}

void ReqPacketBase::WriteJson(PacketJson& j) const {
    PacketField::Write(j, "platform", platform);
    PacketField::Write(j, "device_id", device_id);
    PacketField::Write(j, "userversion", userversion);
    PacketField::Write(j, "signed_key", signed_key);
    PacketField::Write(j, "access_token", access_token);
    PacketField::Write(j, "onesignal_player_id", onesignal_player_id);
    PacketField::Write(j, "order", order);
    PacketField::Write(j, "zip", zip);
}

void ResPacketBase::ReadJson(const PacketJson& j) {
    PacketField::Read(j, "crypt_fail", crypt_fail);
    PacketField::Read(j, "network_result", network_result);
    PacketField::Read(j, "order", order);
}
