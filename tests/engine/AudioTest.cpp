/*
 * Runs the engine's mixer, mostly without a sound device, and judges the samples it makes. The
 * fixture opens the app's audio offline and registers the synthesised clips and two composed
 * pieces; Record then collects what comes out while virtual frames run. PeakOf and WindowLevels
 * turn those samples into numbers for headroom, audibility and gaps. Other tests look at the
 * mixer's state instead: replaced clips, the music switch, SDL's dummy device and a WAV file read
 * back.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>

#include "EngineFixture.h"
#include "SoundSet.h"
#include "engine/Audio.h"
#include "engine/AudioWav.h"
#include "engine/art/MusicScore.h"
#include "engine/art/ScorePlayer.h"
#include "engine/art/SoundSynth.h"

namespace {

// -1 dBFS as a 16-bit sample value.
const int HEADROOM_LIMIT = static_cast<int>(32768.0 * std::pow(10.0, -1.0 / 20.0));
constexpr int RATE = 22050;

// Widening to int comes before abs, so -32768 counts as 32768, which 16 bits could not hold. Empty
// input gives 0 and would pass any upper limit, so the tests also check that something was made.
int PeakOf(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (std::int16_t v : samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

// Samples are moved out of the synthesised list into mono clips, hence the non-const loop. The two
// pieces are registered as factories instead: each call composes the score and builds a new player
// for the rate it is handed.
void RegisterEverything(engine::Audio& audio) {
    for (auto& sound : engine::art::SynthesiseSounds(EveryRecipe(), RATE))
        audio.Register(sound.id, engine::SoundClip{sound.sampleRate, 1, std::move(sound.samples)});
    audio.RegisterMusic("home", [](int rate) {
        return std::make_unique<engine::art::ScorePlayer>(engine::art::Compose(engine::art::MusicMood::Home),
                                                          rate);
    });
    audio.RegisterMusic("play", [](int rate) {
        return std::make_unique<engine::art::ScorePlayer>(engine::art::Compose(engine::art::MusicMood::Play),
                                                          rate);
    });
}

// The app's audio mixing without a device, as the app's frames advance it.
class AudioTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ASSERT_TRUE(app->GetAudio().OpenOffline(RATE));
        RegisterEverything(app->GetAudio());
    }
    // What the mixer made while `play` ran and for `seconds` of frames after.
    std::vector<std::int16_t> Record(const std::function<void()>& play, double seconds) {
        engine::Audio& audio = app->GetAudio();
        // Recording starts before play runs, so the first samples of a sound are caught, and it is
        // asked for one second more than the frames will run.
        audio.StartRecording(seconds + 1.0);
        play();
        runner->StepSeconds(seconds);
        return audio.StopRecording();
    }
};

TEST(SoundHeadroomTest, EverySynthesisedSoundPeaksAtMostMinusOneDbfs) {
    for (const auto& sound : engine::art::SynthesiseSounds(EveryRecipe())) {
        SCOPED_TRACE(sound.id);
        EXPECT_LE(PeakOf(sound.samples), HEADROOM_LIMIT);
        // The floor is 29204 / 8 = 3650, about 18 dB under the ceiling.
        EXPECT_GT(PeakOf(sound.samples), HEADROOM_LIMIT / 8) << "barely audible";
    }
}

TEST_F(AudioTest, TheMixKeepsHeadroomWhenSoundsOverlap) {
    engine::Audio& audio = app->GetAudio();
    struct Case {
        const char* name;
        std::vector<const char*> effects;  // started in the same instant
        const char* music;
    };
    // The first two cases differ by a second copy of one id, so they cover a sound overlapping
    // itself; the later ones add music, once from a clip and otherwise from a composed piece.
    const Case cases[] = {
        {"one click", {"btn-click"}, nullptr},
        {"two clicks at once", {"btn-click", "btn-click"}, nullptr},
        {"a fit over the board's music", {"snap", "put"}, "play"},
        {"every effect at once over a looped clip",
         {"btn-click", "put", "level-completed", "complete", "coin"},
         "bgm"},
        {"every effect at once over a piece",
         {"btn-click", "snap", "fly-home", "level-completed", "coin"},
         "home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = Record(
            [&] {
                if (c.music) audio.PlayMusic(c.music);
                for (const char* id : c.effects) audio.Play(id);
            },
            0.4);
        // The budget is read before the stops below, which clear the mixer so that the next case
        // starts without this one's sounds.
        EXPECT_LE(audio.PeakBudgetUsed(), engine::Audio::HEADROOM_PEAK);
        audio.StopMusic();
        audio.StopEffects();
        ASSERT_GT(out.size(), 1000u) << "the mixer made nothing";
        EXPECT_LE(PeakOf(out), HEADROOM_LIMIT);
        EXPECT_GT(PeakOf(out), 32768 / 10) << "too quiet to hear";
    }
}

TEST_F(AudioTest, ReplacingASoundWhilePlayingStopsTheOldSamples) {
    engine::Audio& audio = app->GetAudio();
    audio.PlayMusic("bgm");
    audio.Play("level-completed");
    ASSERT_TRUE(audio.MusicPlaying());
    ASSERT_EQ(audio.EffectsPlaying(), 1);
    // No frame is stepped after the sounds start, so they cannot have run out by themselves: the
    // counts below drop because Register replaced the clips.
    audio.Register("level-completed", engine::SoundClip{44100, 1, std::vector<std::int16_t>(4410, 100)});
    audio.Register("bgm", engine::SoundClip{44100, 1, std::vector<std::int16_t>(4410, 100)});
    EXPECT_EQ(audio.EffectsPlaying(), 0);
    EXPECT_FALSE(audio.MusicPlaying());
}

// The level of the mix in windows of 50 ms.
std::vector<double> WindowLevels(const std::vector<std::int16_t>& stereo, int rate) {
    // At 22050 Hz a window is 1102 frames, or 2204 interleaved stereo values. Samples left over at
    // the end that fill no whole window are dropped, and each level is the root mean square of its
    // window.
    const std::size_t window = static_cast<std::size_t>(rate / 20) * 2;
    std::vector<double> levels;
    for (std::size_t at = 0; at + window <= stereo.size(); at += window) {
        double sum = 0;
        for (std::size_t i = at; i < at + window; ++i) sum += static_cast<double>(stereo[i]) * stereo[i];
        levels.push_back(std::sqrt(sum / window));
    }
    return levels;
}

TEST_F(AudioTest, AChangeOfPieceCrossFadesWithoutAGapOrALoudPatch) {
    engine::Audio& audio = app->GetAudio();
    audio.PlayMusic("home");
    runner->StepSeconds(6.0);  // well into the piece
    // The extra second runs past the end of the fade, so the recording holds both the overlap and
    // the new piece alone.
    const auto out = Record([&] { audio.PlayMusic("play"); }, engine::Audio::CROSS_FADE_SECONDS + 1.0);
    EXPECT_TRUE(audio.MusicPlaying());
    EXPECT_FALSE(audio.MusicFading()) << "the old piece is gone once the fade is over";
    EXPECT_EQ(audio.CurrentMusic(), "play");
    const auto levels = WindowLevels(out, RATE);
    ASSERT_GT(levels.size(), 40u);
    for (std::size_t i = 0; i < levels.size(); ++i) EXPECT_GT(levels[i], 100.0) << "silent at window " << i;
    // The ceiling is that of a single piece, with one step for rounding, so the two pieces must
    // not add up above it while they overlap.
    EXPECT_LE(PeakOf(out), static_cast<int>(engine::art::ScorePlayer::PEAK * 32768) + 1);

    // The same piece again leaves it playing where it is; switched off, a change does not fade.
    audio.PlayMusic("play");
    EXPECT_FALSE(audio.MusicFading());
    audio.SetMusicOn(false);
    // The piece chosen while music is off is remembered: nothing plays now, and switching music on
    // again starts \"home\" rather than the earlier \"play\".
    audio.PlayMusic("home");
    EXPECT_FALSE(audio.MusicFading());
    EXPECT_FALSE(audio.MusicPlaying());
    audio.SetMusicOn(true);
    EXPECT_TRUE(audio.MusicPlaying());
    EXPECT_EQ(audio.CurrentMusic(), "home");
}

TEST_F(AudioTest, TheDeviceOfTheDummyDriverPlaysTheSameMixer) {
    engine::Audio& audio = app->GetAudio();
    audio.Close();
    // SDL reads the variable when its audio starts, so it is set just around Open. It is removed
    // before the assertion, since a failure there leaves the test at once and would pass the
    // setting on to later tests.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const bool opened = audio.Open();
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(opened) << SDL_GetError();
    EXPECT_FALSE(audio.IsOffline());
    EXPECT_EQ(audio.DeviceRate(), engine::Audio::DEVICE_RATE);
    audio.Play("put");
    EXPECT_EQ(audio.EffectsPlaying(), 1);
    EXPECT_GT(audio.Peak("put"), 0.3f) << "the clips were made again for the device's rate";
    audio.Close();
    EXPECT_EQ(audio.EffectsPlaying(), 0);
}

TEST_F(AudioTest, AWavFileIsRegisteredFromItsBytes) {
    // The clip is made at 11025 Hz, half the mixer's rate, so the file's rate differs from the one
    // it is played at; the peak is compared with a tolerance.
    const auto sound = engine::art::Synthesise(engine::art::SoundRecipe::Chime, "chime", 11025);
    const auto file = dataDir / "chime.wav";
    ASSERT_TRUE(engine::WriteWav(file, sound.samples, 1, sound.sampleRate));
    engine::Audio& audio = app->GetAudio();
    ASSERT_TRUE(audio.RegisterFile("chime", file));
    EXPECT_NEAR(audio.Peak("chime"), 0.70f, 0.02f);
    EXPECT_FALSE(audio.RegisterFile("missing", dataDir / "missing.wav"));
    EXPECT_FALSE(audio.Has("missing"));
}

}  // namespace
