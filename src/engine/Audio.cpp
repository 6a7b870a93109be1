#include "engine/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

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
    for (const auto& [id, clip] : clips) LoadChunk(id);
    return true;
}

void Audio::Close() {
    if (!open) return;
    Mix_HaltChannel(-1);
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
    chunk->pcm.resize(bytes * static_cast<std::size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1));
    std::memcpy(chunk->pcm.data(), clip.samples.data(), bytes);
    cvt.len = static_cast<int>(bytes);
    cvt.buf = chunk->pcm.data();
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return;
    chunk->pcm.resize(static_cast<std::size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
    chunk->chunk = Mix_QuickLoad_RAW(chunk->pcm.data(), static_cast<Uint32>(chunk->pcm.size()));
    if (chunk->chunk) chunks[id] = std::move(chunk);
}

void Audio::Register(const std::string& id, SoundClip clip) {
    chunks.erase(id);
    clips[id] = std::move(clip);
    LoadChunk(id);
}

bool Audio::RegisterFile(const std::string& id, const std::filesystem::path& file) {
    if (!open) {
        clips.erase(id);
        return std::filesystem::exists(file);
    }
    Mix_Chunk* c = Mix_LoadWAV(file.string().c_str());
    if (!c) return false;
    auto chunk = std::make_unique<Chunk>();
    chunk->chunk = c;
    chunks[id] = std::move(chunk);
    return true;
}

bool Audio::Has(const std::string& id) const {
    return clips.count(id) != 0 || chunks.count(id) != 0;
}

void Audio::Play(const std::string& id, float volume) {
    played.push_back(id);
    if (played.size() > LOG_SIZE) played.pop_front();
    if (!open || !effectsOn) return;
    auto it = chunks.find(id);
    if (it == chunks.end() || !it->second->chunk) return;
    int channel = Mix_PlayChannel(-1, it->second->chunk, 0);
    if (channel >= 0) Mix_Volume(channel, static_cast<int>(volume * MIX_MAX_VOLUME));
}

void Audio::StopEffects() {
    if (!open) return;
    for (int c = 0; c < Mix_AllocateChannels(-1); ++c)
        if (c != musicChannel) Mix_HaltChannel(c);
}

void Audio::PlayMusic(const std::string& id, bool loop) {
    if (music == id && musicChannel >= 0 && open && Mix_Playing(musicChannel)) return;
    StopMusic();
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
    std::string current = music;
    if (!on) {
        if (open && musicChannel >= 0) Mix_HaltChannel(musicChannel);
        musicChannel = -1;
    } else if (!current.empty()) {
        music.clear();
        PlayMusic(current, true);
    }
}

}  // namespace engine
