/*
 * Plays sounds by id on SDL_mixer channels. Registered samples stay in clips whether or not the
 * device is open, and while it is open chunks holds the versions in the device's format that the
 * channels play. Play lowers an effect's volume by the peaks already sounding, which it keeps per
 * channel, and musicChannel tells the music channel from the effects. The recording buffer is
 * shared with the mixer's audio thread, so recordMutex guards it.
 */
#include "engine/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace engine {

struct Audio::Chunk {
    Mix_Chunk* chunk = nullptr;
    std::vector<std::uint8_t> pcm;  // the mixer's copy of a registered clip
    ~Chunk() {
        if (chunk) Mix_FreeChunk(chunk);
    }
};

namespace {
constexpr std::size_t LOG_SIZE = 64;
constexpr int MIX_RATE = 44100;

float PeakOf(const std::int16_t* samples, std::size_t count) {
    int peak = 0;
    // Widened to int first, because the magnitude of -32768 does not fit in 16 bits; it gives a
    // peak of exactly 1.0, and 16384 gives 0.5.
    for (std::size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return static_cast<float>(peak) / 32768.0f;
}
}  // namespace

Audio::Audio() = default;

Audio::~Audio() {
    Close();
}

bool Audio::Open() {
    if (open) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(MIX_RATE, AUDIO_S16SYS, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(16);
    open = true;
    // Converts the clips registered while the device was closed; open is already true because
    // LoadChunk does nothing without it.
    for (const auto& [id, clip] : clips) LoadChunk(id);
    return true;
}

void Audio::Close() {
    if (!open) return;
    Mix_SetPostMix(nullptr, nullptr);
    // Channels stop before their chunks are freed, and the chunks go before the mixer closes. The
    // clips stay, so a later Open can build their chunks again.
    Mix_HaltChannel(-1);
    channelPeaks.clear();
    chunks.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open = false;
    musicChannel = -1;
}

void Audio::LoadChunk(const std::string& id) {
    auto it = clips.find(id);
    if (!open || it == clips.end()) return;
    const SoundClip& clip = it->second;
    // Convert to the device format once.
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip.channels), clip.sampleRate, format,
                          static_cast<Uint8>(channels), freq) < 0)
        return;
    auto chunk = std::make_unique<Chunk>();
    std::size_t bytes = clip.samples.size() * sizeof(std::int16_t);
    // The conversion runs in place and needs room to grow: 1000 mono samples at 22050 Hz are 2000
    // bytes, but about 8000 as 44100 Hz stereo.
    chunk->pcm.resize(bytes * static_cast<std::size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1));
    std::memcpy(chunk->pcm.data(), clip.samples.data(), bytes);
    cvt.len = static_cast<int>(bytes);
    cvt.buf = chunk->pcm.data();
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return;
    chunk->pcm.resize(static_cast<std::size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
    // The mixer keeps a pointer into pcm rather than a copy, so pcm must not be resized from here
    // on. Moving the unique_ptr leaves it in place.
    chunk->chunk = Mix_QuickLoad_RAW(chunk->pcm.data(), static_cast<Uint32>(chunk->pcm.size()));
    if (chunk->chunk) chunks[id] = std::move(chunk);
}

void Audio::ForgetChunk(const std::string& id) {
    auto it = chunks.find(id);
    if (it == chunks.end()) return;
    // A channel still playing the old samples would read freed memory.
    if (open && it->second->chunk)
        for (int c = 0; c < Mix_AllocateChannels(-1); ++c)
            if (Mix_GetChunk(c) == it->second->chunk) Mix_HaltChannel(c);
    if (id == music) musicChannel = -1;
    chunks.erase(it);
}

void Audio::Register(const std::string& id, SoundClip clip) {
    ForgetChunk(id);
    peaks[id] = PeakOf(clip.samples.data(), clip.samples.size());
    clips[id] = std::move(clip);
    LoadChunk(id);
}

bool Audio::RegisterFile(const std::string& id, const std::filesystem::path& file) {
    if (!open) {
        clips.erase(id);
        return std::filesystem::exists(file);
    }
    // Loaded before the old chunk is forgotten, so a file that cannot be read leaves the earlier
    // sound in place.
    Mix_Chunk* c = Mix_LoadWAV(file.string().c_str());
    if (!c) return false;
    ForgetChunk(id);
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    // Loaded chunks are in the device's format; without 16-bit samples assume a full-scale peak.
    peaks[id] = format == AUDIO_S16SYS ? PeakOf(reinterpret_cast<const std::int16_t*>(c->abuf), c->alen / 2) : 1.0f;
    auto chunk = std::make_unique<Chunk>();
    chunk->chunk = c;
    chunks[id] = std::move(chunk);
    return true;
}

bool Audio::Has(const std::string& id) const {
    return clips.count(id) != 0 || chunks.count(id) != 0;
}

bool Audio::MusicPlaying() const {
    return open && musicChannel >= 0 && Mix_Playing(musicChannel);
}

int Audio::EffectsPlaying() const {
    if (!open) return 0;
    int count = 0;
    for (int c = 0; c < Mix_AllocateChannels(-1); ++c)
        if (c != musicChannel && Mix_Playing(c)) ++count;
    return count;
}

float Audio::Peak(const std::string& id) const {
    auto it = peaks.find(id);
    return it == peaks.end() ? 0.0f : it->second;
}

