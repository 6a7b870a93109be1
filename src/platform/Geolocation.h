#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/HttpClient.h"

namespace platform {

// The country of the player's address from an IP-geolocation service: one GET to
// "<endpoint>/json/?fields=49155&key=<key>", whose answer is a JSON object with a text member
// "countryCode". A client makes its request once; a failed, refused or malformed answer leaves the
// country unknown and is not tried again.
class Geolocation {
public:
    struct Request {
        std::string endpoint;  // without "/json/"; empty: no lookup
        std::string key;
        double timeoutSeconds = 10.0;
    };
    // Far above any real answer (a handful of members).
    static constexpr std::size_t MAX_ANSWER_BYTES = 16 * 1024;

    // Starts the lookup; false (and nothing sent) without an endpoint or when it was started before.
    bool Start(const Request& request);
    // Drives the request without waiting; true once it has ended (or never started).
    bool Poll();
    [[nodiscard]] bool Started() const { return started; }
    // The code once the lookup ended well.
    [[nodiscard]] const std::optional<std::string>& CountryCode() const { return countryCode; }

    // The code of an answer body: two ASCII capitals, or none for anything else.
    [[nodiscard]] static std::optional<std::string> ParseCountryCode(std::string_view body);

private:
    HttpClient http;
    std::shared_ptr<HttpTransfer> transfer;
    bool started = false;
    bool finished = false;
    std::optional<std::string> countryCode;
};

}  // namespace platform
