/*
 * Converts the game's data tables between row structs and JSON, and file text between UTF-16 and
 * UTF-8. JSON comes in by two ways: the lenient one (from_json, SetSpecByKey, FromJsonText) leaves
 * a default where a member does not fit, while the strict one (ReadTableStrict, FromAnswer)
 * refuses everything at the first bad row. Both walk a table row through its VisitFields overload,
 * which pairs member names with fields; the to_json functions state the names again for writing,
 * so the two lists have to agree. The lenient way bounds just the nesting depth of a text, and
 * WithinLimits checks sizes afterwards.
 */
#include "tables/GameSpec.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "tables/BoundedJson.h"
#include "tables/PacketField.h"
#include "tables/Settings.h"

namespace {

// Members are read leniently, as the packets read theirs: a member of the wrong kind leaves the
// default, an int field takes a decimal text and a text field a number's decimal form.
using PacketField::Read;

template <typename Row>
SpecJson RowsToJson(const std::vector<Row>& rows) {
    // Starting from an explicit array makes an empty table come out as [] instead of null.
    SpecJson array = SpecJson::array();
    for (const auto& row : rows) {
        SpecJson j;
        to_json(j, row);
        array.push_back(std::move(j));
    }
    return array;
}

template <typename Row>
std::vector<Row> RowsFromJson(const SpecJson& array) {
    std::vector<Row> rows;
    rows.reserve(array.size());
    for (const auto& element : array) {
        Row row;
        // An element that is not an object still leaves a default row, so rows keep the count and
        // positions of the array: [{"bid":1}, 7] gives two bundles.
        if (element.is_object()) from_json(element, row);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Every field of a row with its member name, in declared order.
template <typename F>
void VisitFields(PacketDataSpecLevelBundle& r, F&& f) {
    // Reading and the length check both depend on these overloads. A field left out here would
    // still be written by to_json, but never read back or measured.
    f("bid", r.bid);
    f("key", r.key);
}
template <typename F>
void VisitFields(PacketDataSpecLevelPack& r, F&& f) {
    f("pid", r.pid);
    f("bid", r.bid);
    f("key_name", r.key_name);
    f("key_desc", r.key_desc);
    f("unlock_type", r.unlock_type);
    f("coins", r.coins);
    f("product_key", r.product_key);
}
template <typename F>
void VisitFields(GameTableData& r, F&& f) {
    f("gid", r.gid);
    f("pid", r.pid);
    f("lid", r.lid);
    f("map_data", r.map_data);
}
template <typename F>
void VisitFields(PacketDataSpecLocalizedText& r, F&& f) {
    f("lid", r.lid);
    f("key", r.key);
    f("ko", r.ko);
    f("en", r.en);
}
template <typename F>
void VisitFields(PacketDataSpecOption& r, F&& f) {
    f("oid", r.oid);
    f("option_id", r.option_id);
    f("option_value", r.option_value);
}
template <typename F>
void VisitFields(PacketDataSpecShop& r, F&& f) {
    f("sid", r.sid);
    f("product_name", r.product_name);
    f("store_type", r.store_type);
    f("aos_product_id", r.aos_product_id);
    f("ios_product_id", r.ios_product_id);
    f("item_type_01", r.item_type_01);
    f("item_amount_01", r.item_amount_01);
    f("item_type_02", r.item_type_02);
    f("item_amount_02", r.item_amount_02);
    f("discount_rate", r.discount_rate);
    f("price", r.price);
}
template <typename F>
void VisitFields(PacketDataQuest& r, F&& f) {
    f("qid", r.qid);
    f("name", r.name);
    f("condition", r.condition);
    f("value", r.value);
    f("reward_type", r.reward_type);
    f("reward_amount", r.reward_amount);
}

template <typename Row>
void ReadFields(const SpecJson& j, Row& row) {
    // The generic lambda hands each field over with its own type, so one visitor serves the int
    // and the text members. Nothing is reported back, which is why a caller of from_json cannot
    // tell a default from a value that was sent.
    VisitFields(row, [&](const char* name, auto& field) { Read(j, name, field); });
}

// The strict reading of one member: absent (or null) keeps the default; an int takes an integer
// number or a decimal text that an int can hold, a text takes a text within the length bound or
// a number's decimal form. Anything else makes the row unusable.
std::optional<int> IntOf(const SpecJson& v) {
    constexpr auto lo = std::numeric_limits<int>::min();
    constexpr auto hi = std::numeric_limits<int>::max();
    // Unsigned has to be tested first, because is_number_integer is true for unsigned numbers as
    // well. Read as int64_t, 18446744073709551615 would turn into -1 and pass the range test
    // below.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(hi)) return static_cast<int>(u);
    } else if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (i >= lo && i <= hi) return static_cast<int>(i);
    } else if (v.is_number_float()) {
        double d = v.get<double>();
        // 3.0 and 1e3 pass as whole numbers, 3.5 does not. The range is tested before the cast
        // because converting a double that an int cannot hold is undefined behaviour.
        if (d >= lo && d <= hi && d == std::floor(d)) return static_cast<int>(d);
    } else if (v.is_string()) {
        const auto& text = v.get_ref<const std::string&>();
        int i = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), i);
        // from_chars skips no spaces and takes no plus sign, and ptr must have reached the end. So
        // "12" and "-3" pass, while " 12", "+12" and "12a" fail; a number too large for an int
        // comes back as an error code.
        if (ec == std::errc() && ptr == text.data() + text.size() && !text.empty()) return i;
    }
    // Numbers out of range end here too, along with booleans, arrays and objects.
    return std::nullopt;
}

