#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The game's sounds, synthesised once at start-up so the game ships no audio files.
//
// | id              | length  | sound                                                 |
// |-----------------|---------|-------------------------------------------------------|
// | btn-click       | 40 ms   | short bright tick                                     |
// | put             | 90 ms   | soft wooden thud with a pop                           |
// | level-completed | 0.8 s   | rising arpeggio C - E - G - C with bell tones         |
// | complete        | 0.5 s   | two-note chime                                        |
// | bgm             | 12 s    | quiet looping pad, bass and plucked arpeggio (loops)  |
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

[[nodiscard]] std::vector<Sound> SynthesiseSounds(int sampleRate = 44100);

// The sound as the bytes of a WAV file (16-bit PCM, mono), for audio libraries that load from memory
// and convert to the device's format themselves.
[[nodiscard]] std::vector<std::uint8_t> ToWav(const Sound& sound);

}  // namespace engine::art
