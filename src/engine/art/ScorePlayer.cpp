#include "engine/art/ScorePlayer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/art/Phasor.h"

namespace engine::art {

namespace {

constexpr int MAX_PARTIALS = 4;
// The sum of the voices before the limiter: a full chord, bass and melody sit near the ceiling.
constexpr float MASTER = 0.55f;

double NoteHz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

struct Partial {
    double ratio;
    float gain;
};

// How each instrument sounds: its partials, how long the struck ones ring, how loud it sits.
struct Timbre {
    std::array<Partial, MAX_PARTIALS> partials;
    int count;
    double attack;   // seconds
    double tau;      // decay time constant of the first partial (0: held at a level, as a pad)
    double release;  // seconds after the key is let go
    float level;
};

Timbre TimbreOf(Instrument instrument) {
    switch (instrument) {
        case Instrument::Pad:
            return {{{{1.0, 1.0f}, {1.004, 0.6f}, {2.0, 0.22f}, {3.0, 0.06f}}}, 4, 0.7, 0.0, 0.9, 0.05f};
        case Instrument::Bass:
            return {{{{1.0, 1.0f}, {2.0, 0.35f}, {3.0, 0.12f}}}, 3, 0.01, 1.1, 0.12, 0.30f};
        case Instrument::Pluck:
            return {{{{1.0, 1.0f}, {2.0, 0.22f}, {3.0, 0.05f}}}, 3, 0.005, 0.32, 0.08, 0.11f};
        case Instrument::Bell:
            return {{{{1.0, 1.0f}, {2.0, 0.32f}, {3.0, 0.10f}, {4.2, 0.05f}}}, 4, 0.004, 0.75, 0.25, 0.17f};
        case Instrument::Keys:
            return {{{{1.0, 1.0f}, {2.0, 0.45f}, {3.0, 0.10f}}}, 3, 0.012, 1.3, 0.35, 0.16f};
    }
    return {{{{1.0, 1.0f}}}, 1, 0.01, 0.5, 0.1, 0.1f};
}


}  // namespace

struct ScorePlayer::Voice {
    std::array<Phasor, MAX_PARTIALS> osc;
    std::array<float, MAX_PARTIALS> amp{};
    std::array<float, MAX_PARTIALS> decay{};
    int partials = 0;
    long age = 0;
    long attack = 1;
    long releaseStart = 0;
    long length = 0;

    [[nodiscard]] bool Done() const { return age >= length; }

    void Render(float* out, int frames) {
        for (int i = 0; i < frames && age < length; ++i, ++age) {
            float env = age < attack ? static_cast<float>(age) / attack : 1.0f;
            if (age > releaseStart) env *= static_cast<float>(length - age) / (length - releaseStart);
            double s = 0;
            for (int p = 0; p < partials; ++p) {
                s += osc[p].Next() * amp[p];
                amp[p] *= decay[p];
            }
            out[i] += static_cast<float>(s) * env;
        }
    }
};

ScorePlayer::ScorePlayer(Score s, int sampleRate)
    : score(std::move(s)),
      rate(std::max(sampleRate, 1000)),
      loopFrames(std::max(1L, std::lround(score.seconds * rate))) {
    std::stable_sort(score.notes.begin(), score.notes.end(),
                     [](const ScoreNote& a, const ScoreNote& b) { return a.start < b.start; });
    startFrames.reserve(score.notes.size());
    for (const ScoreNote& n : score.notes)
        startFrames.push_back(std::clamp(std::lround(n.start * rate), 0L, loopFrames - 1));
}

ScorePlayer::~ScorePlayer() = default;

int ScorePlayer::ActiveVoices() const {
    return static_cast<int>(voices.size());
}

void ScorePlayer::Start(const ScoreNote& note) {
    const Timbre t = TimbreOf(note.instrument);
    const double hz = NoteHz(note.midi);
    Voice v;
    const double held = std::max(note.length, t.attack);
    // A struck tone rings for a few time constants after the key, however short the note.
    const double ring = t.tau > 0 ? std::max(held, std::min(3.0 * t.tau, held + 2.0)) : held;
    v.length = std::max(2L, std::lround((ring + t.release) * rate));
    v.attack = std::max(1L, std::lround(t.attack * rate));
    v.releaseStart = std::max(v.attack, v.length - std::max(1L, std::lround(t.release * rate)));
    for (int p = 0; p < t.count; ++p) {
        const double f = hz * t.partials[p].ratio;
        if (f * 2 >= rate) continue;  // above the Nyquist limit it would only alias
        v.osc[v.partials].Set(f, rate);
        v.amp[v.partials] = t.partials[p].gain * t.level * note.velocity;
        // Higher partials die away faster, as they do on struck strings and metal.
        const double tau = t.tau / std::max(1.0, t.partials[p].ratio * 0.7);
        v.decay[v.partials] = t.tau > 0 ? static_cast<float>(std::exp(-1.0 / (tau * rate))) : 1.0f;
        ++v.partials;
    }
    if (v.partials > 0) voices.push_back(v);
}

void ScorePlayer::RenderVoices(float* out, int frames) {
    for (Voice& v : voices) v.Render(out, frames);
    std::erase_if(voices, [](const Voice& v) { return v.Done(); });
}

void ScorePlayer::Render(float* out, int frames) {
    std::fill(out, out + std::max(frames, 0), 0.0f);
    int done = 0;
    while (done < frames) {
        while (next < startFrames.size() && startFrames[next] <= frame) Start(score.notes[next++]);
        // Up to the next note's start or the end of the piece, whichever comes first.
        long until = loopFrames;
        if (next < startFrames.size()) until = std::min(until, startFrames[next]);
        const int span = static_cast<int>(std::min<long>(frames - done, until - frame));
        RenderVoices(out + done, span);
        done += span;
        frame += span;
        if (frame >= loopFrames) {
            frame = 0;
            next = 0;
        }
    }
    // Soft limiter: never above the ceiling, and nearly linear well below it.
    for (int i = 0; i < frames; ++i) out[i] = PEAK * std::tanh(out[i] * MASTER / PEAK);
}

}  // namespace engine::art