float Audio::PeakBudgetUsed() const {
    // The music is counted even when switched off, so switching it on never pushes a mix over.
    float used = music.empty() ? 0.0f : Peak(music);
    if (!open) return used;
    // Entries of finished effects linger in the list, so Mix_Playing decides whether they count.
    // An old entry on the channel the music now uses is skipped, as the music is already in the
    // sum.
    for (const auto& [channel, peak] : channelPeaks)
        if (channel != musicChannel && Mix_Playing(channel)) used += peak;
    return used;
}

void Audio::Play(const std::string& id, float volume) {
    played.push_back(id);
    if (played.size() > LOG_SIZE) played.pop_front();
    if (!open || !effectsOn) return;
    auto it = chunks.find(id);
    if (it == chunks.end() || !it->second->chunk) return;
    const float peak = Peak(id);
    float gain = std::clamp(volume, 0.0f, 1.0f);
    // Fits the effect into what the budget leaves: with 0.7 in use and a peak of 0.5, the gain is
    // at most 0.15 / 0.5 = 0.3, which becomes mixer volume 38 of 128. A spent budget gives zero or
    // less, and nothing plays.
    if (peak > 0) gain = std::min(gain, (HEADROOM_PEAK - PeakBudgetUsed()) / peak);
    // Rounded down, so the budget is never exceeded; too quiet to hear is not played at all.
    const int mixVolume = static_cast<int>(std::floor(gain * MIX_MAX_VOLUME));
    if (mixVolume < 1) return;
    int channel = Mix_PlayChannel(-1, it->second->chunk, 0);
    if (channel < 0) return;
    Mix_Volume(channel, mixVolume);
    // The mixer reuses channels, so the entry of the effect that played here before is replaced.
    std::erase_if(channelPeaks, [channel](const auto& p) { return p.first == channel; });
    channelPeaks.emplace_back(channel, peak * static_cast<float>(mixVolume) / MIX_MAX_VOLUME);
}

void Audio::RecordPostMix(void* self, std::uint8_t* stream, int len) {
    auto* audio = static_cast<Audio*>(self);
    std::lock_guard lock(audio->recordMutex);
    if (!audio->recording) return;
    const auto* samples = reinterpret_cast<const std::int16_t*>(stream);
    const std::size_t count = static_cast<std::size_t>(std::max(0, len)) / sizeof(std::int16_t);
    const std::size_t room = audio->recordLimit - std::min(audio->recordLimit, audio->recorded.size());
    audio->recorded.insert(audio->recorded.end(), samples, samples + std::min(count, room));
}

void Audio::StartRecording(double maxSeconds) {
    if (!open) return;
    {
        std::lock_guard lock(recordMutex);
        recorded.clear();
        // Counted in samples over all channels: 10 seconds of 44100 Hz stereo is 882000.
        recordLimit = static_cast<std::size_t>(std::max(0.0, maxSeconds) * DeviceRate()) *
                      static_cast<std::size_t>(DeviceChannels());
        int freq = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&freq, &format, &channels);
        recording = format == AUDIO_S16SYS;
    }
    // Set after recordMutex is released: the mixer takes its own lock here and also holds it while
    // calling RecordPostMix, which takes recordMutex, so nesting them the other way round could
    // deadlock.
    Mix_SetPostMix(&Audio::RecordPostMix, this);
}

std::vector<std::int16_t> Audio::StopRecording() {
    if (open) Mix_SetPostMix(nullptr, nullptr);
    std::lock_guard lock(recordMutex);
    recording = false;
    return std::move(recorded);
}

int Audio::DeviceChannels() const {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    return open && Mix_QuerySpec(&freq, &format, &channels) ? channels : 0;
}

int Audio::DeviceRate() const {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    return open && Mix_QuerySpec(&freq, &format, &channels) ? freq : 0;
}

void Audio::StopEffects() {
    if (!open) return;
    for (int c = 0; c < Mix_AllocateChannels(-1); ++c)
        if (c != musicChannel) Mix_HaltChannel(c);
}

void Audio::PlayMusic(const std::string& id, bool loop) {
    if (music == id && musicChannel >= 0 && open && Mix_Playing(musicChannel)) return;
    StopMusic();
    // Remembered even when nothing can sound, so SetMusicOn can start the track later and
    // PeakBudgetUsed already counts it.
    music = id;
    played.push_back("music:" + id);
    if (played.size() > LOG_SIZE) played.pop_front();
    if (!open || !musicOn) return;
    auto it = chunks.find(id);
    if (it == chunks.end() || !it->second->chunk) return;
    musicChannel = Mix_PlayChannel(-1, it->second->chunk, loop ? -1 : 0);
}

void Audio::StopMusic() {
    if (open && musicChannel >= 0) Mix_HaltChannel(musicChannel);
    musicChannel = -1;
    music.clear();
}

void Audio::SetEffectsOn(bool on) {
    effectsOn = on;
    if (!on) StopEffects();
}

void Audio::SetMusicOn(bool on) {
    if (musicOn == on) return;
    musicOn = on;
    // A copy, because PlayMusic goes through StopMusic, which clears music and would empty a
    // reference to it.
    std::string current = music;
    if (!on) {
        // Halted directly instead of through StopMusic, which would forget the track to resume.
        if (open && musicChannel >= 0) Mix_HaltChannel(musicChannel);
        musicChannel = -1;
    } else if (!current.empty()) {
        music.clear();
        PlayMusic(current, true);
    }
}

}  // namespace engine
