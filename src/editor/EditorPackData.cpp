/*
 * Converts the editor's packs to and from game-table rows, and stores those rows as a JSON file.
 * Saving runs from GetDataArray through ToJson and ToUtf16Le to an atomic write. Reading goes the
 * other way: DecodeText accepts UTF-16 or UTF-8, ParseFileText checks every row, and FromRows
 * groups them into packs. Rows are built from committed texts, so pending edits must go through
 * EditorPack::ApplyChange before they appear in a file or an upload.
 */
#include "editor/EditorPackData.h"

#include <algorithm>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/Number.h"
#include "server/GameDataLoader.h"
#include "shell/Utilities.h"
#include "tables/BoundedJson.h"

namespace {

// Each continuation byte carries six bits, the lead byte the rest: U+20AC becomes E2 82 AC. The
// caller must pass a valid code point, as nothing is checked here.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes UTF-8 into code points; none on a malformed sequence.
std::optional<std::u32string> Utf8ToCodePoints(std::string_view s) {
    std::u32string out;
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        char32_t c = b;
        if (b >= 0x80) {
            // The lead byte's top bits give the sequence length: 110 means one more byte, 1110 two
            // and 11110 three. The mask keeps its payload bits.
            if ((b >> 5) == 6) {
                extra = 1;
                c = b & 0x1F;
            } else if ((b >> 4) == 14) {
                extra = 2;
                c = b & 0x0F;
            } else if ((b >> 3) == 30) {
                extra = 3;
                c = b & 0x07;
            } else {
                // A continuation byte without a lead, or a byte from F8 up, cannot start a
                // character.
                return std::nullopt;
            }
        }
        // The last byte needed is at i + extra, so it must lie inside the text before the loop
        // reads it.
        if (i + extra >= s.size() && extra > 0) return std::nullopt;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto n = static_cast<unsigned char>(s[i + k]);
            if ((n >> 6) != 2) return std::nullopt;
            // For C3 A9 the lead leaves 3, and (3 << 6) | 0x29 gives U+00E9.
            c = (c << 6) | (n & 0x3F);
        }
        // Surrogate values are reserved for UTF-16 pairs and are not characters by themselves.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        out += c;
        i += extra + 1;
    }
    return out;
}

}  // namespace

// Packs appear in the order their pid is first met, and rows keep their order within a pack; lid
// is not used for sorting. Rows with pids 2, 5, 2 give pack "2" with two levels, then pack "5"
// with one.
EditorPackData EditorPackData::FromRows(const std::vector<GameTableData>& rows) {
    EditorPackData data;
    std::vector<std::pair<int, std::vector<GameTableData>>> groups;
    for (const auto& row : rows) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == row.pid; });
        if (it == groups.end()) {
            groups.push_back({row.pid, {}});
            // push_back may have moved the groups, so the iterator is taken again.
            it = groups.end() - 1;
        }
        it->second.push_back(row);
    }
    for (auto& [pid, group] : groups) data.datas.emplace_back(std::to_string(pid), group);
    return data;
}

EditorPack* EditorPackData::GetPack(std::string_view packId) {
    for (auto& p : datas)
        if (p.packId == packId) return &p;
    return nullptr;
}

std::vector<std::string> EditorPackData::GetPackNames() const {
    std::vector<std::string> names;
    for (const auto& p : datas) names.push_back(p.packId);
    return names;
}

EditorPack& EditorPackData::AddNewPack(const std::string& packId) {
    datas.emplace_back(packId);
    datas.back().Parse();
    return datas.back();
}

// Copies the committed texts only, not edits waiting in the origin's models. A pack that already
// has this id is replaced, and the copy goes to the end.
EditorPack& EditorPackData::AddNewCopy(const std::string& packId, const EditorPack& origin) {
    // Copied first: origin may be the pack that is replaced.
    std::vector<std::string> levelTexts = origin.datas;
    std::vector<std::string> obstacleTexts = origin.obstacleDatas;
    datas.remove_if([&](const EditorPack& p) { return p.packId == packId; });
    EditorPack& pack = datas.emplace_back(packId);
    pack.datas = std::move(levelTexts);
    pack.obstacleDatas = std::move(obstacleTexts);
    pack.Parse();
    return pack;
}

// gid runs on from 1 across all packs, while lid restarts at 1 in each. Packs "4" with two levels
// and "x" with one give gid/pid/lid 1/4/1, 2/4/2 and 3/2/1, as "x" takes its position for a pid.
std::vector<GameTableData> EditorPackData::GetDataArray() {
    std::vector<GameTableData> rows;
    int position = 0;
    int gid = 0;
    for (auto& pack : datas) {
        ++position;
        // A numeric pack id is kept: numbering by position would turn pack 4 into pack 1 on the next
        // read, and its uploads would then overwrite pack 1.
        const int pid = engine::ParseNumber(pack.packId).value_or(position);
        for (std::size_t i = 0; i < pack.Count(); ++i)
            rows.push_back({++gid, pid, static_cast<int>(i) + 1, pack.MapData(static_cast<int>(i))});
    }
    return rows;
}

std::string EditorPackData::ToJson() {
    // The ordered variant writes keys in the order they are inserted; the plain json type would
    // sort them.
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const auto& r : GetDataArray()) {
        nlohmann::ordered_json row;
        row["gid"] = r.gid;
        row["pid"] = r.pid;
        row["lid"] = r.lid;
        row["map_data"] = r.map_data;
        rows.push_back(std::move(row));
    }
    nlohmann::ordered_json packet;
    packet["loadGame"] = std::move(rows);
    return packet.dump();
}

