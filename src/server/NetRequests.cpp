/*
 * Fills the packets for level reports, resume, purchases and the level table, and hands them to
 * NetSend with a sub-URL and the caller's callback. The WriteJson overrides turn a packet into a
 * JSON object; for a form request the transport later breaks that object into fields, while the
 * two table requests travel as JSON text. On the way back, ResPacketLoadGameTable digs the rows
 * out of the answer.
 */
#include "server/NetRequests.h"

#include "server/NetSend.h"
#include "tables/Settings.h"


void ReqPacketLevelStart::WriteJson(PacketJson& j) const {
    ReqPacketBase::WriteJson(j);
    PacketField::Write(j, "gid", gid);
}

void ReqPacketLevelComplete::WriteJson(PacketJson& j) const {
    ReqPacketBase::WriteJson(j);
    PacketField::Write(j, "gid", gid);
}

void ReqPacketLoadGameTable::WriteJson(PacketJson& j) const {
    ReqPacketBase::WriteJson(j);
    PacketField::Write(j, "gid", gid);
}

// The password is looked up whenever this constructor runs, so a packet already built keeps the
// one it was given; a default-constructed packet has it empty.
ReqPacketSaveGameTable::ReqPacketSaveGameTable(int gid_, int pid_, int lid_, std::string data,
                                               std::string type_)
    : password(tables::Settings::Instance().Get("upload_password", DEFAULT_UPLOAD_PASSWORD)),
      type(std::move(type_)),
      gid(gid_),
      pid(pid_),
      lid(lid_),
      map_data(std::move(data)) {}

void ReqPacketSaveGameTable::WriteJson(PacketJson& j) const {
    ReqPacketBase::WriteJson(j);
    PacketField::Write(j, "password", password);
    PacketField::Write(j, "type", type);
    PacketField::Write(j, "gid", gid);
    PacketField::Write(j, "pid", pid);
    PacketField::Write(j, "lid", lid);
    PacketField::Write(j, "map_data", map_data);
}

void ReqPacketUserPayment::WriteJson(PacketJson& j) const {
    ReqPacketBase::WriteJson(j);
    PacketField::Write(j, "price", price);
    PacketField::Write(j, "currency_code", currency_code);
    PacketField::Write(j, "currency_price", currency_price);
    PacketField::Write(j, "product_id", product_id);
    PacketField::Write(j, "receipt", receipt);
}

// Repeats the payment's members in the same order and adds free_day last. The two types are
// independent, so a member both need has to be added twice.
void ReqPacketSubscribe::WriteJson(PacketJson& j) const {
    ReqPacketBase::WriteJson(j);
    PacketField::Write(j, "price", price);
    PacketField::Write(j, "currency_code", currency_code);
    PacketField::Write(j, "currency_price", currency_price);
    PacketField::Write(j, "product_id", product_id);
    PacketField::Write(j, "receipt", receipt);
    PacketField::Write(j, "free_day", free_day);
}

void to_json(PacketJson& j, const PacketMapData& r) {
    // Starts as an array, so a table without rows is written as "loadGame": [] and not as null.
    PacketJson rows = PacketJson::array();
    for (const auto& row : r.loadGame) {
        PacketJson one;
        to_json(one, row);
        rows.push_back(std::move(one));
    }
    j = PacketJson::object();
    j["loadGame"] = std::move(rows);
}

void from_json(const PacketJson& j, PacketMapData& r) {
    PacketField::Read(j, "loadGame", r.loadGame);
}

void ResPacketLoadGameTable::ReadJson(const PacketJson& j) {
    ResPacketBase::ReadJson(j);
    auto it = j.find("data");
    // The rows sit one level down, as in {"data":{"loadGame":[...]}}. When data is missing, null
    // or not an object, the list stays empty, so the rows alone do not tell a caller that case
    // from an empty table.
    if (it != j.end() && it->is_object()) from_json(*it, data);
}

std::shared_ptr<WebCommandBase> NetRequestLevelStart::Request(NetReqCompleteHandler<ResPacketBase> callback,
                                                              int gid, const engine::Object* owner) {
    auto req = std::make_shared<ReqPacketLevelStart>();
    req->gid = gid;
    // The command comes back even when the transport dropped it for being offline, so a non-null
    // result does not mean that a request is under way.
    return NetSend::Form("game/game_start", req, std::move(callback), owner);
}

std::shared_ptr<WebCommandBase> NetRequestLevelComplete::Request(
    NetReqCompleteHandler<ResPacketBase> callback, int gid, const engine::Object* owner) {
    auto req = std::make_shared<ReqPacketLevelComplete>();
    req->gid = gid;
    return NetSend::Form("game/game_end", req, std::move(callback), owner);
}

std::shared_ptr<WebCommandBase> NetRequestResume::Request() {
    // The empty {} callback gives the compiler no type to deduce, so the answer type is spelled
    // out. The bare base packet still carries what its constructor fills in.
    return NetSend::Form<ResPacketBase>("resume", std::make_shared<ReqPacketBase>(), {}, nullptr);
}

std::shared_ptr<WebCommandBase> NetworkRequestUserPayment::Request(
    NetReqCompleteHandler<ResPacketBase> callback, const std::string& order_id,
    const std::string& currency_code, const std::string& currency_price, const std::string& oldPrice,
    const std::string& /*device_id*/, const std::string& receipt, const engine::Object* owner) {
    // Two values change name: order_id goes out as product_id and oldPrice as price. The six
    // string parameters stand side by side, so swapped arguments would still compile.
    auto req = std::make_shared<ReqPacketUserPayment>();
    req->price = oldPrice;
    req->currency_code = currency_code;
    req->currency_price = currency_price;
    req->product_id = order_id;
    req->receipt = receipt;
    return NetSend::Form("shop/set_user_payment", req, std::move(callback), owner);
}

std::shared_ptr<WebCommandBase> NetworkRequestSubscribe::Request(
    NetReqCompleteHandler<ResPacketBase> callback, const std::string& order_id,
    const std::string& currency_code, const std::string& currency_price, const std::string& oldPrice,
    const std::string& /*device_id*/, const std::string& receipt, int free_day, const engine::Object* owner) {
    auto req = std::make_shared<ReqPacketSubscribe>();
    req->price = oldPrice;
    req->currency_code = currency_code;
    req->currency_price = currency_price;
    req->product_id = order_id;
    req->receipt = receipt;
    req->free_day = free_day;
    return NetSend::Form("shop/set_user_subscription", req, std::move(callback), owner);
}

std::shared_ptr<WebCommandBase> NetRequestLoadGameTable::Request(
    NetReqCompleteHandler<ResPacketLoadGameTable> callback, int gid, const engine::Object* owner) {
    auto req = std::make_shared<ReqPacketLoadGameTable>();
    req->gid = gid;
    return NetSend::Json("load_game", req, std::move(callback), owner);
}

std::shared_ptr<WebCommandBase> NetRequestSaveGameTable::Request(
    NetReqCompleteHandler<ResPacketSaveGameTable> callback, const GameTableData& data,
    const std::string& type, const engine::Object* owner) {
    // Copies the row's values into the packet, so the caller may change data afterwards. type is
    // passed on without a check.
    auto req = std::make_shared<ReqPacketSaveGameTable>(data.gid, data.pid, data.lid, data.map_data, type);
    return NetSend::Json("save_game", req, std::move(callback), owner);
}
