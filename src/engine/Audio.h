#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/SoundClip.h"

namespace engine {

// Sound by id: short effects and one music track, each channel switched on and off. Open() tries
// the audio device; when it fails (no sound card, headless tests) everything still works silently.
// Every play request is remembered (the last 64) so tests can check what would have sounded.
class Audio {
public:
    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Opens the device; answers whether sound is audible.
    bool Open();
    void Close();
    [[nodiscard]] bool IsOpen() const { return open; }

    void Register(const std::string& id, SoundClip clip);
    // A WAV (or other format the mixer reads) file.
    bool RegisterFile(const std::string& id, const std::filesystem::path& file);
    [[nodiscard]] bool Has(const std::string& id) const;

    // Plays an effect; unknown ids and a switched-off channel play nothing (still logged).
    void Play(const std::string& id, float volume = 1.0f);
    void StopEffects();
    void PlayMusic(const std::string& id, bool loop = true);
    void StopMusic();
    [[nodiscard]] const std::string& CurrentMusic() const { return music; }

    void SetEffectsOn(bool on);
    void SetMusicOn(bool on);
    [[nodiscard]] bool EffectsOn() const { return effectsOn; }
    [[nodiscard]] bool MusicOn() const { return musicOn; }

    [[nodiscard]] const std::deque<std::string>& PlayedLog() const { return played; }
    void ClearPlayedLog() { played.clear(); }

private:
    struct Chunk;
    void LoadChunk(const std::string& id);
    bool open = false;
    bool effectsOn = true;
    bool musicOn = true;
    std::string music;
    int musicChannel = -1;
    std::unordered_map<std::string, SoundClip> clips;
    std::unordered_map<std::string, std::unique_ptr<Chunk>> chunks;
    std::deque<std::string> played;
};

}  // namespace engine
