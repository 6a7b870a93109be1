#include "engine/art/MusicScore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace engine::art {

namespace {

// One stretch of a piece: which chords, and which of the parts play and how.
struct Section {
    int bars;
    std::array<int, 8> chords;  // scale degree (0 = the key's own chord) per bar, repeated past 8
    int figure;                 // broken-chord figure: -1 none, else an index into FIGURES
    bool melody;
    int octave;   // the melody's register, in octaves above middle C's
    int voicing;  // which inversion the pad holds
    int bass;     // -1 none, 0 whole notes, 1 root and fifth, 2 on the beats with a step
};

struct Plan {
    double bpm;
    int key;  // midi note of the tonic, below middle C
    bool minor;
    Instrument lead;
    std::vector<Section> sections;
};

constexpr int MAJOR[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int MINOR[7] = {0, 2, 3, 5, 7, 8, 10};

// Broken-chord figures in eighth notes: each value names a chord tone (0 root, 1 third, 2 fifth,
// 3 the root an octave up), -1 a rest.
const std::vector<std::array<int, 8>> FIGURES = {
    {0, 1, 2, 3, 2, 1, 2, 1},     // rising and falling
    {0, 2, 1, 2, 0, 2, 1, 2},     // alberti
    {3, 2, 1, 2, 3, 2, 1, 0},     // falling
    {0, -1, 2, 3, -1, 2, 1, -1},  // broken with rests
    {0, 2, 3, 2, 1, 2, 3, 2},     // rocking
};

// Melody rhythms within a bar, in eighths.
const std::vector<std::vector<int>> RHYTHMS = {
    {2, 2, 2, 2}, {3, 1, 2, 2}, {4, 2, 2}, {2, 2, 4}, {1, 1, 2, 4}, {6, 2}, {2, 1, 1, 2, 2}, {3, 3, 2},
};

class Composer {
public:
    Composer(const Plan& thePlan, std::uint32_t seed)
        : plan(thePlan), rng(seed), beat(60.0 / thePlan.bpm), bar(4 * 60.0 / thePlan.bpm) {}

    Score Run() {
        Score score;
        score.bpm = plan.bpm;
        double at = 0;
        for (const Section& s : plan.sections) {
            for (int b = 0; b < s.bars; ++b) Bar(s, b, at + b * bar, score.notes);
            at += s.bars * bar;
        }
        score.seconds = at;
        std::stable_sort(score.notes.begin(), score.notes.end(),
                         [](const ScoreNote& a, const ScoreNote& b) { return a.start < b.start; });
        return score;
    }

private:
    [[nodiscard]] int Degree(int degree) const {
        const int* scale = plan.minor ? MINOR : MAJOR;
        const int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
        return plan.key + 12 * octave + scale[degree - 7 * octave];
    }
    // The triad on a scale degree: root, third, fifth.
    [[nodiscard]] std::array<int, 3> Chord(int degree) const {
        return {Degree(degree), Degree(degree + 2), Degree(degree + 4)};
    }
    double Jitter(double amount) { return std::uniform_real_distribution<double>(-amount, amount)(rng); }
    float Velocity(float base) { return base * static_cast<float>(1.0 + Jitter(0.12)); }

    void Bar(const Section& s, int index, double start, std::vector<ScoreNote>& out) {
        const int degree = s.chords[index % 8];
        const auto chord = Chord(degree);
        Pad(s, chord, start, out);
        if (s.bass >= 0) Bass(s, chord, degree, start, out);
        if (s.figure >= 0) Figure(FIGURES[s.figure], chord, start, out);
        if (s.melody) Melody(s, chord, index, start, out);
    }

    void Pad(const Section& s, const std::array<int, 3>& chord, double start, std::vector<ScoreNote>& out) {
        for (int k = 0; k < 3; ++k) {
            // The inversion lifts the lower tones an octave; the pad sits just below middle C.
            const int note = chord[k] + (k < s.voicing % 3 ? 12 : 0);
            out.push_back({start + Jitter(0.01), bar * 0.98, note, Velocity(1.0f), Instrument::Pad});
        }
    }

    void Bass(const Section& s, const std::array<int, 3>& chord, int degree, double start,
              std::vector<ScoreNote>& out) {
        const int root = chord[0] - 12;
        switch (s.bass) {
            case 0:
                out.push_back({start, bar, root, Velocity(1.0f), Instrument::Bass});
                break;
            case 1:
                out.push_back({start, 2 * beat, root, Velocity(1.0f), Instrument::Bass});
                out.push_back({start + 2 * beat, 2 * beat, chord[2] - 24, Velocity(0.8f), Instrument::Bass});
                break;
            default:
                for (int q = 0; q < 4; ++q) {
                    const int note = q == 3 ? Degree(degree + 1) - 12 : (q == 2 ? chord[2] - 24 : root);
                    out.push_back(
                        {start + q * beat, beat, note, Velocity(q == 0 ? 1.0f : 0.7f), Instrument::Bass});
                }
        }
    }

    void Figure(const std::array<int, 8>& figure, const std::array<int, 3>& chord, double start,
                std::vector<ScoreNote>& out) {
        for (int e = 0; e < 8; ++e) {
            if (figure[e] < 0) continue;
            const int note = (figure[e] == 3 ? chord[0] + 12 : chord[figure[e]]) + 12;
            out.push_back({start + e * beat / 2 + Jitter(0.006), beat / 2, note,
                           Velocity(e % 2 == 0 ? 1.0f : 0.75f), Instrument::Pluck});
        }
    }

    // A walk over the scale that lands on chord tones on the strong beats and ends its phrases (every
    // fourth bar) on a long chord tone.
    void Melody(const Section& s, const std::array<int, 3>& chord, int index, double start,
                std::vector<ScoreNote>& out) {
        const bool phraseEnd = index % 4 == 3;
        std::vector<int> rhythm = phraseEnd ? std::vector<int>{2, 6} : RHYTHMS[Pick(RHYTHMS.size())];
        const int base = 7 * (s.octave + 1) + 2;  // scale steps above the key's tonic: from its third
        if (pitch < 0) pitch = base + 4;
        int eighth = 0;
        for (std::size_t n = 0; n < rhythm.size(); ++n) {
            const bool strong = eighth % 4 == 0;
            if (strong || (phraseEnd && n + 1 == rhythm.size()))
                pitch = NearestChordStep(chord, pitch);
            else
                pitch += std::uniform_int_distribution<int>(-2, 2)(rng);
            pitch = std::clamp(pitch, base, base + 9);
            // Now and then a rest, never on a phrase's last note.
            const bool rest = !phraseEnd && n > 0 && Pick(9) == 0;
            if (!rest)
                out.push_back({start + eighth * beat / 2 + Jitter(0.008), rhythm[n] * beat / 2, Degree(pitch),
                               Velocity(strong ? 1.0f : 0.8f), plan.lead});
            eighth += rhythm[n];
        }
    }

    [[nodiscard]] int NearestChordStep(const std::array<int, 3>& chord, int step) const {
        int best = step;
        int bestDistance = 99;
        for (int candidate = step - 3; candidate <= step + 3; ++candidate) {
            const int pc = ((Degree(candidate) - chord[0]) % 12 + 12) % 12;
            const int third = ((chord[1] - chord[0]) % 12 + 12) % 12;
            const int fifth = ((chord[2] - chord[0]) % 12 + 12) % 12;
            if (pc != 0 && pc != third && pc != fifth) continue;
            if (std::abs(candidate - step) < bestDistance) {
                bestDistance = std::abs(candidate - step);
                best = candidate;
            }
        }
        return best;
    }

    std::size_t Pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(rng);
    }

    const Plan& plan;
    std::mt19937 rng;
    double beat;
    double bar;
    int pitch = -1;
};

// Chord plans by scale degree (0 I, 1 ii, 2 iii, 3 IV, 4 V, 5 vi).
constexpr std::array<int, 8> P1 = {0, 4, 5, 3, 0, 4, 3, 4};
constexpr std::array<int, 8> P2 = {5, 3, 0, 4, 5, 3, 1, 4};
constexpr std::array<int, 8> P3 = {3, 0, 4, 5, 3, 0, 1, 4};
constexpr std::array<int, 8> P4 = {1, 4, 0, 5, 1, 4, 3, 3};
constexpr std::array<int, 8> P5 = {5, 2, 3, 0, 1, 5, 3, 4};
constexpr std::array<int, 8> OPEN = {0, 3, 0, 4, 0, 3, 0, 4};
constexpr std::array<int, 8> CLOSE = {3, 4, 0, 0, 3, 4, 0, 0};

Plan HomePlan() {
    return {92,
            53,
            false,
            Instrument::Bell,  // F major
            {{4, OPEN, 3, false, 0, 0, 0},
             {8, P1, 0, true, 0, 0, 0},
             {8, P2, 1, true, 1, 1, 1},
             {8, P1, 2, true, 0, 2, 1},
             {8, P5, -1, true, 0, 1, 0},
             {8, P2, 4, true, 1, 0, 2},
             {8, P3, 0, true, 0, 2, 1},
             {4, CLOSE, 3, false, 0, 0, 0}}};
}

Plan PlayPlan() {
    return {104,
            48,
            false,
            Instrument::Bell,  // C major
            {{4, OPEN, 1, false, 0, 1, 1},
             {8, P3, 0, true, 0, 0, 2},
             {8, P1, 4, true, 1, 2, 1},
             {8, P4, 1, true, 0, 1, 2},
             {8, P2, 3, true, 1, 0, 0},
             {8, P5, 2, true, 0, 2, 2},
             {8, P1, 0, true, 1, 1, 1},
             {8, P3, 4, true, 0, 0, 2},
             {4, CLOSE, 1, false, 0, 2, 0}}};
}

Plan CalmPlan() {
    return {72,
            50,
            false,
            Instrument::Keys,  // D major
            {{4, OPEN, -1, false, 0, 0, 0},
             {8, P2, 3, true, 0, 1, 0},
             {8, P4, -1, true, 0, 2, 0},
             {8, P1, 3, true, 1, 0, 1},
             {8, P5, 2, true, 0, 1, 0},
             {4, CLOSE, -1, false, 0, 2, 0}}};
}

}  // namespace

Score Compose(MusicMood mood, std::uint32_t seed) {
    switch (mood) {
        case MusicMood::Play:
            return Composer(PlayPlan(), seed).Run();
        case MusicMood::Calm:
            return Composer(CalmPlan(), seed).Run();
        case MusicMood::Home:
            break;
    }
    return Composer(HomePlan(), seed).Run();
}

}  // namespace engine::art
