#include "platform/Browser.h"

#include <cstdlib>
#include <mutex>

namespace platform {

namespace {
std::mutex openerLock;
Browser::Opener& CurrentOpener() {
    static Browser::Opener opener;
    return opener;
}
}  // namespace

bool Browser::Open(const std::string& url) {
    // An address starting with "-" would read as an option of the opener.
    if (url.empty() || url.front() == '-') return false;
    Opener opener;
    {
        std::lock_guard<std::mutex> lock(openerLock);
        opener = CurrentOpener();
    }
    if (opener) return opener(url);
    if (IsHeadless()) return true;
    return OpenWithSystem(url);
}

bool Browser::IsHeadless() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver) return false;
    std::string name(driver);
    return name == "dummy" || name == "offscreen";
}

void Browser::UseSystemOpener() {
    SetOpener([](const std::string& url) { return OpenWithSystem(url); });
}

void Browser::SetOpener(Opener opener) {
    std::lock_guard<std::mutex> lock(openerLock);
    CurrentOpener() = std::move(opener);
}

void Browser::UseNoOpOpener() {
    SetOpener([](const std::string&) { return true; });
}

}  // namespace platform
