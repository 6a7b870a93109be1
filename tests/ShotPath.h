#pragma once

#include <cstdlib>
#include <filesystem>

// Where a test's picture goes: into TESSARA_SCREENSHOT_DIR when it is set, else into `fallback`
// (the test's own folder, removed with it).
inline std::filesystem::path ShotPath(const std::filesystem::path& fallback, const char* name) {
    const char* folder = std::getenv("TESSARA_SCREENSHOT_DIR");
    return (folder ? std::filesystem::path(folder) : fallback) / name;
}
