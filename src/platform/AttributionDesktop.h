#pragma once

#include <filesystem>
#include <string>

#include "platform/Attribution.h"

namespace engine {
class Prefs;
}

namespace platform {

// The desktop attribution: Init records the install (once per data folder) and the first open
// (once per app run) in the app-events log ("attribution_install", "attribution_first_open" with
// the user id) when that layer runs, else as JSON lines in "attribution-events.jsonl" in the data
// folder:
//   {"event":"install","user_id":"<hashed id>","at":"2026-12-24T09:30:00Z"}
// The preference "attribution_installed" remembers the install, so a damaged or removed events
// file never makes a second one. Writing is best effort: a folder that cannot be written loses the
// line and the game carries on.
class AttributionDesktop : public Attribution {
public:
    static constexpr const char* FILE_NAME = "attribution-events.jsonl";
    static constexpr const char* PREF_INSTALLED = "attribution_installed";

    AttributionDesktop(std::filesystem::path dataDir, engine::Prefs* prefs) : dir(std::move(dataDir)), prefs(prefs) {}

    void SetCustomUserId(const std::string& id) override { userId = id; }
    void Init() override;

    [[nodiscard]] const std::string& CustomUserId() const { return userId; }
    [[nodiscard]] bool IsInitialized() const { return initialized; }
    [[nodiscard]] std::filesystem::path EventsFile() const { return dir / FILE_NAME; }

private:
    void Record(const char* event);

    std::filesystem::path dir;
    engine::Prefs* prefs = nullptr;
    std::string userId;
    bool initialized = false;
};

}  // namespace platform
