#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/AudioSource.h"
#include "engine/SoundClip.h"

namespace engine {

// Sound by id: short effects and one piece of music, each channel switched on and off. The mix is
// made here, sample by sample, and handed to whoever plays it:
//  - Open(): the audio device pulls it from its own thread (when no device opens, everything still
//    works silently);
//  - OpenOffline(rate): no device; the app's frames pull it (Advance), as fast as they run, so a
//    headless run with a virtual clock still records what a player would hear, second for second.
// Every play request is remembered (the last 64) so tests can check what would have sounded.
//
// Music: a registered piece is made as it plays (see MusicSource); a registered clip may also be
// played as music, round and round. A change of piece fades the old one out while the new one
// fades in, over CROSS_FADE_SECONDS; their two gains always add up to at most one.
//
// Headroom: every effect is started at a volume that keeps the sum of the peaks of everything that
// may sound at once (the music, whether switched on or not, and the effects still playing) at or
// below HEADROOM_PEAK. One sound never clips, nor do two clicks at the same instant.
class Audio {
public:
    // -1 dBFS less a margin.
    static constexpr float HEADROOM_PEAK = 0.85f;
    static constexpr int DEVICE_RATE = 44100;
    static constexpr int CHANNELS = 2;
    static constexpr double CROSS_FADE_SECONDS = 1.5;
    // Makes a fresh stream of a piece at the mixer's rate, from its beginning.
    using MusicMaker = std::function<std::unique_ptr<MusicSource>(int sampleRate)>;

    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Opens the device; answers whether sound is audible.
    bool Open();
    // Mixes without a device at the given rate, as Advance asks (see above).
    bool OpenOffline(int sampleRate = DEVICE_RATE);
    void Close();
    [[nodiscard]] bool IsOpen() const { return open; }
    [[nodiscard]] bool IsOffline() const { return open && device == 0; }

    void Register(const std::string& id, SoundClip clip);
    // A WAV file; answers whether it could be read.
    bool RegisterFile(const std::string& id, const std::filesystem::path& file);
    void RegisterMusic(const std::string& id, MusicMaker maker);
    [[nodiscard]] bool Has(const std::string& id) const;

    // Plays an effect; unknown ids and a switched-off channel play nothing (still logged).
    void Play(const std::string& id, float volume = 1.0f);
    void StopEffects();
    // A registered piece, or a clip as music; the same id again leaves it playing where it is.
    void PlayMusic(const std::string& id);
    void StopMusic();
    [[nodiscard]] const std::string& CurrentMusic() const { return music; }
    // The mixer's state: the music sounding, a piece still fading out, how many effects sound.
    [[nodiscard]] bool MusicPlaying() const;
    [[nodiscard]] bool MusicFading() const;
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

    // The next `frames` frames of the mix, interleaved 16-bit stereo: what the device plays.
    void Mix(std::int16_t* out, int frames);
    // Offline: mixes the frames `seconds` take (kept when recording); nothing otherwise.
    void Advance(double seconds);

    // The mix as it is made, from StartRecording until StopRecording, at most maxSeconds
    // (interleaved 16-bit samples of DeviceChannels() channels at DeviceRate()).
    void StartRecording(double maxSeconds = 10.0);
    std::vector<std::int16_t> StopRecording();
    [[nodiscard]] int DeviceChannels() const { return open ? CHANNELS : 0; }
    [[nodiscard]] int DeviceRate() const { return open ? rate : 0; }

private:
    struct Voice;
    struct MusicSlot;
    using Samples = std::shared_ptr<const std::vector<float>>;
    static void DeviceCallback(void* self, std::uint8_t* stream, int len);
    void Convert(const std::string& id);
    [[nodiscard]] float MusicPeak() const;
    [[nodiscard]] float BudgetLocked() const;
    void MixMusic(int frames);
    void MixVoices(int frames);

    bool open = false;
    std::uint32_t device = 0;
    int rate = DEVICE_RATE;
    double pending = 0.0;  // offline: the part of a frame not mixed yet
    bool effectsOn = true;
    bool musicOn = true;
    std::string music;
    std::unordered_map<std::string, SoundClip> clips;
    std::unordered_map<std::string, Samples> mixed;  // the clips, mono at the mixer's rate
    std::unordered_map<std::string, MusicMaker> pieces;
    std::unordered_map<std::string, float> peaks;
    std::deque<std::string> played;

    // Shared with the device's thread.
    mutable std::mutex mixMutex;
    std::vector<Voice> voices;
    std::unique_ptr<MusicSlot> current, fading;
    std::vector<float> scratch, musicScratch;
    std::vector<std::int16_t> recorded;
    std::size_t recordLimit = 0;
    bool recording = false;
};

}  // namespace engine
