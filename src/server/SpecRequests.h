#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/GameSpec.h"
#include "server/Packets.h"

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

// All seven tables at once.
struct ResPacketSpecTable : ResPacketBase {
    std::optional<GameSpec> data;
    void ReadJson(const PacketJson& j) override;
};

// The name of the table whose rows are of type Row.
template <typename Row>
constexpr std::string_view SpecTableName();
template <>
constexpr std::string_view SpecTableName<PacketDataSpecLevelBundle>() { return "bundle"; }
template <>
constexpr std::string_view SpecTableName<GameTableData>() { return "game"; }
template <>
constexpr std::string_view SpecTableName<PacketDataSpecLocalizedText>() { return "lang"; }
template <>
constexpr std::string_view SpecTableName<PacketDataSpecOption>() { return "option"; }
template <>
constexpr std::string_view SpecTableName<PacketDataSpecLevelPack>() { return "pack"; }
template <>
constexpr std::string_view SpecTableName<PacketDataSpecShop>() { return "shop"; }
template <>
constexpr std::string_view SpecTableName<PacketDataQuest>() { return "quest"; }

// The rows of one table; data is none when the answer has no "data" array.
template <typename Row>
struct ResPacketSpecTableOf : ResPacketBase {
    using RowType = Row;
    std::optional<std::vector<Row>> data;

    void ReadJson(const PacketJson& j) override {
        ResPacketBase::ReadJson(j);
        auto it = j.find("data");
        if (it == j.end() || !it->is_array()) return;
        std::vector<Row> rows;
        PacketField::Read(j, "data", rows);
        data = std::move(rows);
    }
};
