#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

// The geolocation answer's source: IPv4 address ranges ("a.b.c.d/n") each with a two-letter
// country code, looked up by the caller's address. Loopback callers get the default country, so a
// game on the same machine sees one; an address in no range gets none.
class GeoTable {
public:
    // Adds a range; false (and nothing added) for a malformed range or code.
    bool Add(std::string_view cidr, std::string_view country);
    void SetDefault(std::string country) { fallback = std::move(country); }

    // The country of an address; the narrowest matching range wins. None when unknown.
    [[nodiscard]] std::optional<std::string> Lookup(std::string_view address) const;

    [[nodiscard]] static std::optional<std::uint32_t> ParseIpv4(std::string_view text);
    [[nodiscard]] static bool IsCountryCode(std::string_view code);

private:
    struct Range {
        std::uint32_t base = 0;
        int bits = 0;
        std::string country;
    };
    std::vector<Range> ranges;
    std::string fallback;
};

}  // namespace backend
