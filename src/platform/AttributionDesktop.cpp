/*
 * Turns one start-up call into at most two records. Init decides which events are due, and Record
 * sends each to the app-events layer or, when there is none, appends it as a JSON line. Record
 * reads the user id as it runs, so SetCustomUserId has to come before Init.
 */
#include "platform/AttributionDesktop.h"

#include <chrono>
#include <ctime>

#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "engine/DataFolderFile.h"
#include "engine/Prefs.h"
#include "engine/Digest.h"
#include "platform/AppEvents.h"
#include "tables/Settings.h"

namespace platform {

std::string Attribution::HashedUserId(const std::string& deviceId) {
    return engine::Sha256Hex(deviceId);
}

void AttributionDesktop::Record(const char* event) {
    if (AppEvents* events = AppEvents::Instance()) {
        events->LogAppEvent(std::string("attribution_") + event, 0.0, {{"user_id", userId}});
        return;
    }
    auto now = std::chrono::system_clock::now();
    if (engine::App* app = engine::App::CurrentOrNull()) now = app->GetClock().UtcNow();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char at[32];
    std::strftime(at, sizeof at, "%Y-%m-%dT%H:%M:%SZ", &tm);
    nlohmann::ordered_json line = {{"event", event}, {"user_id", userId}, {"at", at}};
    // Passing ec keeps a failed folder creation from throwing; it is not looked at, and the append
    // is tried regardless.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // One whole line per write, appended; the log is rotated before it passes its cap.
    const std::uintmax_t cap = tables::Settings::Instance().GetSize(MAX_FILE_BYTES_SETTING, DEFAULT_MAX_FILE_BYTES);
    engine::DataFolderFile::AppendLine(EventsFile(), dir / ROTATED_FILE_NAME, line.dump() + "\n", cap);
}

void AttributionDesktop::Init() {
    if (initialized) return;  // one first open per run
    initialized = true;
    if (prefs && prefs->GetString(PREF_INSTALLED, "").empty()) {
        Record("install");
        // Set after recording, so a run that stops between the two steps records the install again
        // instead of losing it.
        prefs->SetString(PREF_INSTALLED, "true");
    }
    Record("first_open");
}

}  // namespace platform
