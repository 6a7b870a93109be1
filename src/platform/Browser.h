#pragma once

#include <functional>
#include <string>

namespace platform {

// Opens addresses in the system browser. The address is handed to the desktop's opener as one
// program argument, never through a shell. Headless runs (the dummy or offscreen video driver, as
// in tests) open nothing unless told otherwise; tests may install a stand-in that records.
class Browser {
public:
    using Opener = std::function<bool(const std::string& url)>;

    // False when the address is refused (empty, or looking like an option) or the opener could
    // not be started.
    static bool Open(const std::string& url);

    // Replaces the opener (an empty one restores the default choice above).
    static void SetOpener(Opener opener);
    // A stand-in that opens nothing and answers true.
    static void UseNoOpOpener();
    // The desktop's opener even in a headless run.
    static void UseSystemOpener();

    // The run has no screen a browser could appear on.
    [[nodiscard]] static bool IsHeadless();

private:
    static bool OpenWithSystem(const std::string& url);
};

}  // namespace platform
