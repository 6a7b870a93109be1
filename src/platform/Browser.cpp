#include "platform/Browser.h"

#include <cstdlib>
#include <mutex>

#include "engine/App.h"

namespace platform {

namespace {
std::mutex openerLock;
struct InstalledOpener {
    Browser::Opener opener;
};
// The app's opener: a stand-in a test installs goes with its app.
Browser::Opener& CurrentOpener() {
    return engine::AppState<InstalledOpener>().opener;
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
