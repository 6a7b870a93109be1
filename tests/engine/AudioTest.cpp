/*
 * Measures how loud the synthesised sounds are, first as raw samples and then as the mixed output
 * of an open device. The fixture registers the sounds with the app's audio, and Record captures
 * what the mixer hands over while real time passes. The last test replaces sounds that are still
 * playing.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "EngineFixture.h"
#include "SoundSet.h"
#include "engine/Audio.h"
#include "engine/art/SoundSynth.h"

namespace {

// -1 dBFS as a 16-bit sample value.
const int HEADROOM_LIMIT = static_cast<int>(32768.0 * std::pow(10.0, -1.0 / 20.0));

// Widening to int lets -32768 count as 32768, which 16 bits cannot hold. An empty list gives 0.
int PeakOf(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (std::int16_t v : samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

// The app's audio opened on SDL's silent "dummy" device with every synthesised sound registered.
class AudioTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // SDL picks its audio driver when audio is opened, so the variable has to be set before
        // Open.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(app->GetAudio().Open()) << SDL_GetError();
        for (auto& sound : engine::art::SynthesiseSounds(EveryRecipe()))
            app->GetAudio().Register(sound.id, engine::SoundClip{sound.sampleRate, 1, std::move(sound.samples)});
    }
    void TearDown() override {
        // The audio belongs to the app, so it is closed before the base class destroys the app.
        // Clearing the variable keeps the dummy driver from later tests in the same process.
        app->GetAudio().Close();
        unsetenv("SDL_AUDIODRIVER");
        EngineFixture::TearDown();
    }
    // What the device played while `play` ran and for `seconds` after, as the mixer handed it over.
    std::vector<std::int16_t> Record(const std::function<void()>& play, double seconds) {
        engine::Audio& audio = app->GetAudio();
        // sleep_for may last longer than asked, so the recording is given a spare second: 1.25 for
        // a wait of 0.25.
        audio.StartRecording(seconds + 1.0);
        play();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return audio.StopRecording();
    }
};

TEST(SoundHeadroomTest, EverySynthesisedSoundPeaksAtMostMinusOneDbfs) {
    for (const auto& sound : engine::art::SynthesiseSounds(EveryRecipe())) {
        SCOPED_TRACE(sound.id);
        // The limit works out at 29204, and an eighth of it is 3650, so a peak must lie in 3651
        // ... 29204.
        EXPECT_LE(PeakOf(sound.samples), HEADROOM_LIMIT);
        EXPECT_GT(PeakOf(sound.samples), HEADROOM_LIMIT / 8) << "barely audible";
    }
}

TEST_F(AudioTest, TheDevicesOutputKeepsHeadroomWhenSoundsOverlap) {
    engine::Audio& audio = app->GetAudio();
    struct Case {
        const char* name;
        std::vector<const char*> effects;  // started in the same instant
        bool music;
    };
    const Case cases[] = {
        {"one click", {"btn-click"}, false},
        {"two clicks at once", {"btn-click", "btn-click"}, false},
        {"drop over the music", {"put"}, true},
        {"every effect at once over the music", {"btn-click", "put", "level-completed", "complete"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = Record(
            [&] {
                if (c.music) audio.PlayMusic("bgm");
                for (const char* id : c.effects) audio.Play(id);
            },
            0.25);
        // Without these stops the sounds of one case would run on into the recording of the next.
        audio.StopMusic();
        audio.StopEffects();
        ASSERT_GT(out.size(), 1000u) << "the device played nothing";
        EXPECT_LE(PeakOf(out), HEADROOM_LIMIT);
        EXPECT_GT(PeakOf(out), 32768 / 10) << "too quiet to hear";
        EXPECT_LE(audio.PeakBudgetUsed(), engine::Audio::HEADROOM_PEAK);
    }
}

TEST_F(AudioTest, ReplacingASoundWhilePlayingStopsTheOldSamples) {
    engine::Audio& audio = app->GetAudio();
    audio.PlayMusic("bgm");
    audio.Play("level-completed");
    ASSERT_TRUE(audio.MusicPlaying());
    // The music is playing too, yet the count is 1: effects are counted apart from it.
    ASSERT_EQ(audio.EffectsPlaying(), 1);
    audio.Register("level-completed", engine::SoundClip{44100, 1, std::vector<std::int16_t>(4410, 100)});
    audio.Register("bgm", engine::SoundClip{44100, 1, std::vector<std::int16_t>(4410, 100)});
    EXPECT_EQ(audio.EffectsPlaying(), 0);
    EXPECT_FALSE(audio.MusicPlaying());
}

}  // namespace