// The limits go unused for an int; the parameter is there so that ReadRowStrict can make the same
// call for either kind of field.
bool ReadStrict(const SpecJson& j, const char* name, int& out, const SpecLimits&) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return true;
    auto value = IntOf(*it);
    if (!value) return false;
    out = *value;
    return true;
}

bool ReadStrict(const SpecJson& j, const char* name, std::string& out, const SpecLimits& limits) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return true;
    if (it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        // The bound counts UTF-8 bytes, not characters: a Hangul syllable takes three of it.
        if (text.size() > limits.maxTextLength) return false;
        out = text;
        return true;
    }
    if (it->is_number()) {
        // The number 12 is stored as the text "12".
        out = it->dump();
        return true;
    }
    return false;
}

// A row as an answer must carry it: an object with at least one of its members, each of the
// right kind.
template <typename Row>
bool ReadRowStrict(const SpecJson& j, Row& row, const SpecLimits& limits) {
    if (!j.is_object()) return false;
    bool ok = true;
    // Counts the names this row type knows, so {} and an object of nothing but foreign names are
    // refused although each single read succeeded. A member that is present but null counts, and
    // keeps its default.
    int present = 0;
    VisitFields(row, [&](const char* name, auto& field) {
        // The visitor cannot be stopped half way. Without this test a later good member would set
        // ok back to true and hide the failure.
        if (!ok) return;
        if (j.contains(name)) ++present;
        ok = ReadStrict(j, name, field, limits);
    });
    return ok && present > 0;
}

template <typename T>
std::optional<T> ParseObject(std::string_view text) {
    auto doc = tables::ParseBoundedJson<SpecJson>(text);
    // This turns away both the discarded value of a failed parse and valid JSON of another kind,
    // such as an array. An empty object passes and gives a T with its defaults.
    if (!doc.is_object()) return std::nullopt;
    T out;
    from_json(doc, out);
    return out;
}

// Applies f to the table named by key; false when the key names none.
template <typename Spec, typename F>
bool WithTable(Spec& spec, std::string_view key, F&& f) {
    // The comma runs f for its effect and then makes the result true. Spec is a template parameter
    // so that the same chain serves a const GameSpec for reading and a mutable one for writing.
    if (key == "bundle") return f(spec.spec_bundle), true;
    if (key == "game") return f(spec.spec_game), true;
    if (key == "lang") return f(spec.spec_lang), true;
    if (key == "option") return f(spec.spec_option), true;
    if (key == "pack") return f(spec.spec_pack), true;
    if (key == "shop") return f(spec.spec_shop), true;
    if (key == "quest") return f(spec.spec_quest), true;
    return false;
}

