#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// The seven spec tables and their version list, as the server sends them and as the device and
// the package keep them. Every record is written with its members in declared order; a reader
// matches members by name, leaves absent ones at their defaults and ignores unknown ones.

using SpecJson = nlohmann::ordered_json;

struct PacketDataSpecLevelBundle {
    int bid = 0;
    std::string key;
};

struct PacketDataSpecLevelPack {
    int pid = 0;
    int bid = 0;
    std::string key_name;
    std::string key_desc;
    int unlock_type = 0;
    int coins = 0;
    std::string product_key;
};

// One level row of the game table.
struct GameTableData {
    int gid = 0;
    int pid = 0;
    int lid = 0;
    std::string map_data;
};

struct PacketDataSpecLocalizedText {
    int lid = 0;
    std::string key;
    std::string ko;
    std::string en;
};

struct PacketDataSpecOption {
    int oid = 0;
    std::string option_id;
    std::string option_value;
};

struct PacketDataSpecShop {
    int sid = 0;
    std::string product_name;
    int store_type = 0;
    std::string aos_product_id;
    std::string ios_product_id;
    int item_type_01 = 0;
    int item_amount_01 = 0;
    int item_type_02 = 0;
    int item_amount_02 = 0;
    int discount_rate = 0;
    std::string price;
};

struct PacketDataQuest {
    int qid = 0;
    std::string name;
    std::string condition;
    int value = 0;
    std::string reward_type;
    int reward_amount = 0;
};

void to_json(SpecJson& j, const PacketDataSpecLevelBundle& r);
void from_json(const SpecJson& j, PacketDataSpecLevelBundle& r);
void to_json(SpecJson& j, const PacketDataSpecLevelPack& r);
void from_json(const SpecJson& j, PacketDataSpecLevelPack& r);
void to_json(SpecJson& j, const GameTableData& r);
void from_json(const SpecJson& j, GameTableData& r);
void to_json(SpecJson& j, const PacketDataSpecLocalizedText& r);
void from_json(const SpecJson& j, PacketDataSpecLocalizedText& r);
void to_json(SpecJson& j, const PacketDataSpecOption& r);
void from_json(const SpecJson& j, PacketDataSpecOption& r);
void to_json(SpecJson& j, const PacketDataSpecShop& r);
void from_json(const SpecJson& j, PacketDataSpecShop& r);
void to_json(SpecJson& j, const PacketDataQuest& r);
void from_json(const SpecJson& j, PacketDataQuest& r);

// Bounds on a table as an answer may carry it (settings "spec_max_rows" and
// "spec_max_text_length"); the packaged tables stay far below both.
struct SpecLimits {
    std::size_t maxRows = 10000;
    std::size_t maxTextLength = 16384;
    [[nodiscard]] static SpecLimits FromSettings();
};

// The rows of one table as an answer carries them, read strictly: none unless data is an array of
// at most maxRows objects, each with at least one of the row's members and every member of the
// row's kind (an int that an int holds, a text within maxTextLength). One bad row refuses all.
template <typename Row>
[[nodiscard]] std::optional<std::vector<Row>> ReadTableStrict(const SpecJson& data, const SpecLimits& limits);

// All seven tables; member order is also the JSON member order.
struct GameSpec {
    std::vector<PacketDataSpecShop> spec_shop;
    std::vector<GameTableData> spec_game;
    std::vector<PacketDataSpecLocalizedText> spec_lang;
    std::vector<PacketDataSpecOption> spec_option;
    std::vector<PacketDataSpecLevelBundle> spec_bundle;
    std::vector<PacketDataSpecLevelPack> spec_pack;
    std::vector<PacketDataQuest> spec_quest;

    // The table named by key ("bundle", "game", "lang", "option", "pack", "shop", "quest") as a JSON
    // array, or none for any other key.
    [[nodiscard]] std::optional<SpecJson> GetSpecByKey(std::string_view key) const;
    // Replaces the table named by key with the rows of data (a JSON array); any other key, or data
    // that is not an array, changes nothing. Returns whether a table was replaced.
    bool SetSpecByKey(std::string_view key, const SpecJson& data);

    // Copies the table named by key from other; false for any other key.
    bool CopyTableFrom(const GameSpec& other, std::string_view key);

    [[nodiscard]] std::string ToJsonText() const;
    // None when the text is not a JSON object.
    [[nodiscard]] static std::optional<GameSpec> FromJsonText(std::string_view text);
    // All tables of a server answer, each read as ReadTableStrict does (an absent table stays
    // empty); none when data is not an object or any table is refused.
    [[nodiscard]] static std::optional<GameSpec> FromAnswer(const SpecJson& data, const SpecLimits& limits);
    // Every table within the row bound and every text within the length bound.
    [[nodiscard]] bool WithinLimits(const SpecLimits& limits) const;

    // The seven table names.
    [[nodiscard]] static bool IsTableName(std::string_view name);
};

void to_json(SpecJson& j, const GameSpec& r);
void from_json(const SpecJson& j, GameSpec& r);

struct PacketDataTableVersion {
    int seq = 0;
    std::string table_name;
    int table_version = 0;
    std::string m_date;
};

void to_json(SpecJson& j, const PacketDataTableVersion& r);
void from_json(const SpecJson& j, PacketDataTableVersion& r);

struct PacketSpecDataVersion {
    std::vector<PacketDataTableVersion> spec_data_version;

    // The entry with that table name; when there is none a new one (version 0, seq = the last
    // entry's seq + 1) is appended and returned.
    PacketDataTableVersion& GetTableByName(std::string_view name);

    [[nodiscard]] std::string ToJsonText() const;
    [[nodiscard]] static std::optional<PacketSpecDataVersion> FromJsonText(std::string_view text);
};

void to_json(SpecJson& j, const PacketSpecDataVersion& r);
void from_json(const SpecJson& j, PacketSpecDataVersion& r);

// Text files of the spec tables come as UTF-8 (with or without a byte-order mark) or as UTF-16
// little-endian with a byte-order mark, the form the maintenance operations write.
namespace SpecText {
// The file's bytes as UTF-8 text, byte-order mark removed.
[[nodiscard]] std::string DecodeFileText(std::string_view bytes);
// UTF-8 text as UTF-16 little-endian bytes behind a byte-order mark.
[[nodiscard]] std::string EncodeUtf16LeWithBom(std::string_view utf8);
}  // namespace SpecText
