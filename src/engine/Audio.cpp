/*
 * Mixes sound effects and music into 16-bit stereo, from clips converted to mono floats at the
 * mixer's rate. Play and PlayMusic put voices and music slots into shared state, and Mix turns
 * that state into samples. Mix runs on the device's thread through DeviceCallback, or on the
 * caller's thread through Advance when offline. Both sides take mixMutex around voices, slots and
 * the recording. The maps of clips, pieces and peaks are not touched by the mix, since a voice or
 * slot carries its own reference to what it plays.
 */
#include "engine/Audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace engine {

// One effect being played. It shares ownership of its samples, so converting the clip again cannot
// free them in mid-sound.
struct Audio::Voice {
    std::string id;
    Samples samples;
    std::size_t position = 0;
    float gain = 1.0f;
    float peak = 0.0f;  // the clip's peak x gain
};

// A piece of music with its fade state. MixMusic adds step to gain once per frame and keeps the
// result within 0 .. 1.
struct Audio::MusicSlot {
    std::string id;
    std::unique_ptr<MusicSource> source;
    float gain = 1.0f;
    float step = 0.0f;  // per frame: + fading in, - fading out
};

namespace {
constexpr std::size_t LOG_SIZE = 64;

float PeakOf(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float v : samples) peak = std::max(peak, std::fabs(v));
    return peak;
}

// A clip as mono floats at `rate` (channels averaged; linear interpolation between its samples).
std::vector<float> Resample(const SoundClip& clip, int rate) {
    const int channels = std::max(1, clip.channels);
    const std::size_t frames = clip.samples.size() / static_cast<std::size_t>(channels);
    std::vector<float> mono(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) sum += clip.samples[f * channels + c];
        // Dividing by 32768 per channel keeps the result in -1 .. 1. A stereo frame of 16384 and 0
        // gives 16384 / 65536 = 0.25.
        mono[f] = static_cast<float>(sum) / (32768.0f * static_cast<float>(channels));
    }
    // The test for no frames also keeps frames - 1 below from wrapping round.
    if (clip.sampleRate == rate || clip.sampleRate <= 0 || frames == 0) return mono;
    const double ratio = static_cast<double>(clip.sampleRate) / rate;
    // Counts the output positions that fall within the clip. Three frames at 22050 played at 44100
    // have ratio 0.5, so floor(2 / 0.5) + 1 = 5 outputs, at 0, 0.5, 1, 1.5 and 2.
    const auto outFrames = static_cast<std::size_t>(std::floor((frames - 1) / ratio)) + 1;
    std::vector<float> out(outFrames);
    for (std::size_t i = 0; i < outFrames; ++i) {
        const double at = i * ratio;
        const auto k = static_cast<std::size_t>(at);
        const float frac = static_cast<float>(at - static_cast<double>(k));
        // The last input sample has no neighbour to blend with, so it is used as it is.
        out[i] = k + 1 < frames ? mono[k] + (mono[k + 1] - mono[k]) * frac : mono[k];
    }
    return out;
}
}  // namespace

Audio::Audio() = default;

Audio::~Audio() {
    Close();
}