// Appends one code point in one to four bytes. The lead byte carries the length mark and the top
// bits, and each byte after it carries six more: U+AC00 becomes EA B0 80.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Writes the low byte first whatever the machine's own byte order. Bits above the sixteenth are
// dropped, so a larger code point must be split into surrogates before it comes here.
void AppendUtf16(std::string& out, uint32_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>((unit >> 8) & 0xFF));
}

}  // namespace

void to_json(SpecJson& j, const PacketDataSpecLevelBundle& r) {
    // The JSON library takes a braced list as an object when each element is a pair that starts
    // with a string. One entry that breaks this pattern would turn the whole row into an array.
    j = SpecJson{{"bid", r.bid}, {"key", r.key}};
}
void from_json(const SpecJson& j, PacketDataSpecLevelBundle& r) {
    ReadFields(j, r);
}

void to_json(SpecJson& j, const PacketDataSpecLevelPack& r) {
    j = SpecJson{{"pid", r.pid},
                 {"bid", r.bid},
                 {"key_name", r.key_name},
                 {"key_desc", r.key_desc},
                 {"unlock_type", r.unlock_type},
                 {"coins", r.coins},
                 {"product_key", r.product_key}};
}
void from_json(const SpecJson& j, PacketDataSpecLevelPack& r) {
    ReadFields(j, r);
}

void to_json(SpecJson& j, const GameTableData& r) {
    j = SpecJson{{"gid", r.gid}, {"pid", r.pid}, {"lid", r.lid}, {"map_data", r.map_data}};
}
void from_json(const SpecJson& j, GameTableData& r) {
    ReadFields(j, r);
}

void to_json(SpecJson& j, const PacketDataSpecLocalizedText& r) {
    j = SpecJson{{"lid", r.lid}, {"key", r.key}, {"ko", r.ko}, {"en", r.en}};
}
void from_json(const SpecJson& j, PacketDataSpecLocalizedText& r) {
    ReadFields(j, r);
}

void to_json(SpecJson& j, const PacketDataSpecOption& r) {
    j = SpecJson{{"oid", r.oid}, {"option_id", r.option_id}, {"option_value", r.option_value}};
}
void from_json(const SpecJson& j, PacketDataSpecOption& r) {
    ReadFields(j, r);
}

void to_json(SpecJson& j, const PacketDataSpecShop& r) {
    j = SpecJson{{"sid", r.sid},
                 {"product_name", r.product_name},
                 {"store_type", r.store_type},
                 {"aos_product_id", r.aos_product_id},
                 {"ios_product_id", r.ios_product_id},
                 {"item_type_01", r.item_type_01},
                 {"item_amount_01", r.item_amount_01},
                 {"item_type_02", r.item_type_02},
                 {"item_amount_02", r.item_amount_02},
                 {"discount_rate", r.discount_rate},
                 {"price", r.price}};
}
void from_json(const SpecJson& j, PacketDataSpecShop& r) {
    ReadFields(j, r);
}

void to_json(SpecJson& j, const PacketDataQuest& r) {
    j = SpecJson{{"qid", r.qid},
                 {"name", r.name},
                 {"condition", r.condition},
                 {"value", r.value},
                 {"reward_type", r.reward_type},
                 {"reward_amount", r.reward_amount}};
}
void from_json(const SpecJson& j, PacketDataQuest& r) {
    ReadFields(j, r);
}

void to_json(SpecJson& j, const GameSpec& r) {
    j = SpecJson::object();
    // These member names carry the "spec_" prefix and are the same ones that FromAnswer looks for.
    // GetSpecByKey and SetSpecByKey use the bare names, such as "shop".
    j["spec_shop"] = RowsToJson(r.spec_shop);
    j["spec_game"] = RowsToJson(r.spec_game);
    j["spec_lang"] = RowsToJson(r.spec_lang);
    j["spec_option"] = RowsToJson(r.spec_option);
    j["spec_bundle"] = RowsToJson(r.spec_bundle);
    j["spec_pack"] = RowsToJson(r.spec_pack);
    j["spec_quest"] = RowsToJson(r.spec_quest);
}
void from_json(const SpecJson& j, GameSpec& r) {
    Read(j, "spec_shop", r.spec_shop);
    Read(j, "spec_game", r.spec_game);
    Read(j, "spec_lang", r.spec_lang);
    Read(j, "spec_option", r.spec_option);
    Read(j, "spec_bundle", r.spec_bundle);
    Read(j, "spec_pack", r.spec_pack);
    Read(j, "spec_quest", r.spec_quest);
}

