/*
 * Turns a request into the text that identifies its client, and answers whether a disk is short of
 * space; the two share no state. ClientKey chooses the address, from the header or the connection,
 * and passes it through NetworkKey, so both sources give keys of the same form.
 */
#include "ClientAddress.h"

#include <arpa/inet.h>
#include <sys/statvfs.h>

#include <chrono>
#include <cstring>

namespace backend {

namespace {
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string NetworkKey(std::string address) {
    in6_addr v6{};
    if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), &v6) != 1)
        return address;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        char v4[INET_ADDRSTRLEN];
        return inet_ntop(AF_INET, &v6.s6_addr[12], v4, sizeof v4) ? std::string(v4) : address;
    }
    std::memset(&v6.s6_addr[8], 0, 8);
    char text[INET6_ADDRSTRLEN];
    if (!inet_ntop(AF_INET6, &v6, text, sizeof text)) return address;
    return std::string(text) + "/64";
}
}  // namespace

std::string ClientKey(const httplib::Request& req, std::string_view trustedProxy) {
    if (!trustedProxy.empty() && req.remote_addr == trustedProxy && req.has_header("X-Forwarded-For")) {
        const std::string chain = req.get_header_value("X-Forwarded-For");
        auto comma = chain.rfind(',');
        auto last = Trimmed(std::string_view(chain).substr(comma == std::string::npos ? 0 : comma + 1));
        // An empty or overlong last entry falls through to the connection's own address, which
        // here is the proxy's.
        if (!last.empty() && last.size() <= INET6_ADDRSTRLEN) return NetworkKey(std::string(last));
    }
    return NetworkKey(req.remote_addr);
}

bool DiskReserve::Low() {
    if (folder.empty() || reserve == 0) return false;
    auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count();
    // Held during the disk query too, so callers arriving together wait and then reuse one answer.
    std::lock_guard lock(mutex);
    if (nowMs - lookedAtMs >= 1000) {
        lookedAtMs = nowMs;
        struct statvfs fs {};
        // A disk that cannot be asked is taken as full: writing on would be a guess.
        low = ::statvfs(folder.c_str(), &fs) != 0 ||
              static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_frsize) < reserve;
    }
    return low;
}

}  // namespace backend
