/*
 * Cuts each old level text at its commas, drops the header values and joins the rest into one
 * string per level inside a single JSON pack. Values stay text throughout and are never parsed as
 * numbers.
 */
#include "editor/LevelDataPorter.h"

#include <nlohmann/json.hpp>
#include <string_view>

namespace {

constexpr std::size_t OLD_HEADER_VALUES = 3;

std::string_view Trimmed(std::string_view s) {
    constexpr std::string_view space = " \t\r\n";
    const auto first = s.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// The level text of one old file: its values after the header, joined with commas.
std::string LevelTextOf(std::string_view file) {
    std::string text;
    std::size_t index = 0;
    // The <= gives a text ending in a comma one more pass, so its last, empty value is kept:
    // "1,2,3,4," becomes "4,".
    for (std::size_t start = 0; start <= file.size(); ++index) {
        const auto comma = file.find(',', start);
        const auto value = Trimmed(file.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (index >= OLD_HEADER_VALUES) {
            if (index > OLD_HEADER_VALUES) text += ',';
            text += value;
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return text;
}

}  // namespace

std::string LevelDataPorter::ConvertAll() const {
    nlohmann::ordered_json datas = nlohmann::ordered_json::array();
    for (const auto& file : levelFiles) {
        std::string text = LevelTextOf(file);
        if (Trimmed(text).empty()) continue;
        datas.push_back(std::move(text));
    }
    // The ordered JSON type keeps members as inserted; the plain one would sort them by name.
    nlohmann::ordered_json pack;
    pack["packId"] = PACK_ID;
    pack["datas"] = std::move(datas);
    pack["obstacleDatas"] = nlohmann::ordered_json::array();
    return pack.dump();
}
