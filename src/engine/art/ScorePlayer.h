#pragma once

#include <cstddef>
#include <vector>

#include "engine/AudioSource.h"
#include "engine/art/MusicScore.h"

namespace engine::art {

// Plays a score as it is asked for samples, from its start and round again with no gap (tones still
// ringing at the end carry over the restart). Only the notes sounding are synthesised, so a piece
// of minutes costs a few voices' worth of work and no memory for its samples. The output goes
// through a soft limiter whose ceiling is PEAK, so the mixer can count on that bound.
class ScorePlayer final : public engine::MusicSource {
public:
    static constexpr float PEAK = 0.28f;

    ScorePlayer(Score score, int sampleRate);
    ~ScorePlayer() override;
    void Render(float* out, int frames) override;
    [[nodiscard]] float Peak() const override { return PEAK; }
    [[nodiscard]] int ActiveVoices() const;

private:
    struct Voice;
    void Start(const ScoreNote& note);
    void RenderVoices(float* out, int frames);

    Score score;
    int rate;
    std::vector<long> startFrames;
    long loopFrames;
    long frame = 0;
    std::size_t next = 0;
    std::vector<Voice> voices;
};

}  // namespace engine::art
