#pragma once

#include <cstdint>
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
// line and the game carries on. The file is never written through a link, and it is moved to
// "attribution-events.1.jsonl" before it would pass "attribution_events_max_bytes".
class AttributionDesktop : public Attribution {
public:
    static constexpr const char* FILE_NAME = "attribution-events.jsonl";
    static constexpr const char* PREF_INSTALLED = "attribution_installed";
    static constexpr const char* ROTATED_FILE_NAME = "attribution-events.1.jsonl";
    static constexpr const char* MAX_FILE_BYTES_SETTING = "attribution_events_max_bytes";
    static constexpr std::uintmax_t DEFAULT_MAX_FILE_BYTES = 256 * 1024;

    AttributionDesktop(std::filesystem::path dataDir, engine::Prefs* store) : dir(std::move(dataDir)), prefs(store) {}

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
