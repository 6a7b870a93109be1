#pragma once

#include <functional>
#include <string>

namespace platform {

// Opens addresses in the system browser. The address is handed to the desktop's opener as one
// program argument, never through a shell. Tests install a stand-in that only records.
class Browser {
public:
    using Opener = std::function<bool(const std::string& url)>;

    // False when the address is refused (empty, or looking like an option) or the opener could
    // not be started.
    static bool Open(const std::string& url);

    // Replaces the system opener (an empty one restores it).
    static void SetOpener(Opener opener);
    // A stand-in that opens nothing and answers true.
    static void UseNoOpOpener();

private:
    static bool OpenWithSystem(const std::string& url);
};

}  // namespace platform
