#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "SoundSet.h"
#include "engine/Audio.h"
#include "engine/art/MusicScore.h"
#include "engine/art/ScorePlayer.h"
#include "engine/art/SoundSynth.h"

namespace {

using engine::art::MusicMood;

// The mixer's rate for these checks: low, so a recording of minutes is quick to make and search
// (the tones of the pieces lie well below its 2 kHz limit).
constexpr int RATE = 4000;

// An in-place radix-2 transform of (re, im); the size is a power of two.
void Fft(std::vector<double>& re, std::vector<double>& im, bool inverse) {
    const std::size_t n = re.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2 * M_PI / static_cast<double>(len) * (inverse ? 1 : -1);
        const double stepRe = std::cos(angle), stepIm = std::sin(angle);
        const std::size_t half = len / 2;
        for (std::size_t i = 0; i < n; i += len) {
            double wRe = 1, wIm = 0;
            for (std::size_t k = 0; k < half; ++k) {
                const std::size_t a = i + k, b = a + half;
                const double vRe = re[b] * wRe - im[b] * wIm;
                const double vIm = re[b] * wIm + im[b] * wRe;
                re[b] = re[a] - vRe;
                im[b] = im[a] - vIm;
                re[a] += vRe;
                im[a] += vIm;
                const double t = wRe * stepRe - wIm * stepIm;
                wIm = wRe * stepIm + wIm * stepRe;
                wRe = t;
            }
        }
    }
}

struct Repetition {
    double lag = 0;         // seconds
    double similarity = 0;  // normalised autocorrelation at that lag
};

// The strongest self-similarity of a signal at a lag between minLag and maxLag seconds: the
// autocorrelation, each lag normalised by the energy of the two stretches it compares.
Repetition StrongestRepetition(const std::vector<float>& x, int rate, double minLag, double maxLag) {
    const auto last = std::min(x.size() - 1, static_cast<std::size_t>(maxLag * rate));
    std::size_t size = 1;
    while (size < x.size() + last) size <<= 1;  // room for every lag asked, no wrap-around
    std::vector<double> re(size, 0.0), im(size, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i) re[i] = x[i];
    Fft(re, im, false);
    for (std::size_t i = 0; i < size; ++i) {
        re[i] = re[i] * re[i] + im[i] * im[i];
        im[i] = 0;
    }
    Fft(re, im, true);
    std::vector<double> energy(x.size() + 1, 0.0);  // prefix sums of x^2
    for (std::size_t i = 0; i < x.size(); ++i) energy[i + 1] = energy[i] + static_cast<double>(x[i]) * x[i];
    Repetition best;
    for (auto lag = static_cast<std::size_t>(minLag * rate); lag <= last; ++lag) {
        const double head = energy[x.size() - lag];
        const double tail = energy[x.size()] - energy[lag];
        if (head <= 0 || tail <= 0) continue;
        const double r = re[lag] / static_cast<double>(size) / std::sqrt(head * tail);
        if (r > best.similarity) best = {static_cast<double>(lag) / rate, r};
    }
    return best;
}

// What the mixer makes of a piece over `seconds`, mono.
std::vector<float> RecordMusic(engine::Audio& audio, const std::string& id, double seconds) {
    audio.StopMusic();
    audio.PlayMusic(id);
    audio.StartRecording(seconds);
    audio.Advance(seconds);
    const auto stereo = audio.StopRecording();
    std::vector<float> out;
    out.reserve(stereo.size() / 2);
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2)
        out.push_back((stereo[i] + stereo[i + 1]) / (2.0f * 32768.0f));
    return out;
}

float PeakOf(const std::vector<float>& x, std::size_t from = 0) {
    float peak = 0;
    for (std::size_t i = from; i < x.size(); ++i) peak = std::max(peak, std::fabs(x[i]));
    return peak;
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
    const Repetition loop = StrongestRepetition(RecordMusic(audio, "loop", 40.0), RATE, 1.0, 20.0);
    EXPECT_GT(loop.similarity, 0.95);
    EXPECT_NEAR(loop.lag, 12.0, 0.01);

    const auto home = RecordMusic(audio, "home", 150.0);
    ASSERT_EQ(home.size(), 150u * RATE);
    const Repetition found = StrongestRepetition(home, RATE, 1.0, 60.0);
    std::cout << "[ info ] home music: strongest repetition " << found.similarity << " at " << found.lag
              << " s (the looped clip: " << loop.similarity << " at " << loop.lag << " s)\n";
    EXPECT_LT(found.similarity, 0.5) << "at a lag of " << found.lag << " s";
    // Heard all through, its restart (before 150 s) included, and below the effects' headroom.
    const engine::art::Score score = engine::art::Compose(MusicMood::Home);
    ASSERT_LT(score.seconds, 147.0);
    EXPECT_GT(PeakOf(home, static_cast<std::size_t>(score.seconds * RATE)), 0.01f)
        << "silent after the restart";
    EXPECT_GT(PeakOf(home), engine::art::ScorePlayer::PEAK * 0.5f) << "too quiet";
    EXPECT_LE(PeakOf(home), engine::art::ScorePlayer::PEAK + 1.0f / 32768);
}

TEST(MusicTest, EveryPieceRunsTwoMinutesBeforeItRepeatsAndCarriesOverItsRestart) {
    constexpr int LOW_RATE = 2000;  // enough to hear that something sounds
    for (MusicMood mood : {MusicMood::Home, MusicMood::Play, MusicMood::Calm}) {
        SCOPED_TRACE(static_cast<int>(mood));
        const engine::art::Score score = engine::art::Compose(mood);
        EXPECT_GE(score.seconds, 120.0);
        EXPECT_EQ(score.notes, engine::art::Compose(mood).notes) << "the same seed, the same piece";
        EXPECT_NE(score.notes, engine::art::Compose(mood, 2).notes) << "another seed, another melody";
        if (mood == MusicMood::Home) continue;  // heard through its restart above
        engine::art::ScorePlayer player(score, LOW_RATE);
        std::vector<float> out(static_cast<std::size_t>((score.seconds + 3) * LOW_RATE));
        player.Render(out.data(), static_cast<int>(out.size()));
        EXPECT_GT(PeakOf(out, out.size() - 3 * LOW_RATE), 0.01f) << "silent after the restart";
    }
}

}  // namespace
