#include "server/SpecRequests.h"

#include "engine/Object.h"
#include "server/NetworkManager.h"

void ReqPacketSpecTable::WriteJson(PacketJson& j) const {
    ReqPacketBase::WriteJson(j);
    PacketField::Write(j, "data", data);
}

void ResPacketTableVersion::ReadJson(const PacketJson& j) {
    ResPacketBase::ReadJson(j);
    auto it = j.find("data");
    if (it == j.end() || !it->is_object()) return;
    PacketSpecDataVersion version;
    from_json(*it, version);
    data = std::move(version);
}

void ResPacketSpecTable::ReadJson(const PacketJson& j) {
    ResPacketBase::ReadJson(j);
    auto it = j.find("data");
    if (it == j.end() || !it->is_object()) return;
    GameSpec spec;
    from_json(*it, spec);
    data = std::move(spec);
}

void NetRequestTableVersion::Request(NetReqCompleteHandler<ResPacketTableVersion> callback,
                                     const engine::Object* owner) {
    auto cmd = WebCommand<ResPacketTableVersion>::MakeForm(
        "spec/get_spec_data_version", std::make_shared<ReqPacketBase>(),
        [callback = std::move(callback)](const ResPacketTableVersion* res) {
            if (callback) callback(res);
        },
        false, false, false);
    if (owner) cmd->BindOwner(*owner);
    auto& network = NetworkManager::Instance();
    network.IsConnecting = true;
    network.PushWebCommand(cmd);
}

void NetRequestSpecTable::RequestAll(NetReqCompleteHandler<ResPacketSpecTable> callback,
                                     const engine::Object* owner) {
    auto cmd = WebCommand<ResPacketSpecTable>::MakeForm(
        "spec/get_spec_all_data", std::make_shared<ReqPacketBase>(),
        [callback = std::move(callback)](const ResPacketSpecTable* res) {
            if (callback) callback(res);
        },
        false, false, false);
    if (owner) cmd->BindOwner(*owner);
    auto& network = NetworkManager::Instance();
    network.IsConnecting = true;
    network.PushWebCommand(cmd);
}

void NetRequestSpecTable::Send(const std::shared_ptr<WebCommandBase>& cmd, const engine::Object* owner) {
    if (owner) cmd->BindOwner(*owner);
    // StartNetwork marks the transport as connecting, then pushes the command.
    NetworkManager::Instance().StartNetwork(cmd);
}
