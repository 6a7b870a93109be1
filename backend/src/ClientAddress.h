#pragma once

#include <httplib.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace backend {

// The address a request came from, as the per-address limits key it. Behind a reverse proxy every
// connection comes from the proxy, which names the client as the last entry of X-Forwarded-For;
// that header is believed only on connections from trustedProxy (empty: from none), since anyone
// else can write anything in it. An IPv6 client is keyed by its /64 network, the block one
// subscriber is given.
[[nodiscard]] std::string ClientKey(const httplib::Request& req, std::string_view trustedProxy);

// Whether the free space of the store's disk has fallen below the reserve that is kept for the
// writes that matter most (payments, uploads). Looked at no more than once a second.
class DiskReserve {
public:
    // folder empty: the store is not on this machine, and the reserve is never low.
    DiskReserve(std::string reserveFolder, std::uint64_t reserveBytes)
        : folder(std::move(reserveFolder)), reserve(reserveBytes) {}
    [[nodiscard]] bool Low();

private:
    std::string folder;
    std::uint64_t reserve;
    std::mutex mutex;
    std::int64_t lookedAtMs = -1'000'000;
    bool low = false;
};

}  // namespace backend
