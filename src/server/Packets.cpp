/*
 * Fills the members common to all requests when a packet is constructed, and moves the common
 * request and response members to and from JSON for the subclasses, which call these base versions
 * first.
 */
#include "server/Packets.h"

#include "server/GlobalSetting.h"
#include "server/NetCommonData.h"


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

// Starts from the defaults, so an answer without these members reads as 0 in all three.
// originalJson is not a member of the answer and is not touched here.
void ResPacketBase::ReadJson(const PacketJson& j) {
    PacketField::Read(j, "crypt_fail", crypt_fail);
    PacketField::Read(j, "network_result", network_result);
    PacketField::Read(j, "order", order);
}
