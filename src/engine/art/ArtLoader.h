#pragma once

#include <filesystem>

#include "engine/art/ArtCache.h"
#include "engine/art/ArtRequest.h"

namespace engine {
class App;
}

namespace engine::art {

// Draws every requested sprite (and the stock ones) and synthesises every requested sound.
[[nodiscard]] Art MakeArt(const ArtRequest& request);
// The art from the data folder's cache when it holds this build's art for this request intact;
// otherwise made again and the cache rewritten.
[[nodiscard]] Art LoadOrMakeArt(const std::filesystem::path& dataDir, const ArtRequest& request);

// Registers the drawn sprites and the synthesised sounds with an application, from the cache in
// its data folder when it can. What the app already holds is left as it is.
void LoadInto(engine::App& app, const ArtRequest& request);

}  // namespace engine::art
