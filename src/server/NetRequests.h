#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "server/Packets.h"
#include "server/WebCommand.h"
#include "tables/GameSpec.h"

// The game's own exchanges with the server (level reports, resume, purchases, the editor's level
// table). Every request function builds its packet, makes the command, marks the transport as
// connecting and sends it; the answer goes to the callback unchanged. owner, when given, stops the
// delivery once that object is destroyed. Each answers the command it sent (tests read its serial).

struct ReqPacketLevelStart : ReqPacketBase {
    int gid = 0;
    void WriteJson(PacketJson& j) const override;
};

struct ReqPacketLevelComplete : ReqPacketBase {
    int gid = 0;
    void WriteJson(PacketJson& j) const override;
};

struct ReqPacketLoadGameTable : ReqPacketBase {
    int gid = 0;
    void WriteJson(PacketJson& j) const override;
};

// One level row for upload; password is the upload password of the settings.
struct ReqPacketSaveGameTable : ReqPacketBase {
    std::string password;
    std::string type;
    int gid = 0;
    int pid = 0;
    int lid = 0;
    std::string map_data;

    ReqPacketSaveGameTable() = default;
    ReqPacketSaveGameTable(int gid, int pid, int lid, std::string data, std::string type);
    void WriteJson(PacketJson& j) const override;

    // The upload password used when the setting "upload_password" is absent.
    static constexpr const char* DEFAULT_UPLOAD_PASSWORD = "zu_ro_mv_lint?";
};

struct ReqPacketUserPayment : ReqPacketBase {
    std::string price;
    std::string currency_code;
    std::string currency_price;
    std::string product_id;
    std::string receipt;
    void WriteJson(PacketJson& j) const override;
};

struct ReqPacketSubscribe : ReqPacketBase {
    std::string price;
    std::string currency_code;
    std::string currency_price;
    std::string product_id;
    std::string receipt;
    int free_day = 0;
    void WriteJson(PacketJson& j) const override;
};

// The server's game table as the editor loads it.
struct PacketMapData {
    std::vector<GameTableData> loadGame;
};
void to_json(PacketJson& j, const PacketMapData& r);
void from_json(const PacketJson& j, PacketMapData& r);

struct ResPacketLoadGameTable : ResPacketBase {
    PacketMapData data;
    void ReadJson(const PacketJson& j) override;
};

struct ResPacketSaveGameTable : ResPacketBase {};

// "game/game_start", form.
struct NetRequestLevelStart {
    static std::shared_ptr<WebCommandBase> Request(NetReqCompleteHandler<ResPacketBase> callback, int gid,
                                                   const engine::Object* owner = nullptr);
};

// "game/game_end", form.
struct NetRequestLevelComplete {
    static std::shared_ptr<WebCommandBase> Request(NetReqCompleteHandler<ResPacketBase> callback, int gid,
                                                   const engine::Object* owner = nullptr);
};

// "resume", form; nobody hears the answer.
struct NetRequestResume {
    static std::shared_ptr<WebCommandBase> Request();
};

// "shop/set_user_payment", form. order_id carries the store product id; device_id is not sent (the
// packet's own device id is).
struct NetworkRequestUserPayment {
    static std::shared_ptr<WebCommandBase> Request(
        NetReqCompleteHandler<ResPacketBase> callback, const std::string& order_id,
        const std::string& currency_code, const std::string& currency_price, const std::string& oldPrice,
        const std::string& device_id, const std::string& receipt, const engine::Object* owner = nullptr);
};

// "shop/set_user_subscription", form; as the payment plus the free days.
struct NetworkRequestSubscribe {
    static std::shared_ptr<WebCommandBase> Request(NetReqCompleteHandler<ResPacketBase> callback,
                                                   const std::string& order_id,
                                                   const std::string& currency_code,
                                                   const std::string& currency_price,
                                                   const std::string& oldPrice, const std::string& device_id,
                                                   const std::string& receipt, int free_day,
                                                   const engine::Object* owner = nullptr);
};

// "load_game", JSON body; the editor asks with gid 0.
struct NetRequestLoadGameTable {
    static std::shared_ptr<WebCommandBase> Request(NetReqCompleteHandler<ResPacketLoadGameTable> callback,
                                                   int gid, const engine::Object* owner = nullptr);
};

// "save_game", JSON body; type is "insert" or "update".
struct NetRequestSaveGameTable {
    static std::shared_ptr<WebCommandBase> Request(NetReqCompleteHandler<ResPacketSaveGameTable> callback,
                                                   const GameTableData& data, const std::string& type,
                                                   const engine::Object* owner = nullptr);
};
