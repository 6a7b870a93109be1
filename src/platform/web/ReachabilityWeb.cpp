#include <emscripten.h>

#include "platform/ReachabilityProbe.h"

namespace platform {

const char* const Reachability::Probe::FAILURE = "the browser is offline";

// A page cannot resolve a name; what it knows is whether the browser is online. The answer is
// taken over at the next Poll, as the desktop's is.
void Reachability::Resolve(std::shared_ptr<Probe> probe, std::string) {
    const int online = EM_ASM_INT({ return (typeof navigator === "undefined" || navigator.onLine) ? 1 : 0; });
    probe->result = online;
}

}  // namespace platform
