/*
 * Turns spec-table requests into form commands and their JSON answers into typed tables. The
 * Request functions pass an address, a packet and the callback to NetSend::Form. When the answer
 * arrives, WebCommand::UnPack calls the matching ReadJson, and Complete hands over the result.
 */
#include "server/SpecRequests.h"

#include "server/NetSend.h"

void ReqPacketSpecTable::WriteJson(PacketJson& j) const {
    ReqPacketBase::WriteJson(j);
    PacketField::Write(j, "data", data);
}

void ResPacketTableVersion::ReadJson(const PacketJson& j) {
    ResPacketBase::ReadJson(j);
    auto it = j.find("data");
    // The packet still reaches the callback here with data none, so a non-null answer does not
    // imply a version list.
    if (it == j.end() || !it->is_object()) return;
    PacketSpecDataVersion version;
    from_json(*it, version);
    data = std::move(version);
}

void ResPacketSpecTable::ReadJson(const PacketJson& j) {
    ResPacketBase::ReadJson(j);
    auto it = j.find("data");
    if (it == j.end()) return;
    auto spec = GameSpec::FromAnswer(*it, SpecLimits::FromSettings());
    // UnPack catches this and drops the packet, so the callback gets null.
    if (!spec) throw SpecAnswerRefused("the all-tables answer does not hold the tables");
    data = std::move(*spec);
}

void NetRequestTableVersion::Request(NetReqCompleteHandler<ResPacketTableVersion> callback,
                                     const engine::Object* owner) {
    NetSend::Form<ResPacketTableVersion>("spec/get_spec_data_version", std::make_shared<ReqPacketBase>(),
                                         std::move(callback), owner);
}

void NetRequestSpecTable::RequestAll(NetReqCompleteHandler<ResPacketSpecTable> callback,
                                     const engine::Object* owner) {
    NetSend::Form<ResPacketSpecTable>("spec/get_spec_all_data", std::make_shared<ReqPacketBase>(),
                                      std::move(callback), owner);
}
