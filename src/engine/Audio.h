#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/SoundClip.h"

namespace engine {

// Sound by id: short effects and one music track, each channel switched on and off. Open() tries
// the audio device; when it fails (no sound card, headless tests) everything still works silently.
// Every play request is remembered (the last 64) so tests can check what would have sounded.
//
// Headroom: the mixer adds channels and clips at full scale, so every effect is started at a
// volume that keeps the sum of the peaks of everything that may sound at once (the music, whether
// switched on or not, and the effects still playing) at or below HEADROOM_PEAK. One sound never
// clips, nor do two clicks at the same instant.
class Audio {
public:
    // -1 dBFS less a margin for the resampling to the device's rate.
    static constexpr float HEADROOM_PEAK = 0.85f;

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
    // The mixer's state: the music channel sounding, and how many effect channels are.
    [[nodiscard]] bool MusicPlaying() const;
    [[nodiscard]] int EffectsPlaying() const;

    void SetEffectsOn(bool on);
    void SetMusicOn(bool on);
    [[nodiscard]] bool EffectsOn() const { return effectsOn; }
    [[nodiscard]] bool MusicOn() const { return musicOn; }

    [[nodiscard]] const std::deque<std::string>& PlayedLog() const { return played; }
    void ClearPlayedLog() { played.clear(); }

    // The peak of a registered sound as a fraction of full scale (0 when unknown).
    [[nodiscard]] float Peak(const std::string& id) const;
    // The sum of the peaks, scaled by their volumes, of the effects sounding now and of the music.
    [[nodiscard]] float PeakBudgetUsed() const;

    // What the device plays, as the mixer hands it over (interleaved 16-bit samples of
    // DeviceChannels() channels); kept from StartRecording until StopRecording, at most
    // maxSeconds. Works with any device, the silent one of the "dummy" driver included.
    void StartRecording(double maxSeconds = 10.0);
    std::vector<std::int16_t> StopRecording();
    [[nodiscard]] int DeviceChannels() const;
    [[nodiscard]] int DeviceRate() const;

private:
    struct Chunk;
    static void RecordPostMix(void* self, std::uint8_t* stream, int len);
    void LoadChunk(const std::string& id);
    void ForgetChunk(const std::string& id);
    bool open = false;
    bool effectsOn = true;
    bool musicOn = true;
    std::string music;
    int musicChannel = -1;
    std::unordered_map<std::string, SoundClip> clips;
    std::unordered_map<std::string, std::unique_ptr<Chunk>> chunks;
    std::deque<std::string> played;
    std::unordered_map<std::string, float> peaks;
    std::vector<std::pair<int, float>> channelPeaks;  // per channel: peak x volume when started
    std::mutex recordMutex;
    std::vector<std::int16_t> recorded;
    std::size_t recordLimit = 0;
    bool recording = false;
};

}  // namespace engine
