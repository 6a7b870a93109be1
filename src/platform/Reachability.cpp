/*
 * Tracks whether the server can be reached. Start hands a probe for the host to Resolve, Poll
 * picks up the answer without waiting, and SetStatus tells the listeners; the status stays pending
 * until then.
 */
#include "platform/Reachability.h"

#include "platform/ReachabilityProbe.h"

namespace platform {

Reachability::Reachability() = default;
Reachability::~Reachability() = default;

std::string Reachability::HostOf(const std::string& url) {
    auto scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    std::string rest = url.substr(scheme + 3);
    // After the scheme, "user@host:8080/x" is cut to "user@host:8080", then "host:8080", then
    // "host"; "[::1]:80" gives "::1".
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[') {
        auto close = rest.find(']');
        return close == std::string::npos ? std::string() : rest.substr(1, close - 1);
    }
    return rest.substr(0, rest.find(':'));
}

void Reachability::Start(const std::string& serverUrl, bool forceOffline) {
    // An earlier probe is dropped first, so Poll no longer reads its answer.
    probe.reset();
    std::string host = HostOf(serverUrl);
    if (forceOffline) {
        SetStatus(NetStatus::Offline, "offline by request");
        return;
    }
    if (host.empty()) {
        SetStatus(NetStatus::Offline, "no server address");
        return;
    }
    SetStatus(NetStatus::PendingVerification);
    probe = std::make_shared<Probe>();
    Resolve(probe, host);
}

void Reachability::Poll() {
    if (!probe) return;
    int result = probe->result.load();
    // Below zero there is no answer yet, and the probe is kept for the next call.
    if (result < 0) return;
    probe.reset();
    if (result == 1)
        SetStatus(NetStatus::Verified);
    else
        SetStatus(NetStatus::Offline, Probe::FAILURE);
}

void Reachability::SetStatus(NetStatus value, std::string error) {
    lastError = std::move(error);
    // The error text is replaced even when the status stays the same, but listeners hear only
    // changes.
    if (value == status) return;
    status = value;
    for (const auto& listener : listeners) listener(status);
}

}  // namespace platform
