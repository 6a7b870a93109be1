#pragma once

#include <filesystem>

#include "app/CommandLine.h"

// The program's options for a test's run of the whole game: no window, frames on a virtual clock
// (--fast), on the given data folder. Callers add what their run needs (--offline, --server, ...).
inline CommandLine::Options HeadlessGame(const std::filesystem::path& dataDir) {
    CommandLine::Options o;
    o.headless = true;
    o.fast = true;
    o.dataDir = dataDir;
    return o;
}
