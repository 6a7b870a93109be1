/*
 * Looks up a country code with a single HTTP request. Start sends it, and Poll is then called
 * repeatedly until it returns true, at which point CountryCode holds the code or nothing.
 */
#include "platform/Geolocation.h"

#include <nlohmann/json.hpp>

#include "tables/BoundedJson.h"

namespace platform {

std::optional<std::string> Geolocation::ParseCountryCode(std::string_view body) {
    auto j = tables::ParseBoundedJson<nlohmann::json>(body);
    if (!j.is_object()) return std::nullopt;
    auto it = j.find("countryCode");
    if (it == j.end() || !it->is_string()) return std::nullopt;
    const std::string code = it->get<std::string>();
    // The code picks advert rules and goes into stored preferences: only a real code is taken.
    if (code.size() != 2 || code[0] < 'A' || code[0] > 'Z' || code[1] < 'A' || code[1] > 'Z') return std::nullopt;
    return code;
}

bool Geolocation::Start(const Request& request) {
    if (started || request.endpoint.empty()) return false;
    started = true;
    // Trailing slashes are trimmed so that "host/" and "host" both lead to "host/json/".
    std::string endpoint = request.endpoint;
    while (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();
    auto get = HttpRequest::Get(endpoint + "/json/", {{"fields", "49155"}, {"key", request.key}});
    get.SetTimeouts(request.timeoutSeconds, request.timeoutSeconds * 2);
    get.maxBodyBytes = MAX_ANSWER_BYTES;
    transfer = http.Start(get);
    return true;
}

bool Geolocation::Poll() {
    // A lookup that never started counts as ended, so a caller waiting on Poll does not hang.
    if (!transfer || finished) return true;
    http.Poll();
    if (!transfer->IsDone()) return false;
    finished = true;
    // Any other ending leaves the country empty.
    if (transfer->Succeeded() && transfer->StatusCode() >= 200 && transfer->StatusCode() < 300)
        countryCode = ParseCountryCode(transfer->Body());
    transfer.reset();
    return true;
}

}  // namespace platform
