#pragma once

#include <filesystem>

namespace engine {

// Makes what was just written to the data folder outlast the run. The desktop's files are on
// disk once written (the atomic write syncs them); the browser's data folder lives in the page's
// memory and is copied to the page's own store (IndexedDB) here, so a closed tab loses nothing.
// Called after every save; cheap to call often (the page coalesces the copies).
void SyncDataFolder();

}  // namespace engine