std::optional<SpecJson> GameSpec::GetSpecByKey(std::string_view key) const {
    std::optional<SpecJson> out;
    // out stays empty when the key names no table, which keeps an unknown key apart from a known
    // table without rows, which gives [].
    WithTable(*this, key, [&](const auto& rows) { out = RowsToJson(rows); });
    return out;
}

bool GameSpec::SetSpecByKey(std::string_view key, const SpecJson& data) {
    // Tested before the table is touched, so a refused value leaves the old rows in place.
    if (!data.is_array()) return false;
    return WithTable(*this, key, [&](auto& rows) {
        using Row = typename std::decay_t<decltype(rows)>::value_type;
        // The table is replaced, not merged: rows missing from data are gone afterwards. The row
        // type comes from the table that the key selected.
        rows = RowsFromJson<Row>(data);
    });
}

bool GameSpec::CopyTableFrom(const GameSpec& other, std::string_view key) {
    // The same table is needed from two specs at once, while WithTable hands over one table of one
    // spec, so the chain is repeated here. The assignment binds tighter than the comma, so the
    // copy is made before true is returned.
    if (key == "bundle") return spec_bundle = other.spec_bundle, true;
    if (key == "game") return spec_game = other.spec_game, true;
    if (key == "lang") return spec_lang = other.spec_lang, true;
    if (key == "option") return spec_option = other.spec_option, true;
    if (key == "pack") return spec_pack = other.spec_pack, true;
    if (key == "shop") return spec_shop = other.spec_shop, true;
    if (key == "quest") return spec_quest = other.spec_quest, true;
    return false;
}

std::string GameSpec::ToJsonText() const {
    SpecJson j;
    to_json(j, *this);
    return j.dump();
}

std::optional<GameSpec> GameSpec::FromJsonText(std::string_view text) {
    // Row counts and text lengths are not checked on this path; WithinLimits does that on the
    // finished spec.
    return ParseObject<GameSpec>(text);
}

bool GameSpec::IsTableName(std::string_view name) {
    // These must match the keys of WithTable and CopyTableFrom. A new table needs an entry in all
    // three places, and a larger array size here.
    static constexpr std::array<std::string_view, 7> names = {"bundle", "game", "lang", "option",
                                                              "pack",   "shop", "quest"};
    for (auto n : names)
        if (n == name) return true;
    return false;
}

SpecLimits SpecLimits::FromSettings() {
    const auto& settings = tables::Settings::Instance();
    SpecLimits limits;
    // The struct's own initial values are passed as the fallbacks, so the defaults are not
    // repeated here.
    limits.maxRows = settings.GetSize("spec_max_rows", limits.maxRows);
    limits.maxTextLength = settings.GetSize("spec_max_text_length", limits.maxTextLength);
    return limits;
}

template <typename Row>
std::optional<std::vector<Row>> ReadTableStrict(const SpecJson& data, const SpecLimits& limits) {
    // The count is checked before the reserve below, so an oversized array is refused without
    // allocating its rows.
    if (!data.is_array() || data.size() > limits.maxRows) return std::nullopt;
    std::vector<Row> rows;
    rows.reserve(data.size());
    for (const auto& element : data) {
        // The braces give zero to a number that has no initial value of its own, so an absent
        // member never leaves it undefined.
        Row row{};
        // One bad row drops the rows already read: the caller gets the complete table or none of
        // it.
        if (!ReadRowStrict(element, row, limits)) return std::nullopt;
        rows.push_back(std::move(row));
    }
    return rows;
}

