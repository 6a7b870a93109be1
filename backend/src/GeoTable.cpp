/*
 * Turns dotted IPv4 text into 32-bit numbers and finds an address's country by comparing its
 * leading bits with stored ranges. Add and Lookup share one parser, so both sides of the
 * comparison have the first octet in the top byte. The range list is read without a lock, so
 * adding must not overlap with lookups.
 */
#include "GeoTable.h"

#include <charconv>

namespace backend {

std::optional<std::uint32_t> GeoTable::ParseIpv4(std::string_view text) {
    std::uint32_t out = 0;
    int parts = 0;
    std::size_t start = 0;
    for (;;) {
        auto end = text.find('.', start);
        auto part = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        unsigned v = 0;
        auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
        // Requiring the parse to stop at the part's end rejects "1a", and the empty check rejects
        // "1..2.3".
        if (++parts > 4 || part.empty() || part.size() > 3 || ec != std::errc() || ptr != part.data() + part.size() ||
            v > 255)
            return std::nullopt;
        out = (out << 8) | v;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (parts != 4) return std::nullopt;
    return out;
}

bool GeoTable::IsCountryCode(std::string_view code) {
    return code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z';
}

bool GeoTable::Add(std::string_view cidr, std::string_view country) {
    if (!IsCountryCode(country)) return false;
    auto slash = cidr.find('/');
    if (slash == std::string_view::npos) return false;
    auto base = ParseIpv4(cidr.substr(0, slash));
    auto bitsText = cidr.substr(slash + 1);
    int bits = -1;
    auto [ptr, ec] = std::from_chars(bitsText.data(), bitsText.data() + bitsText.size(), bits);
    if (!base || bitsText.empty() || ec != std::errc() || ptr != bitsText.data() + bitsText.size() || bits < 0 ||
        bits > 32)
        return false;
    // Shifting a 32-bit value by 32 is undefined, so /0 gets its zero mask separately; /24 gives
    // 0xFFFFFF00.
    std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t(0) << (32 - bits);
    ranges.push_back({*base & mask, bits, std::string(country)});
    return true;
}

std::optional<std::string> GeoTable::Lookup(std::string_view address) const {
    // IPv4 callers may arrive in the mapped IPv6 form.
    if (address.rfind("::ffff:", 0) == 0) address.remove_prefix(7);
    if (address == "::1") return fallback.empty() ? std::nullopt : std::optional(fallback);
    auto ip = ParseIpv4(address);
    if (!ip) return std::nullopt;
    if ((*ip >> 24) == 127) return fallback.empty() ? std::nullopt : std::optional(fallback);
    const Range* best = nullptr;
    for (const auto& r : ranges) {
        std::uint32_t mask = r.bits == 0 ? 0 : ~std::uint32_t(0) << (32 - r.bits);
        // The strict comparison lets the range added first win between equally narrow matches.
        if ((*ip & mask) == r.base && (!best || r.bits > best->bits)) best = &r;
    }
    if (!best) return std::nullopt;
    return best->country;
}

}  // namespace backend
