#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// Sound as 16-bit signed PCM, interleaved when stereo.
struct SoundClip {
    int sampleRate = 44100;
    int channels = 1;
    std::vector<std::int16_t> samples;
};

}  // namespace engine
