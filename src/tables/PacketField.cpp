#include "tables/PacketField.h"

#include <charconv>
#include <cstdint>
#include <limits>

// The lenient member readers shared by the packets and the spec tables.
namespace PacketField {

void Read(const PacketJson& j, const char* name, int& out) {
    auto it = j.find(name);
    if (it == j.end()) return;
    if (it->is_number_unsigned()) {
        // A value an int cannot hold counts as absent: cutting it to 32 bits would invent another.
        auto v = it->get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) out = static_cast<int>(v);
    } else if (it->is_number_integer()) {
        auto v = it->get<std::int64_t>();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) out = static_cast<int>(v);
    } else if (it->is_number_float()) {
        double v = it->get<double>();
        // Only a value an int can hold converts; anything else (also NaN) keeps the field.
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) out = static_cast<int>(v);
    } else if (it->is_string()) {
        const auto& s = it->get_ref<const std::string&>();
        int v = 0;
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec == std::errc() && ptr == s.data() + s.size()) out = v;
    }
}

void Read(const PacketJson& j, const char* name, std::string& out) {
    auto it = j.find(name);
    if (it == j.end()) return;
    if (it->is_string())
        out = it->get<std::string>();
    else if (it->is_number())
        out = it->dump();
}

void Read(const PacketJson& j, const char* name, bool& out) {
    auto it = j.find(name);
    if (it == j.end()) return;
    if (it->is_boolean())
        out = it->get<bool>();
    else if (it->is_number_integer())
        out = it->get<long long>() != 0;
}

void Read(const PacketJson& j, const char* name, double& out) {
    auto it = j.find(name);
    if (it == j.end()) return;
    if (it->is_number()) out = it->get<double>();
}

}  // namespace PacketField
