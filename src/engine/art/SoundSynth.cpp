#include "engine/art/SoundSynth.h"
#include "engine/art/ArtStamps.h"
#include "engine/art/Phasor.h"
#include "engine/AudioWav.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine::art {

namespace {

constexpr double TWO_PI = 6.283185307179586;


double NoteHz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// A mono float track; notes are mixed in, then the whole is scaled to 16 bits.
class Track {
public:
    Track(int sampleRate, double seconds, bool wraps)
        : rate(sampleRate),
          wrap(wraps),
          data(static_cast<std::size_t>(std::lround(seconds * sampleRate)), 0.0) {}

    // A note of partials (frequency ratio, gain) with a linear attack and an exponential decay of time
    // constant tau, ended by a short release at `length`. Looping tracks wrap notes that run past the
    // end back to the start, so the loop has no seam.
    void AddBell(double start, double hz, double gain, double attack, double tau, double length,
                 const std::vector<std::pair<double, double>>& partials) {
        const long first = std::lround(start * rate);
        const long count = std::lround(length * rate);
        const double release = std::min(0.03, length * 0.3);
        const long attackEnd = std::max(1L, std::lround(attack * rate));
        const long releaseStart = count - std::max(1L, std::lround(release * rate));
        for (const auto& [ratio, partialGain] : partials) {
            const double f = hz * ratio;
            if (f * 2 >= rate) continue;  // above the Nyquist limit it would only alias
            // Higher partials die away faster, as they do on struck metal.
            const double partialTau = tau / std::max(1.0, ratio * 0.7);
            Phasor osc(f, rate);
            const double level = gain * partialGain;
            const double decay = std::exp(-1.0 / (partialTau * rate));
            double env = 1.0;
            long index = Wrap(first);
            for (long i = 0; i < count; ++i) {
                double shaped = env * level;
                if (i < attackEnd) shaped *= static_cast<double>(i) / attackEnd;
                if (i > releaseStart) shaped *= static_cast<double>(count - i) / (count - releaseStart);
                Add(index, osc.Value() * shaped);
                index = Next(index);
                env *= decay;
                osc.Advance();
            }
        }
    }

    // A held note: slow attack, flat sustain, slow release.
    void AddPad(double start, double hz, double gain, double attack, double hold, double release) {
        const long first = std::lround(start * rate);
        const double length = attack + hold + release;
        const long count = std::lround(length * rate);
        Phasor p1(hz, rate), p3(hz * 3.0, rate);
        long index = Wrap(first);
        for (long i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / rate;
            double env = 1.0;
            if (t < attack)
                env = SmoothStep(t / attack);
            else if (t > attack + hold)
                env = SmoothStep(1.0 - (t - attack - hold) / release);
            Add(index, (p1.Value() + 0.12 * p3.Value()) * env * gain);
            index = Next(index);
            p1.Advance();
            p3.Advance();
        }
    }

    // A sine whose pitch glides exponentially from hz0 to hz1, decaying with time constant tau.
    void AddSweep(double start, double hz0, double hz1, double gain, double attack, double tau,
                  double length) {
        const long first = std::lround(start * rate);
        const long count = std::lround(length * rate);
        double phase = 0.0;
        double hz = hz0;
        const double glide = std::pow(hz1 / hz0, 1.0 / std::max(1L, count));
        const double decay = std::exp(-1.0 / (tau * rate));
        double env = 1.0;
        long index = Wrap(first);
        for (long i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / rate;
            Add(index, std::sin(phase) * env * (t < attack ? t / attack : 1.0) * gain);
            index = Next(index);
            phase += TWO_PI * hz / rate;
            hz *= glide;
            env *= decay;
        }
    }

    // Fades the last `seconds` to silence so a one-shot never ends on a click.
    void FadeOut(double seconds) {
        const long n = std::min<long>(static_cast<long>(data.size()), std::lround(seconds * rate));
        for (long i = 0; i < n; ++i) data[data.size() - 1 - i] *= static_cast<double>(i) / n;
    }

