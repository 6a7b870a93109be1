#pragma once

#include <filesystem>

#include "engine/art/ArtCache.h"

namespace engine {
class App;
}

namespace engine::art {

// Draws every sprite and synthesises every sound.
[[nodiscard]] Art MakeArt();
// The art from the data folder's cache when it holds this build's art intact; otherwise made
// again and the cache rewritten.
[[nodiscard]] Art LoadOrMakeArt(const std::filesystem::path& dataDir);

// Registers the drawn sprites and the synthesised sounds with an application, from the cache in
// its data folder when it can. What the app already holds is left as it is.
void LoadInto(engine::App& app);

}  // namespace engine::art
