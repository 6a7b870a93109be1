/*
 * Picks the first usable location for saved data and tries to create it, treating an empty
 * override or variable as absent.
 */
#include "engine/DataFolder.h"

#include <cstdlib>
#include <system_error>

namespace engine {

std::filesystem::path DataFolder::Locate(const std::optional<std::filesystem::path>& override_) {
    namespace fs = std::filesystem;
    fs::path folder;
    if (override_ && !override_->empty()) {
        folder = *override_;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        folder = fs::path(xdg) / "tessara";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        folder = fs::path(home) / ".local" / "share" / "tessara";
    } else {
        folder = fs::temp_directory_path() / "tessara";
    }
    // With an error code, create_directories reports failure without throwing for it; the path is
    // returned even if the folder could not be made.
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

}  // namespace engine