    // Scales the track so its loudest sample sits at `peak` of full scale.
    [[nodiscard]] std::vector<std::int16_t> ToPcm(double peak) const {
        double maxAbs = 0.0;
        for (double v : data) maxAbs = std::max(maxAbs, std::fabs(v));
        const double gain = maxAbs > 0 ? peak * 32767.0 / maxAbs : 0.0;
        std::vector<std::int16_t> out(data.size());
        for (std::size_t i = 0; i < data.size(); ++i)
            out[i] =
                static_cast<std::int16_t>(std::clamp(std::floor(data[i] * gain + 0.5), -32767.0, 32767.0));
        return out;
    }

private:
    static double SmoothStep(double x) {
        x = std::clamp(x, 0.0, 1.0);
        return x * x * (3.0 - 2.0 * x);
    }

    // Sample positions: a looping track folds any position into the loop; a one-shot keeps it as it
    // is and drops samples outside.
    [[nodiscard]] long Wrap(long index) const {
        const long n = static_cast<long>(data.size());
        return wrap && n > 0 ? ((index % n) + n) % n : index;
    }
    [[nodiscard]] long Next(long index) const {
        ++index;
        return wrap && index >= static_cast<long>(data.size()) ? 0 : index;
    }
    void Add(long index, double value) {
        if (index < 0 || index >= static_cast<long>(data.size())) return;
        data[static_cast<std::size_t>(index)] += value;
    }

    int rate;
    bool wrap;
    std::vector<double> data;
};

const std::vector<std::pair<double, double>> BELL = {{1.0, 1.0}, {2.0, 0.35}, {3.0, 0.12}, {4.2, 0.05}};
const std::vector<std::pair<double, double>> CHIME = {{1.0, 1.0}, {2.76, 0.30}, {5.4, 0.10}};
const std::vector<std::pair<double, double>> PLUCK = {{1.0, 1.0}, {2.0, 0.18}};

Sound Click(int rate) {
    Track t(rate, 0.040, false);
    t.AddSweep(0.0, 1900.0, 1150.0, 1.0, 0.0008, 0.008, 0.040);
    t.AddSweep(0.0, 4200.0, 3000.0, 0.25, 0.0004, 0.003, 0.015);
    t.FadeOut(0.008);
    return {"btn-click", rate, t.ToPcm(0.55), false};
}

Sound Put(int rate) {
    Track t(rate, 0.090, false);
    t.AddSweep(0.0, 260.0, 110.0, 1.0, 0.002, 0.028, 0.090);
    t.AddSweep(0.0, 880.0, 620.0, 0.35, 0.001, 0.010, 0.040);
    t.FadeOut(0.015);
    return {"put", rate, t.ToPcm(0.70), false};
}

Sound LevelCompleted(int rate) {
    Track t(rate, 0.80, false);
    const int notes[] = {72, 76, 79, 84};  // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i) {
        const bool last = i == 3;
        t.AddBell(0.09 * i, NoteHz(notes[i]), last ? 1.0 : 0.8, 0.004, last ? 0.30 : 0.16, 0.80 - 0.09 * i,
                  BELL);
    }
    // A soft fifth under the last note to close the phrase.
    t.AddBell(0.27, NoteHz(67), 0.35, 0.02, 0.30, 0.53, BELL);
    t.FadeOut(0.06);
    return {"level-completed", rate, t.ToPcm(0.75), false};
}

Sound Complete(int rate) {
    Track t(rate, 0.50, false);
    t.AddBell(0.00, NoteHz(79), 0.8, 0.003, 0.16, 0.50, CHIME);  // G5
    t.AddBell(0.07, NoteHz(86), 0.7, 0.003, 0.18, 0.43, CHIME);  // D6
    t.FadeOut(0.05);
    return {"complete", rate, t.ToPcm(0.70), false};
}

