#include "engine/art/ArtLoader.h"

#include "engine/App.h"
#include "engine/art/SoundSynth.h"
#include "engine/art/SpriteFactory.h"

namespace engine::art {

void LoadInto(engine::App& app) {
    if (app.GetSprites().Count() == 0) {
        for (auto& s : BuildAllSprites()) {
            const auto b = static_cast<float>(s.border);
            app.GetSprites().Register(s.name, std::move(s.bitmap), engine::SpriteBorder{b, b, b, b});
        }
    }
    for (auto& sound : SynthesiseSounds()) {
        if (app.GetAudio().Has(sound.id)) continue;
        engine::SoundClip clip;
        clip.sampleRate = sound.sampleRate;
        clip.channels = 1;
        clip.samples = std::move(sound.samples);
        app.GetAudio().Register(sound.id, std::move(clip));
    }
}

}  // namespace engine::art
