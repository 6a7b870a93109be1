/*
 * Gets the art a request asks for and hands it to the app's sprites and audio. LoadInto goes
 * through LoadOrMakeArt, which tries the cache file first and otherwise has MakeArt produce the
 * art, then stores it for the next start.
 */
#include "engine/art/ArtLoader.h"

#include <thread>

#include "engine/App.h"
#include "engine/ThreadBudget.h"
#include "engine/art/ArtCache.h"

namespace engine::art {

Art MakeArt(const ArtRequest& request) {
    Art art;
    if (ThreadBudget() <= 1) {
        art.sprites = BuildSprites(request);
        art.sounds = SynthesiseSounds(request.sounds);
        return art;
    }
    // The sounds are made beside the sprites (which use a few threads of their own).
    std::thread sounds([&art, &request] { art.sounds = SynthesiseSounds(request.sounds); });
    // The two threads fill different members of art, so no lock is needed; the join must come
    // before the return, as the lambda holds references to art and request.
    art.sprites = BuildSprites(request);
    sounds.join();
    return art;
}

Art LoadOrMakeArt(const std::filesystem::path& dataDir, const ArtRequest& request) {
    const auto file = dataDir / ArtCache::FILE_NAME;
    const std::uint64_t version = ArtCache::VersionFor(request);
    if (auto cached = ArtCache::Load(file, version)) return std::move(*cached);
    Art art = MakeArt(request);
    // A cache that cannot be written only costs the next start its time.
    (void)ArtCache::Store(file, version, art);
    return art;
}

void LoadInto(engine::App& app, const ArtRequest& request) {
    Art art = LoadOrMakeArt(app.DataDir(), request);
    if (app.GetSprites().Count() == 0) {
        for (auto& s : art.sprites) {
            const auto b = static_cast<float>(s.border);
            app.GetSprites().Register(s.name, std::move(s.bitmap), engine::SpriteBorder{b, b, b, b});
        }
    }
    for (auto& sound : art.sounds) {
        // An id already registered keeps its clip, so a repeated call adds just the missing
        // sounds.
        if (app.GetAudio().Has(sound.id)) continue;
        engine::SoundClip clip;
        clip.sampleRate = sound.sampleRate;
        clip.channels = 1;
        clip.samples = std::move(sound.samples);
        app.GetAudio().Register(sound.id, std::move(clip));
    }
}

}  // namespace engine::art