// The body of the template is in this source file, so a translation unit that sees just its
// declaration links against these instantiations. A new row type needs a line here, or its callers
// fail to link.
template std::optional<std::vector<PacketDataSpecLevelBundle>> ReadTableStrict(const SpecJson&, const SpecLimits&);
template std::optional<std::vector<PacketDataSpecLevelPack>> ReadTableStrict(const SpecJson&, const SpecLimits&);
template std::optional<std::vector<GameTableData>> ReadTableStrict(const SpecJson&, const SpecLimits&);
template std::optional<std::vector<PacketDataSpecLocalizedText>> ReadTableStrict(const SpecJson&, const SpecLimits&);
template std::optional<std::vector<PacketDataSpecOption>> ReadTableStrict(const SpecJson&, const SpecLimits&);
template std::optional<std::vector<PacketDataSpecShop>> ReadTableStrict(const SpecJson&, const SpecLimits&);
template std::optional<std::vector<PacketDataQuest>> ReadTableStrict(const SpecJson&, const SpecLimits&);

namespace {
template <typename Row>
bool RowsWithinLimits(const std::vector<Row>& rows, const SpecLimits& limits) {
    if (rows.size() > limits.maxRows) return false;
    bool ok = true;
    for (const auto& row : rows) {
        // The visitor only reads the fields.
        VisitFields(const_cast<Row&>(row), [&](const char*, auto& field) {
            // The test has to happen at compile time, because an int field has no size() and the
            // call would not compile for it.
            if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
                ok = ok && field.size() <= limits.maxTextLength;
        });
        // Leaves at the first row with a text that is too long; the visitor itself always runs
        // through a whole row.
        if (!ok) return false;
    }
    return true;
}
}  // namespace

bool GameSpec::WithinLimits(const SpecLimits& limits) const {
    return RowsWithinLimits(spec_shop, limits) && RowsWithinLimits(spec_game, limits) &&
           RowsWithinLimits(spec_lang, limits) && RowsWithinLimits(spec_option, limits) &&
           RowsWithinLimits(spec_bundle, limits) && RowsWithinLimits(spec_pack, limits) &&
           RowsWithinLimits(spec_quest, limits);
}

std::optional<GameSpec> GameSpec::FromAnswer(const SpecJson& data, const SpecLimits& limits) {
    if (!data.is_object()) return std::nullopt;
    GameSpec spec;
    bool ok = true;
    // Row is deduced from the vector passed in, so one lambda reads all the tables, and they share
    // ok.
    auto take = [&]<typename Row>(const char* member, std::vector<Row>& rows) {
        auto it = data.find(member);
        // An absent table stays empty and is no failure, so {} gives a spec without rows. A table
        // that is present but null is refused, since null is not an array. After a failure the
        // remaining calls do nothing.
        if (!ok || it == data.end()) return;
        auto read = ReadTableStrict<Row>(*it, limits);
        if (read)
            rows = std::move(*read);
        else
            ok = false;
    };
    take("spec_shop", spec.spec_shop);
    take("spec_game", spec.spec_game);
    take("spec_lang", spec.spec_lang);
    take("spec_option", spec.spec_option);
    take("spec_bundle", spec.spec_bundle);
    take("spec_pack", spec.spec_pack);
    take("spec_quest", spec.spec_quest);
    // A single bad table refuses the whole answer, so a caller never receives a spec that was
    // filled half way.
    if (!ok) return std::nullopt;
    return spec;
}

void to_json(SpecJson& j, const PacketDataTableVersion& r) {
    j = SpecJson{{"seq", r.seq},
                 {"table_name", r.table_name},
                 {"table_version", r.table_version},
                 {"m_date", r.m_date}};
}
void from_json(const SpecJson& j, PacketDataTableVersion& r) {
    // Read member by member without a VisitFields overload, so this type has the lenient reading
    // but cannot go through ReadTableStrict.
    Read(j, "seq", r.seq);
    Read(j, "table_name", r.table_name);
    Read(j, "table_version", r.table_version);
    Read(j, "m_date", r.m_date);
}

void to_json(SpecJson& j, const PacketSpecDataVersion& r) {
    j = SpecJson::object();
    j["spec_data_version"] = RowsToJson(r.spec_data_version);
}
void from_json(const SpecJson& j, PacketSpecDataVersion& r) {
    Read(j, "spec_data_version", r.spec_data_version);
}