bool Audio::Open() {
    if (open) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = DEVICE_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = CHANNELS;
    want.samples = 1024;
    want.callback = &Audio::DeviceCallback;
    want.userdata = this;
    // No changes allowed: SDL converts to whatever the hardware takes.
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        // Balances the SDL_InitSubSystem above, as Close does for a device that opened.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    rate = DEVICE_RATE;
    // SDL opens a device paused, so the clips are at the right rate before the first callback asks
    // for a mix.
    for (const auto& [name, clip] : clips) Convert(name);
    open = true;
    device = id;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

bool Audio::OpenOffline(int sampleRate) {
    if (open) return IsOffline() && rate == sampleRate;
    rate = std::clamp(sampleRate, 4000, 192000);
    for (const auto& [name, clip] : clips) Convert(name);
    pending = 0.0;
    open = true;
    return true;
}

void Audio::Close() {
    if (!open) return;
    if (device != 0) {
        // Must come before the lock below: the callback takes mixMutex in Mix, so waiting for it
        // with the mutex held would deadlock.
        SDL_CloseAudioDevice(device);  // waits for the device's thread to leave the mix
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        device = 0;
    }
    std::lock_guard lock(mixMutex);
    voices.clear();
    // The piece of the moment is kept, at full level, and goes on from its position when sound is
    // opened again.
    if (current) current->gain = 1.0f, current->step = 0.0f;
    fading.reset();
    recording = false;
    open = false;
}

void Audio::Convert(const std::string& id) {
    auto it = clips.find(id);
    if (it == clips.end()) return;
    // Resampling and the peak scan are done before locking, so the mixing thread waits only for
    // the pointer to be stored.
    auto samples = std::make_shared<const std::vector<float>>(Resample(it->second, rate));
    peaks[id] = PeakOf(*samples);
    std::lock_guard lock(mixMutex);
    mixed[id] = std::move(samples);
}

void Audio::Register(const std::string& id, SoundClip clip) {
    {
        // The old samples stop: a sound replaced is not heard any more.
        std::lock_guard lock(mixMutex);
        std::erase_if(voices, [&](const Voice& v) { return v.id == id; });
        // The name in music stays. With sound open, PlayMusic for this id then finds no current
        // slot and starts the new clip.
        if (current && current->id == id) current.reset();
        if (fading && fading->id == id) fading.reset();
    }
    clips[id] = std::move(clip);
    Convert(id);
}

bool Audio::RegisterFile(const std::string& id, const std::filesystem::path& file) {
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &spec, &buffer, &length)) return false;
    SDL_AudioCVT cvt;
    bool ok = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 1, spec.freq) >= 0;
    std::vector<std::uint8_t> pcm;
    if (ok) {
        // SDL converts in place, and the data may grow by len_mult on the way, so the buffer needs
        // that room from the start.
        pcm.resize(static_cast<std::size_t>(length) * static_cast<std::size_t>(std::max(1, cvt.len_mult)));
        std::memcpy(pcm.data(), buffer, length);
        cvt.buf = pcm.data();
        cvt.len = static_cast<int>(length);
        ok = !cvt.needed || SDL_ConvertAudio(&cvt) == 0;
        // Cuts the buffer to the converted length: 4000 bytes of 16-bit stereo are 1000 frames,
        // which leave 2000 bytes of mono.
        pcm.resize(static_cast<std::size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
    }
    SDL_FreeWAV(buffer);
    if (!ok) return false;
    SoundClip clip;
    clip.sampleRate = spec.freq;
    clip.channels = 1;
    clip.samples.resize(pcm.size() / sizeof(std::int16_t));
    std::memcpy(clip.samples.data(), pcm.data(), clip.samples.size() * sizeof(std::int16_t));
    Register(id, std::move(clip));
    return true;
}

void Audio::RegisterMusic(const std::string& id, MusicMaker maker) {
    // An empty maker is ignored, so PlayMusic can call a stored one without a check.
    if (maker) pieces[id] = std::move(maker);
}

bool Audio::Has(const std::string& id) const {
    return clips.count(id) != 0 || pieces.count(id) != 0;
}

bool Audio::MusicPlaying() const {
    std::lock_guard lock(mixMutex);
    return open && musicOn && current != nullptr;
}

bool Audio::MusicFading() const {
    std::lock_guard lock(mixMutex);
    return open && musicOn && fading != nullptr;
}

int Audio::EffectsPlaying() const {
    std::lock_guard lock(mixMutex);
    return open ? static_cast<int>(voices.size()) : 0;
}

float Audio::Peak(const std::string& id) const {
    auto it = peaks.find(id);
    return it == peaks.end() ? 0.0f : it->second;
}

