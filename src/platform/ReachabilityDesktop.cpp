/*
 * Looks up the server's host name on a detached thread and leaves 1 or 0 in the shared probe.
 */
#include <netdb.h>
#include <sys/socket.h>

#include <thread>

#include "platform/ReachabilityProbe.h"

namespace platform {

const char* const Reachability::Probe::FAILURE = "server host does not resolve";

void Reachability::Resolve(std::shared_ptr<Probe> probe, std::string host) {
    // The thread owns its share of the probe, so it may finish late.
    std::thread([p = std::move(probe), name = std::move(host)] {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        int rc = getaddrinfo(name.c_str(), nullptr, &hints, &found);
        if (found) freeaddrinfo(found);
        p->result = rc == 0 ? 1 : 0;
    }).detach();
}

}  // namespace platform