// Finds the entry by name and adds one when there is none, so a lookup can change the list. The
// reference points into the vector: a later call that adds an entry may move the storage and leave
// it dangling.
PacketDataTableVersion& PacketSpecDataVersion::GetTableByName(std::string_view name) {
    for (auto& entry : spec_data_version)
        if (entry.table_name == name) return entry;
    PacketDataTableVersion added;
    added.table_name = std::string(name);
    added.table_version = 0;
    // Numbering goes on from the last entry in the list: the first entry gets 1, and one added
    // after seq 4 gets 5.
    added.seq = spec_data_version.empty() ? 1 : spec_data_version.back().seq + 1;
    spec_data_version.push_back(std::move(added));
    return spec_data_version.back();
}

std::string PacketSpecDataVersion::ToJsonText() const {
    SpecJson j;
    to_json(j, *this);
    return j.dump();
}

std::optional<PacketSpecDataVersion> PacketSpecDataVersion::FromJsonText(std::string_view text) {
    return ParseObject<PacketSpecDataVersion>(text);
}

namespace SpecText {

std::string DecodeFileText(std::string_view bytes) {
    // A UTF-8 byte order mark is dropped, because it would otherwise stay in front of the text and
    // get in the way of a parser.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
    // Without the UTF-16 little-endian mark the bytes are returned unchanged; whether they are
    // valid UTF-8 is not checked.
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return std::string(bytes);
    std::string out;
    // Exact for plain ASCII, where two bytes become one. Hangul needs three bytes for each unit,
    // and then the string grows.
    out.reserve(bytes.size() / 2);
    auto unit = [&](size_t i) {
        // The casts to unsigned char matter where char is signed: a byte of 0x80 or more would be
        // extended with ones and spoil the upper bits.
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) |
               (static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8);
    };
    // Starts behind the two-byte mark. The condition needs a complete unit, so an odd last byte is
    // left out.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // Each half of a pair carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600, and the largest pair gives 0x10FFFF, so four bytes of UTF-8 are
                // enough.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                // Steps over the low half, and the loop's own step covers the high one. When the
                // second unit is no low surrogate it is not skipped, but decoded by itself in the
                // next round.
                i += 2;
                continue;
            }
        }
        // A lone surrogate becomes the replacement character.
        AppendUtf8(out, (u >= 0xD800 && u < 0xE000) ? 0xFFFD : u);
    }
    return out;
}

std::string EncodeUtf16LeWithBom(std::string_view utf8) {
    std::string out = "\xFF\xFE";
    // Enough without regrowing: one to three input bytes make one unit of two bytes, and four
    // input bytes make two units.
    out.reserve(2 + utf8.size() * 2);
    size_t i = 0;
    while (i < utf8.size()) {
        auto c = static_cast<unsigned char>(utf8[i]);
        // This default stays for a stray continuation byte, an impossible lead byte or a sequence
        // cut off by the end of the text. With len at 1 the loop moves on by a single byte, so it
        // always advances.
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < utf8.size()) {
            // The lead byte gives five bits and the next byte six: C3 A9 becomes (3 << 6) | 0x29 =
            // 0xE9.
            cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            len = 2;
        } else if ((c >> 4) == 0xE && i + 2 < utf8.size()) {
            cp = ((c & 0x0F) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3F) << 6) |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3F);
            len = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < utf8.size()) {
            cp = ((c & 0x07) << 18) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3F) << 12) |
                 ((static_cast<unsigned char>(utf8[i + 2]) & 0x3F) << 6) |
                 (static_cast<unsigned char>(utf8[i + 3]) & 0x3F);
            len = 4;
        }
        i += len;
        if (cp >= 0x10000) {
            // The reverse of the pair step in DecodeFileText: 0x1F600 leaves 0xF600, whose upper
            // ten bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            AppendUtf16(out, 0xD800 + (cp >> 10));
            AppendUtf16(out, 0xDC00 + (cp & 0x3FF));
        } else {
            AppendUtf16(out, cp);
        }
    }
    return out;
}

}  // namespace SpecText
