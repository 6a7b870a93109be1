#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// A stream of mono samples in -1 .. 1 that the mixer pulls as it plays: a piece of music, made as
// it sounds, or a clip played round and round.
class MusicSource {
public:
    virtual ~MusicSource() = default;
    // Fills out[0 .. frames) at the rate the source was made for.
    virtual void Render(float* out, int frames) = 0;
    // A bound on |sample| of everything the source will ever produce.
    [[nodiscard]] virtual float Peak() const = 0;
};

// A registered clip as music: its samples again and again, with no gap.
class ClipLoop final : public MusicSource {
public:
    ClipLoop(std::shared_ptr<const std::vector<float>> clip, float clipPeak)
        : samples(std::move(clip)), peak(clipPeak) {}
    void Render(float* out, int frames) override {
        const std::size_t n = samples ? samples->size() : 0;
        for (int i = 0; i < frames; ++i) {
            out[i] = n ? (*samples)[position] : 0.0f;
            if (n && ++position >= n) position = 0;
        }
    }
    [[nodiscard]] float Peak() const override { return peak; }

private:
    std::shared_ptr<const std::vector<float>> samples;
    float peak;
    std::size_t position = 0;
};

}  // namespace engine
