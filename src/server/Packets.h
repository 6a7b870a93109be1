#pragma once

#include <string>
#include <vector>

#include "tables/PacketField.h"

// Request and response packets of the game server. A packet writes and reads its own members:
// a request writes them in declared order (base members first), which is also their order on the
// wire; a response reads members by exact name, leaves absent ones at their defaults and ignores
// members it does not declare.
//
// Declaring a packet:
//
//   struct ReqPacketLevelStart : ReqPacketBase {
//       int gid = 0;
//       void WriteJson(PacketJson& j) const override {
//           ReqPacketBase::WriteJson(j);
//           PacketField::Write(j, "gid", gid);
//       }
//   };
//   struct ResPacketTableVersion : ResPacketBase {
//       PacketSpecDataVersion data;
//       void ReadJson(const PacketJson& j) override {
//           ResPacketBase::ReadJson(j);
//           PacketField::Read(j, "data", data);  // uses from_json(const PacketJson&, T&)
//       }
//   };


// The empty common base of every packet.
struct PacketBase {
    PacketBase() = default;
    PacketBase(const PacketBase&) = default;
    PacketBase& operator=(const PacketBase&) = default;
    virtual ~PacketBase() = default;
};

// The base members of every request. The constructor fills them: platform from the store market,
// device_id from the player's device id, userversion from the app's version number and
// onesignal_player_id from the push application id; signed_key and access_token stay empty and
// order and zip stay 0.
struct ReqPacketBase : PacketBase {
    std::string platform;
    std::string device_id;
    std::string userversion;
    std::string signed_key;
    std::string access_token;
    std::string onesignal_player_id;
    int order = 0;
    int zip = 0;

    ReqPacketBase();

    // Writes the members in declared order. A subclass calls its base first, then adds its own.
    virtual void WriteJson(PacketJson& j) const;
    [[nodiscard]] PacketJson ToJson() const {
        PacketJson j = PacketJson::object();
        WriteJson(j);
        return j;
    }
};

// The base members of every response; originalJson holds the whole answer text after a parse.
struct ResPacketBase : PacketBase {
    int crypt_fail = 0;
    int network_result = 0;
    int order = 0;
    std::string originalJson;

    // Reads the members it declares. A subclass calls its base first, then reads its own.
    virtual void ReadJson(const PacketJson& j);
};

// A response type that implements this may veto its own delivery (see WebCommand::Complete).
class IPacketBaseError {
public:
    virtual ~IPacketBaseError() = default;
    [[nodiscard]] virtual bool IsError() const = 0;
};
