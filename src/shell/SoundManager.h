#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/EventArg.h"
#include "shell/SaveableManager.h"

namespace engine {
class Audio;
}

// Sound by id over the engine's audio, with music and effects switched on and off (saved as
// "sound_manager"). Effect ids the game plays: "btn-click", "put", "level-completed", "complete",
// "snap" (a piece that fits), "fly-home" (a piece sent back) and "coin". Music: three pieces made
// as they play (HOME_MUSIC, PLAY_MUSIC, CALM_MUSIC). Which screen plays which piece is the game's
// to say (`screenMusic`): the music starts when a screen of `starters` is first shown (not under
// the loading screen), and from then on every screen change cross-fades to that screen's piece,
// HOME_MUSIC for a screen the table does not name. It is heard while the music switch is on.
class SoundManager : public SaveableManager<SoundManager> {
public:
    enum class SoundType { SoundEffect = 0, Music = 1 };

    struct SoundInfo {
        std::string id;
        std::string audioClip;  // the clip's id in the engine's audio (the id itself when empty)
        SoundType type = SoundType::SoundEffect;
        bool playAndLoopOnStart = false;
        bool preventDuplicate = false;
        float clipVolume = 1.0f;
    };
    struct PlayingSound {
        SoundInfo soundInfo;
        double endTime = 0;  // unscaled game time when a delayed play is due
    };

    static constexpr const char* HOME_MUSIC = "bgm-home";
    static constexpr const char* PLAY_MUSIC = "bgm-play";
    static constexpr const char* CALM_MUSIC = "bgm-calm";
    // The piece of the home screen (the first one heard).
    static constexpr const char* MUSIC_ID = HOME_MUSIC;

    // Registers the three pieces with an audio that does not have them yet.
    static void RegisterMusic(engine::Audio& audio);
    // The pieces of the game's screens, filled by the game (the shell names no screen).
    struct ScreenMusic {
        std::map<std::string, std::string> pieces;  // screen id -> piece; others play HOME_MUSIC
        std::set<std::string> starters;             // the screens that start the music from silence
    };
    ScreenMusic screenMusic;

    // The piece a screen has.
    [[nodiscard]] std::string MusicFor(const std::string& screen) const;
    // Cross-fades to a screen's piece.
    void PlayMusicFor(const std::string& screen);

    // The game's sounds; a manager made with an empty list gets these when it starts.
    [[nodiscard]] static std::vector<SoundInfo> DefaultSoundInfos();

    std::vector<SoundInfo> soundInfos;
    bool IsMusicOn = true;
    bool IsSoundEffectsOn = true;

    [[nodiscard]] std::string SaveId() const override { return "sound_manager"; }
    [[nodiscard]] nlohmann::ordered_json Save() override;

    void Play(const std::string& id) { Play(id, false, 0.0f); }
    // Plays an effect through the running sound manager, which keeps to the player's switches, or
    // straight through the app's audio when there is none.
    static void PlayEffect(const std::string& id);
    void Play(const std::string& id, bool loop, float playDelay);
    void Stop(const std::string& id);
    void Stop(SoundType type);
    void SetSoundTypeOnOff(SoundType type, bool isOn);
    // Stops every effect (the package sound service's call at a scene change).
    void StopAllSoundEffects() { Stop(SoundType::SoundEffect); }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

protected:
    void LoadSaveData(bool exists, const nlohmann::ordered_json& saveData) override;

private:
    [[nodiscard]] const SoundInfo* Find(const std::string& id) const;
    void PlayNow(const SoundInfo& info, bool loop);
    void ApplySwitches();
    void OnScreenShow(const std::string& eventId, const EventData& data);

    std::vector<PlayingSound> delayed;
    std::vector<PlayingSound> loopingAudioSources;
};
