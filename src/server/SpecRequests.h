#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/NetSend.h"
#include "server/Packets.h"
#include "server/WebCommand.h"
#include "tables/GameSpec.h"

namespace engine {
class Object;
}

// The spec-table exchanges with the game server: the version list, one table, and all tables.

// Asks for one table by name.
struct ReqPacketSpecTable : ReqPacketBase {
    std::string data;  // the table name
    void WriteJson(PacketJson& j) const override;
};

// The server's version list; data is none when the answer has no usable "data" member.
struct ResPacketTableVersion : ResPacketBase {
    std::optional<PacketSpecDataVersion> data;
    void ReadJson(const PacketJson& j) override;
};

// Thrown by a table answer's reader: the command's parse then gives no answer.
struct SpecAnswerRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// All seven tables at once; a "data" that does not hold them (see GameSpec::FromAnswer) is a parse
// failure.
struct ResPacketSpecTable : ResPacketBase {
    std::optional<GameSpec> data;
    void ReadJson(const PacketJson& j) override;
};

// The name of the table whose rows are of type Row.
template <typename Row>
constexpr std::string_view SpecTableName();
template <>
constexpr std::string_view SpecTableName<PacketDataSpecLevelBundle>() {
    return "bundle";
}
template <>
constexpr std::string_view SpecTableName<GameTableData>() {
    return "game";
}
template <>
constexpr std::string_view SpecTableName<PacketDataSpecLocalizedText>() {
    return "lang";
}
template <>
constexpr std::string_view SpecTableName<PacketDataSpecOption>() {
    return "option";
}
template <>
constexpr std::string_view SpecTableName<PacketDataSpecLevelPack>() {
    return "pack";
}
template <>
constexpr std::string_view SpecTableName<PacketDataSpecShop>() {
    return "shop";
}
template <>
constexpr std::string_view SpecTableName<PacketDataQuest>() {
    return "quest";
}

// The rows of one table. data is none when the answer has no "data" member; a "data" that is not
// a list of rows of the right kinds within the table bounds (SpecLimits) makes the whole answer a
// parse failure, so nothing of it is stored.
template <typename Row>
struct ResPacketSpecTableOf : ResPacketBase {
    using RowType = Row;
    std::optional<std::vector<Row>> data;

    void ReadJson(const PacketJson& j) override {
        ResPacketBase::ReadJson(j);
        auto it = j.find("data");
        if (it == j.end()) return;
        auto rows = ReadTableStrict<Row>(*it, SpecLimits::FromSettings());
        if (!rows) throw SpecAnswerRefused("the table answer does not hold rows of its table");
        data = std::move(*rows);
    }
};

// The version list of every table ("spec/get_spec_data_version", form body).
struct NetRequestTableVersion {
    // owner, when given, stops the delivery once that object is destroyed.
    static void Request(NetReqCompleteHandler<ResPacketTableVersion> callback,
                        const engine::Object* owner = nullptr);
};

// One table ("spec/get_spec_data") or all of them ("spec/get_spec_all_data"), form bodies.
struct NetRequestSpecTable {
    template <typename Row>
    static void Request(NetReqCompleteHandler<ResPacketSpecTableOf<Row>> callback, std::string data,
                        const engine::Object* owner = nullptr) {
        auto req = std::make_shared<ReqPacketSpecTable>();
        req->data = std::move(data);
        NetSend::Form<ResPacketSpecTableOf<Row>>("spec/get_spec_data", std::move(req), std::move(callback), owner);
    }
    static void RequestAll(NetReqCompleteHandler<ResPacketSpecTable> callback,
                           const engine::Object* owner = nullptr);
};
