/*
 * Checks which piece of music plays on which screen, how pieces fade into each other and how the
 * music and effect switches act. Screen changes are sent as game events, the sound manager picks
 * up the name, and the state is read from an offline mixer that moves on with the frames. The
 * clips are synthesised and registered before the services are made, and a restart needs all of
 * that done again.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "ShellFixture.h"
#include "SoundSet.h"
#include "engine/Audio.h"
#include "engine/art/SoundSynth.h"
#include "shell/GameEventManager.h"
#include "shell/SaveManager.h"
#include "shell/SoundManager.h"

namespace {

// The sound service over the real mixer, mixing as the frames pass (no device: nothing here races
// the wall clock).
class SoundManagerTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A failure here skips the test body, so no test runs against a mixer that did not open.
        ASSERT_TRUE(app->GetAudio().OpenOffline(8000));
        // The loop variable is not const because the samples are moved into the mixer, not copied.
        for (auto& clip : engine::art::SynthesiseSounds(EveryRecipe()))
            app->GetAudio().Register(clip.id, engine::SoundClip{clip.sampleRate, 1, std::move(clip.samples)});
        engine::Node& services = Root("Services");
        services.AddComponent<GameEventManager>();
        services.AddComponent<SaveManager>();
        sound = &AddSounds(services);
        Frame();
    }
    void TearDown() override {
        // Closed while the application that owns it still exists.
        app->GetAudio().Close();
        ShellTest::TearDown();
    }
    // A sound manager with the game's table of screens (the shell itself names none).
    static SoundManager& AddSounds(engine::Node& services) {
        SoundManager& sounds = services.AddComponent<SoundManager>();
        // The table maps a screen to its piece, and a screen not in it gets the home music. The
        // list after it names the screens that may start music from silence, so "bundle" stays
        // quiet until "main" or "game" has been shown.
        sounds.screenMusic = {{{"game", SoundManager::PLAY_MUSIC}, {"editor", SoundManager::CALM_MUSIC}},
                              {"main", "game"}};
        return sounds;
    }
    void Show(const std::string& screen) {
        GameEventManager::Send("ScreenShow", {EventArg(screen)});
        Frame();
    }
    SoundManager* sound = nullptr;
};

TEST_F(SoundManagerTest, MusicStartsWithTheHomeOrGameScreenAndFollowsItsSwitch) {
    engine::Audio& audio = app->GetAudio();
    EXPECT_FALSE(audio.MusicPlaying()) << "no music under the loading screen";
    Show("bundle");
    EXPECT_FALSE(audio.MusicPlaying());
    Show("main");
    EXPECT_TRUE(audio.MusicPlaying());
    EXPECT_EQ(audio.CurrentMusic(), SoundManager::MUSIC_ID);

    sound->SetSoundTypeOnOff(SoundManager::SoundType::Music, false);
    EXPECT_FALSE(audio.MusicPlaying());
    sound->Play("put");
    EXPECT_EQ(audio.EffectsPlaying(), 1) << "effects keep their own switch";
    Show("game");
    EXPECT_FALSE(audio.MusicPlaying()) << "a screen change does not override the switch";
    sound->SetSoundTypeOnOff(SoundManager::SoundType::Music, true);
    EXPECT_TRUE(audio.MusicPlaying());

    sound->SetSoundTypeOnOff(SoundManager::SoundType::SoundEffect, false);
    // Read without a frame in between: the switch also ends effects that are already sounding.
    EXPECT_EQ(audio.EffectsPlaying(), 0);
    sound->Play("btn-click");
    EXPECT_EQ(audio.EffectsPlaying(), 0);
    EXPECT_TRUE(audio.MusicPlaying()) << "the music has its own switch";
}

TEST_F(SoundManagerTest, EachScreenHasItsPieceAndAChangeCrossFades) {
    engine::Audio& audio = app->GetAudio();
    struct Step {
        const char* screen;
        const char* music;
    };
    for (const Step& step : {Step{"main", SoundManager::HOME_MUSIC}, Step{"game", SoundManager::PLAY_MUSIC},
                             Step{"bundle", SoundManager::HOME_MUSIC}, Step{"editor", SoundManager::CALM_MUSIC}}) {
        SCOPED_TRACE(step.screen);
        Show(step.screen);
        EXPECT_EQ(audio.CurrentMusic(), step.music);
        EXPECT_TRUE(audio.MusicPlaying());
        // The home piece is let off because on the first step it starts from silence, with nothing
        // to fade out.
        EXPECT_TRUE(audio.MusicFading() || step.music == SoundManager::HOME_MUSIC);
        // Frames are 1/60 s, so this covers the fade, with two more for the fraction lost in the
        // cast.
        Frame(static_cast<int>(engine::Audio::CROSS_FADE_SECONDS * 60) + 2);
        EXPECT_FALSE(audio.MusicFading()) << "the old piece is gone once the fade is over";
    }
    Show("editor");
    EXPECT_EQ(audio.CurrentMusic(), SoundManager::CALM_MUSIC) << "the same screen again: the piece plays on";
}

TEST_F(SoundManagerTest, TheMusicSwitchIsKeptAcrossARun) {
    app->GetPrefs().SetString(SaveManager::LAST_LOGIN_PREF, "2026-12-22 09:00:00");  // a completed start
    sound->SetSoundTypeOnOff(SoundManager::SoundType::Music, false);
    app->GetAudio().Close();
    // The sound member still points into the old application after this and must not be used in
    // the rest of the test.
    RestartApp();
    ASSERT_TRUE(app->GetAudio().OpenOffline(8000));
    for (auto& s : engine::art::SynthesiseSounds(EveryRecipe()))
        app->GetAudio().Register(s.id, engine::SoundClip{s.sampleRate, 1, std::move(s.samples)});
    engine::Node& services = Root("Services");
    services.AddComponent<GameEventManager>();
    services.AddComponent<SaveManager>();
    AddSounds(services);
    Frame();
    Show("main");
    // The switch silences the music but does not stop the choice: the piece for the screen is
    // still selected, ready for when music is turned on.
    EXPECT_EQ(app->GetAudio().CurrentMusic(), SoundManager::MUSIC_ID);
    EXPECT_FALSE(app->GetAudio().MusicPlaying());
}

}  // namespace