// Four bars of C - G - Am - F, three seconds each: a pad, a soft bass and a plucked arpeggio.
Sound Music(int rate) {
    constexpr double BAR = 3.0;
    Track t(rate, BAR * 4, true);
    const int chords[4][3] = {{60, 64, 67}, {59, 62, 67}, {60, 64, 69}, {60, 65, 69}};
    const int roots[4] = {48, 43, 45, 41};
    for (int c = 0; c < 4; ++c) {
        const double start = c * BAR;
        for (int note : chords[c]) t.AddPad(start - 0.4, NoteHz(note), 0.16, 0.8, BAR - 0.8, 0.8);
        t.AddBell(start, NoteHz(roots[c]), 0.35, 0.02, 0.9, 2.2, PLUCK);
        t.AddBell(start + BAR * 0.5, NoteHz(roots[c]), 0.22, 0.02, 0.7, 1.4, PLUCK);
        // Eighth notes rising through the chord an octave up.
        const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        for (int k = 0; k < 8; ++k) {
            const int note = chords[c][pattern[k]] + 12;
            t.AddBell(start + k * BAR / 8, NoteHz(note), k % 2 == 0 ? 0.16 : 0.11, 0.006, 0.30, 0.9, PLUCK);
        }
    }
    return {"bgm", rate, t.ToPcm(0.30), true};
}

Sound Snap(int rate) {
    Track t(rate, 0.18, false);
    t.AddSweep(0.0, 700.0, 1250.0, 0.9, 0.0008, 0.012, 0.050);
    t.AddBell(0.025, NoteHz(91), 0.45, 0.002, 0.05, 0.155, CHIME);  // G6
    t.FadeOut(0.03);
    return {"snap", rate, t.ToPcm(0.65), false};
}

Sound Swoosh(int rate) {
    Track t(rate, 0.26, false);
    t.AddSweep(0.0, 820.0, 240.0, 1.0, 0.03, 0.09, 0.26);
    t.AddSweep(0.0, 1640.0, 480.0, 0.25, 0.03, 0.05, 0.20);
    t.FadeOut(0.06);
    return {"fly-home", rate, t.ToPcm(0.55), false};
}

Sound CoinDrop(int rate) {
    Track t(rate, 0.32, false);
    t.AddBell(0.00, NoteHz(95), 0.7, 0.001, 0.05, 0.10, CHIME);   // B6
    t.AddBell(0.07, NoteHz(100), 0.8, 0.001, 0.09, 0.25, CHIME);  // E7
    t.FadeOut(0.05);
    return {"coin", rate, t.ToPcm(0.55), false};
}

}  // namespace

Sound Synthesise(SoundRecipe recipe, std::string id, int sampleRate) {
    const int rate = std::clamp(sampleRate, 8000, 192000);
    Sound out;
    switch (recipe) {
        case SoundRecipe::Tick: out = Click(rate); break;
        case SoundRecipe::Thud: out = Put(rate); break;
        case SoundRecipe::Arpeggio: out = LevelCompleted(rate); break;
        case SoundRecipe::Chime: out = Complete(rate); break;
        case SoundRecipe::Pad: out = Music(rate); break;
        case SoundRecipe::Snap: out = Snap(rate); break;
        case SoundRecipe::Swoosh: out = Swoosh(rate); break;
        case SoundRecipe::Coin: out = CoinDrop(rate); break;
        default: out.sampleRate = rate; break;  // outside the enumeration: silence
    }
    out.id = std::move(id);
    return out;
}

std::vector<Sound> SynthesiseSounds(const std::vector<SoundRequest>& sounds, int sampleRate) {
    std::vector<Sound> out;
    out.reserve(sounds.size());
    std::vector<std::string> seen;
    for (const SoundRequest& s : sounds) {
        // An id given twice is made once: the first recipe wins, as a registry would keep it.
        if (std::find(seen.begin(), seen.end(), s.id) != seen.end()) continue;
        seen.push_back(s.id);
        out.push_back(Synthesise(s.recipe, s.id, sampleRate));
    }
    return out;
}

std::vector<std::uint8_t> ToWav(const Sound& sound) {
    return engine::EncodeWav(sound.samples.data(), sound.samples.size(), 1, sound.sampleRate);
}

}  // namespace engine::art

namespace engine::art::stamps {
const char* const SOUND_SYNTH = __DATE__ " " __TIME__;
}
