#pragma once

#include <chrono>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

// Class-wide helpers of the interface pieces.
class Utils {
public:
    // "{0:#,0}": a whole number with thousands separators.
    static constexpr const char* strCurrencyHeader = "{0:#,0}";
    static const std::chrono::system_clock::time_point Epoch;

    // 1234567 -> "1,234,567".
    [[nodiscard]] static std::string FormatCurrency(long long value);
    // The members of a JSON object by key; empty when the text is not a JSON object.
    [[nodiscard]] static std::map<std::string, nlohmann::json> JsonToDict(const std::string& json);
};