float Audio::MusicPeak() const {
    // The two pieces of a cross-fade weigh at most one between them: the louder one bounds the sum.
    float peak = current ? current->source->Peak() : 0.0f;
    if (fading) peak = std::max(peak, fading->source->Peak());
    // Music asked for by name but without a slot is still counted, by its clip's peak, or as 0
    // when the id has no clip.
    if (!current && !fading && !music.empty()) peak = Peak(music);
    return peak;
}

// The caller must hold mixMutex. The mutex is not recursive, so Play calls this and not
// PeakBudgetUsed.
float Audio::BudgetLocked() const {
    // The music is counted even when switched off, so switching it on never pushes a mix over.
    float used = MusicPeak();
    for (const Voice& v : voices) used += v.peak;
    return used;
}

float Audio::PeakBudgetUsed() const {
    std::lock_guard lock(mixMutex);
    return BudgetLocked();
}

void Audio::Play(const std::string& id, float volume) {
    played.push_back(id);
    if (played.size() > LOG_SIZE) played.pop_front();
    if (!open || !effectsOn) return;
    std::lock_guard lock(mixMutex);
    auto it = mixed.find(id);
    if (it == mixed.end() || it->second->empty()) return;
    const float peak = Peak(id);
    float gain = std::clamp(volume, 0.0f, 1.0f);
    // Lowers the volume to what the budget leaves. With 0.5 in use and a clip peak of 0.6, the
    // limit is 0.35 / 0.6 = 0.583, which rounds down to 74/128 = 0.578. A full budget gives zero
    // or less, and the effect is dropped below.
    if (peak > 0) gain = std::min(gain, (HEADROOM_PEAK - BudgetLocked()) / peak);
    // Rounded down to 1/128, so the budget is never exceeded; too quiet to hear is not played.
    gain = std::floor(gain * 128.0f) / 128.0f;
    if (gain <= 0.0f) return;
    voices.push_back({id, it->second, 0, gain, peak * gain});
}

void Audio::StopEffects() {
    std::lock_guard lock(mixMutex);
    voices.clear();
}

void Audio::PlayMusic(const std::string& id) {
    // With sound open but no slot, the same id is tried again, so music that was unknown the first
    // time can start once registered.
    if (id == music && (current || !open)) return;
    played.push_back("music:" + id);
    if (played.size() > LOG_SIZE) played.pop_front();
    std::unique_ptr<MusicSource> source;
    // A registered piece wins over a clip of the same id.
    if (auto piece = pieces.find(id); piece != pieces.end()) {
        source = piece->second(rate);
    } else if (auto clip = mixed.find(id); clip != mixed.end()) {
        source = std::make_unique<ClipLoop>(clip->second, Peak(id));
    }
    music = id;
    auto slot = std::make_unique<MusicSlot>();
    slot->id = id;
    slot->source = std::move(source);
    std::lock_guard lock(mixMutex);
    // Only two pieces sound at once. If a third comes while B has risen to 0.4, the oldest is cut,
    // B falls from 0.4 and the new one rises from 0, so the gains still add up to 0.4.
    fading.reset();
    if (current && open && musicOn && slot->source) {
        // At 44100 a fade takes 66150 frames, so the step is about 0.000015 per frame.
        const float step = 1.0f / static_cast<float>(CROSS_FADE_SECONDS * rate);
        fading = std::move(current);
        fading->step = -step;
        slot->gain = 0.0f;
        slot->step = step;
    }
    current = slot->source ? std::move(slot) : nullptr;
}

void Audio::StopMusic() {
    std::lock_guard lock(mixMutex);
    current.reset();
    fading.reset();
    music.clear();
}

void Audio::SetEffectsOn(bool on) {
    effectsOn = on;
    if (!on) StopEffects();
}

void Audio::SetMusicOn(bool on) {
    std::lock_guard lock(mixMutex);
    musicOn = on;
    if (on) return;
    // Off ends any fade: when it comes back on, the piece of the moment plays at full level.
    fading.reset();
    if (current) current->gain = 1.0f, current->step = 0.0f;
}

