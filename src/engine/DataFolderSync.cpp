#include "engine/DataFolderSync.h"

namespace engine {

// The desktop's data folder is on disk: the write already made it last.
void SyncDataFolder() {}

}  // namespace engine