// Only the index is taken from level; the text comes from the pack. None when the pack id is not a
// number, as the row would have no pid.
std::optional<GameTableData> EditorPackData::LevelToTableData(EditorPack& pack, const LevelData& level,
                                                              const GidLookup& gid) {
    auto pid = engine::ParseNumber(pack.packId);
    if (!pid) return std::nullopt;
    const int lid = level.LevelIndex() + 1;
    return GameTableData{gid ? gid(*pid, lid) : GameDataLoader::GetGID(*pid, lid), *pid, lid,
                         pack.MapData(level.LevelIndex())};
}

// All or nothing: one level without a row gives no rows at all.
std::optional<std::vector<GameTableData>> EditorPackData::PackToTableData(EditorPack& pack, const GidLookup& gid) {
    std::vector<GameTableData> rows;
    for (const auto& level : pack.Levels(false)) {
        auto row = LevelToTableData(pack, *level, gid);
        if (!row) return std::nullopt;
        rows.push_back(std::move(*row));
    }
    return rows;
}

std::filesystem::path EditorPackData::FilePath(const std::filesystem::path& dataDir) {
    return dataDir / FOLDER / FILE_NAME;
}

std::string EditorPackData::ToUtf16Le(std::string_view utf8) {
    // The little-endian byte order mark, by which DecodeText recognises the encoding.
    std::string out = "\xFF\xFE";
    auto points = Utf8ToCodePoints(utf8).value_or(std::u32string());
    auto unit = [&out](char16_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (char32_t c : points) {
        if (c >= 0x10000) {
            // Code points past 16 bits are split into two units of ten bits each: U+1F600 leaves
            // 0xF600, which gives D83D and DE00.
            c -= 0x10000;
            unit(static_cast<char16_t>(0xD800 + (c >> 10)));
            unit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            unit(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::optional<std::string> EditorPackData::DecodeText(std::string_view bytes) {
    const bool le = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    const bool be = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
    if (!le && !be) {
        if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        // The decoded points are dropped; the call only checks that the bytes are well formed.
        if (!Utf8ToCodePoints(bytes)) return std::nullopt;
        return std::string(bytes);
    }
    bytes.remove_prefix(2);
    // UTF-16 units are two bytes, so this also keeps unitAt within the text.
    if (bytes.size() % 2) return std::nullopt;
    std::string out;
    out.reserve(bytes.size() / 2);
    auto unitAt = [&](std::size_t i) {
        auto a = static_cast<unsigned char>(bytes[i]);
        auto b = static_cast<unsigned char>(bytes[i + 1]);
        // The letter A is 41 00 in little-endian order and 00 41 in big-endian order; both give
        // 0x0041.
        return static_cast<char16_t>(le ? (a | (b << 8)) : ((a << 8) | b));
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char16_t u = unitAt(i);
        char32_t c = u;
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate needs a whole second unit, at bytes i + 2 and i + 3.
            if (i + 3 >= bytes.size()) return std::nullopt;
            char16_t low = unitAt(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
            // Skips the low half, which the loop would otherwise meet alone and refuse.
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        }
        AppendUtf8(out, c);
    }
    return out;
}

bool EditorPackData::WriteFile(const std::filesystem::path& dataDir) {
    const auto file = FilePath(dataDir);
    std::error_code ec;
    // A failure here is not reported by itself; the result comes from the write that follows.
    std::filesystem::create_directories(file.parent_path(), ec);
    return Utilities::WriteFileAtomically(file, ToUtf16Le(ToJson() + "\r\n"));
}

// One bad row refuses the whole text, so a caller never gets part of a file. An empty array is
// valid and gives no rows.
std::optional<std::vector<GameTableData>> EditorPackData::ParseFileText(std::string_view bytes) {
    auto text = DecodeText(bytes);
    if (!text) return std::nullopt;
    auto json = tables::ParseBoundedJson<nlohmann::json>(*text);
    if (!json.is_object()) return std::nullopt;
    auto it = json.find("loadGame");
    if (it == json.end() || !it->is_array()) return std::nullopt;
    std::vector<GameTableData> rows;
    for (const auto& r : *it) {
        if (!r.is_object()) return std::nullopt;
        auto num = [&r](const char* key) -> std::optional<int> {
            auto f = r.find(key);
            if (f == r.end() || !f->is_number_integer()) return std::nullopt;
            // Read wide and checked before narrowing, so 3000000000 is refused rather than wrapped
            // into a wrong int.
            auto v = f->get<long long>();
            if (v < 0 || v > 1'000'000'000) return std::nullopt;
            return static_cast<int>(v);
        };
        auto gid = num("gid");
        auto pid = num("pid");
        auto lid = num("lid");
        auto map = r.find("map_data");
        if (!gid || !pid || !lid || map == r.end() || !map->is_string()) return std::nullopt;
        rows.push_back({*gid, *pid, *lid, map->get<std::string>()});
    }
    return rows;
}

// The packs in memory are replaced only after the whole file has parsed; Missing and Damaged leave
// them as they were.
EditorPackData::ReadResult EditorPackData::ReadFile(const std::filesystem::path& dataDir) {
    const auto file = FilePath(dataDir);
    std::error_code ec;
    // With an error code, exists answers false instead of throwing, so a path that cannot be
    // examined counts as Missing.
    if (!std::filesystem::exists(file, ec)) return ReadResult::Missing;
    auto bytes = Utilities::ReadWholeFile(file);
    auto rows = bytes ? ParseFileText(*bytes) : std::nullopt;
    // An unreadable file and one with unusable contents are treated alike.
    if (!rows) {
        Utilities::SetAside(file);
        return ReadResult::Damaged;
    }
    *this = FromRows(*rows);
    return ReadResult::Loaded;
}