// Called by Mix with the lock held. The gain moves sample by sample, so a fade does not depend on
// how many frames are asked for.
void Audio::MixMusic(int frames) {
    for (std::unique_ptr<MusicSlot>* slotPtr : {&current, &fading}) {
        MusicSlot* slot = slotPtr->get();
        if (!slot) continue;
        musicScratch.resize(static_cast<std::size_t>(frames));
        slot->source->Render(musicScratch.data(), frames);
        for (int i = 0; i < frames; ++i) {
            scratch[i] += musicScratch[i] * slot->gain;
            slot->gain = std::clamp(slot->gain + slot->step, 0.0f, 1.0f);
        }
        if (slot->gain >= 1.0f) slot->step = 0.0f;
    }
    if (fading && fading->gain <= 0.0f) fading.reset();
}

void Audio::MixVoices(int frames) {
    for (Voice& v : voices) {
        const std::vector<float>& s = *v.samples;
        // The subtraction cannot wrap: Play refuses empty clips, and finished voices are erased
        // after each pass.
        const std::size_t n = std::min(static_cast<std::size_t>(frames), s.size() - v.position);
        for (std::size_t i = 0; i < n; ++i) scratch[i] += s[v.position + i] * v.gain;
        v.position += n;
    }
    std::erase_if(voices, [](const Voice& v) { return v.position >= v.samples->size(); });
}

void Audio::Mix(std::int16_t* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard lock(mixMutex);
    scratch.assign(static_cast<std::size_t>(frames), 0.0f);
    // Music switched off is not rendered, so it keeps its place until it is switched on.
    if (musicOn) MixMusic(frames);
    MixVoices(frames);
    for (int i = 0; i < frames; ++i) {
        // Scaling by 32767 keeps +1.0 within 16 bits, and 0.5 becomes 16384.
        const float v = std::clamp(scratch[i], -1.0f, 1.0f) * 32767.0f;
        const auto sample = static_cast<std::int16_t>(std::lround(v));
        for (int c = 0; c < CHANNELS; ++c) out[i * CHANNELS + c] = sample;
    }
    if (!recording) return;
    const std::size_t count = static_cast<std::size_t>(frames) * CHANNELS;
    // Taking the smaller value first keeps the room from wrapping below zero; once it is 0,
    // nothing more is kept.
    const std::size_t room = recordLimit - std::min(recordLimit, recorded.size());
    recorded.insert(recorded.end(), out, out + std::min(count, room));
}

void Audio::DeviceCallback(void* self, std::uint8_t* stream, int len) {
    // The length is in bytes, four to a stereo frame: 4096 bytes are 1024 frames.
    static_cast<Audio*>(self)->Mix(reinterpret_cast<std::int16_t*>(stream),
                                   len / static_cast<int>(sizeof(std::int16_t) * CHANNELS));
}

void Audio::Advance(double seconds) {
    if (!IsOffline() || seconds <= 0) return;
    // Carries the fraction over so that no time is lost. At 44100, 0.016 s is 705.6 frames: 705
    // are mixed and 0.6 waits, so the next call has 706.2.
    pending += seconds * rate;
    const auto frames = static_cast<int>(std::floor(pending));
    if (frames <= 0) return;
    pending -= frames;
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * CHANNELS);
    // The buffer is thrown away afterwards; Mix itself has kept what a recording needs.
    Mix(out.data(), frames);
}

void Audio::StartRecording(double maxSeconds) {
    if (!open) return;
    std::lock_guard lock(mixMutex);
    recorded.clear();
    // Cut to whole frames before the channels are multiplied in, so a recording never ends in half
    // a frame. Ten seconds at 44100 allow 882000 samples.
    recordLimit = static_cast<std::size_t>(std::max(0.0, maxSeconds) * rate) * CHANNELS;
    recording = true;
}

std::vector<std::int16_t> Audio::StopRecording() {
    std::lock_guard lock(mixMutex);
    recording = false;
    // Works after Close too, which ends the recording but leaves its samples here.
    return std::move(recorded);
}

}  // namespace engine
