#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <iostream>

#include "SoundSet.h"
#include "engine/Audio.h"
#include "engine/art/MusicScore.h"
#include "engine/art/ScorePlayer.h"
#include "engine/art/SoundSynth.h"

namespace {

using engine::art::MusicMood;

// The mixer's rate for these checks: low, so a recording of minutes is quick to make and search.
constexpr int RATE = 8000;

void Fft(std::vector<std::complex<double>>& a, bool inverse) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2 * M_PI / static_cast<double>(len) * (inverse ? 1 : -1);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

struct Repetition {
    double lag = 0;          // seconds
    double similarity = 0;   // normalised autocorrelation at that lag
};

// The strongest self-similarity of a signal at a lag between minLag and maxLag seconds: the
// autocorrelation, each lag normalised by the energy of the two stretches it compares.
Repetition StrongestRepetition(const std::vector<float>& x, int rate, double minLag, double maxLag) {
    std::size_t size = 1;
    while (size < 2 * x.size()) size <<= 1;
    std::vector<std::complex<double>> a(size);
    for (std::size_t i = 0; i < x.size(); ++i) a[i] = x[i];
    Fft(a, false);
    for (auto& v : a) v = std::norm(v);
    Fft(a, true);
    std::vector<double> energy(x.size() + 1, 0.0);  // prefix sums of x^2
    for (std::size_t i = 0; i < x.size(); ++i) energy[i + 1] = energy[i] + static_cast<double>(x[i]) * x[i];
    Repetition best;
    const auto first = static_cast<std::size_t>(minLag * rate);
    const auto last = std::min(x.size() - 1, static_cast<std::size_t>(maxLag * rate));
    for (std::size_t lag = first; lag <= last; ++lag) {
        const double head = energy[x.size() - lag];
        const double tail = energy[x.size()] - energy[lag];
        if (head <= 0 || tail <= 0) continue;
        const double r = a[lag].real() / static_cast<double>(size) / std::sqrt(head * tail);
        if (r > best.similarity) best = {static_cast<double>(lag) / rate, r};
    }
    return best;
}

// What the mixer makes of a piece over `seconds`, mono, halved in rate (pairs averaged).
std::vector<float> RecordMusic(engine::Audio& audio, const std::string& id, double seconds) {
    audio.PlayMusic(id);
    audio.StartRecording(seconds);
    audio.Advance(seconds);
    const auto stereo = audio.StopRecording();
    std::vector<float> out;
    out.reserve(stereo.size() / 4);
    for (std::size_t i = 0; i + 3 < stereo.size(); i += 4)
        out.push_back((stereo[i] + stereo[i + 1] + stereo[i + 2] + stereo[i + 3]) / (4.0f * 32768.0f));
    return out;
}

TEST(MusicTest, ARecordingOfTheHomeMusicDoesNotRepeatWithinAMinute) {
    engine::Audio audio;
    ASSERT_TRUE(audio.OpenOffline(RATE));
    audio.RegisterMusic("home", [](int rate) {
        return std::make_unique<engine::art::ScorePlayer>(engine::art::Compose(MusicMood::Home), rate);
    });
    // The music this game once had, a clip of four bars round and round: the check must find it.
    for (auto& s : engine::art::SynthesiseSounds({{"loop", engine::art::SoundRecipe::Pad}}, RATE))
        audio.Register(s.id, engine::SoundClip{s.sampleRate, 1, std::move(s.samples)});

    const Repetition loop = StrongestRepetition(RecordMusic(audio, "loop", 150.0), RATE / 2, 1.0, 60.0);
    EXPECT_GT(loop.similarity, 0.95);
    EXPECT_NEAR(loop.lag, 12.0, 0.01);

    audio.StopMusic();
    const auto home = RecordMusic(audio, "home", 150.0);
    ASSERT_EQ(home.size(), 150u * RATE / 2);
    const Repetition found = StrongestRepetition(home, RATE / 2, 1.0, 60.0);
    std::cout << "[ info ] home music: strongest repetition " << found.similarity << " at " << found.lag
              << " s (the looped clip: " << loop.similarity << " at " << loop.lag << " s)\n";
    EXPECT_LT(found.similarity, 0.5) << "at a lag of " << found.lag << " s";
}

TEST(MusicTest, EveryPieceRunsTwoMinutesBeforeItRepeatsAndStaysUnderItsCeiling) {
    for (MusicMood mood : {MusicMood::Home, MusicMood::Play, MusicMood::Calm}) {
        SCOPED_TRACE(static_cast<int>(mood));
        const engine::art::Score score = engine::art::Compose(mood);
        EXPECT_GE(score.seconds, 120.0);
        EXPECT_EQ(score.notes, engine::art::Compose(mood).notes) << "the same seed, the same piece";
        // A few seconds around the restart: the tones of the end carry over with no gap or jump.
        engine::art::ScorePlayer player(score, RATE);
        std::vector<float> out(static_cast<std::size_t>(score.seconds * RATE) + RATE * 3);
        player.Render(out.data(), static_cast<int>(out.size()));
        float peak = 0, tailLevel = 0;
        for (float v : out) peak = std::max(peak, std::fabs(v));
        for (std::size_t i = out.size() - RATE * 3; i < out.size(); ++i) tailLevel = std::max(tailLevel, std::fabs(out[i]));
        EXPECT_LE(peak, engine::art::ScorePlayer::PEAK);
        EXPECT_GT(peak, engine::art::ScorePlayer::PEAK * 0.5f) << "too quiet";
        EXPECT_GT(tailLevel, 0.01f) << "silent after the restart";
    }
}

}  // namespace
