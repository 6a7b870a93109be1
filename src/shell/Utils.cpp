/*
 * Formats whole numbers with thousands separators and maps a JSON object's top-level members by
 * key.
 */
#include "shell/Utils.h"

#include "tables/BoundedJson.h"

const std::chrono::system_clock::time_point Utils::Epoch{};

std::string Utils::FormatCurrency(long long value) {
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // For 1234567 the commas go in before i = 1 and i = 4, where six and three digits remain.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::map<std::string, nlohmann::json> Utils::JsonToDict(const std::string& json) {
    std::map<std::string, nlohmann::json> out;
    auto doc = tables::ParseBoundedJson<nlohmann::json>(json);
    if (!doc.is_object()) return out;
    for (auto& [key, value] : doc.items()) out[key] = value;
    return out;
}
