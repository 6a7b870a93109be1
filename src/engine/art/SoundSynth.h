#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/art/ArtRequest.h"

// Sounds synthesised once at start-up from recipes, so no audio files ship. The recipes are listed
// with their lengths in ArtRequest.h; a request names which sounds exist and under which ids.
namespace engine::art {

struct Sound {
    std::string id;
    int sampleRate = 44100;
    std::vector<std::int16_t> samples;  // mono
    bool loop = false;                  // music: meant to repeat without a gap

    [[nodiscard]] double Seconds() const {
        return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
    }
};

// One recipe under an id; the rate is kept within 8 000 .. 192 000 Hz.
[[nodiscard]] Sound Synthesise(SoundRecipe recipe, std::string id, int sampleRate = 44100);
// The requested sounds, in the request's order; an id given twice is made once (the first wins).
[[nodiscard]] std::vector<Sound> SynthesiseSounds(const std::vector<SoundRequest>& sounds,
                                                  int sampleRate = 44100);

// The sound as the bytes of a WAV file (16-bit PCM, mono), for audio libraries that load from memory
// and convert to the device's format themselves.
[[nodiscard]] std::vector<std::uint8_t> ToWav(const Sound& sound);

}  // namespace engine::art
