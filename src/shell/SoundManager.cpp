/*
 * Maps sound ids to calls on the engine's audio and keeps the music and effects switches. Start
 * fills the sound table, registers the generated music and listens for screen changes, which lead
 * through PlayMusicFor to Play. Play looks the id up and either hands it to PlayNow or parks it in
 * the delayed list, from which Update releases it when its time comes. ApplySwitches pushes the
 * two flags to the audio after loading, at Start and on each toggle.
 */
#include "shell/SoundManager.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/art/MusicScore.h"
#include "engine/art/ScorePlayer.h"
#include "shell/GameEventManager.h"
#include "shell/ScreenManager.h"

std::vector<SoundManager::SoundInfo> SoundManager::DefaultSoundInfos() {
    std::vector<SoundInfo> infos;
    for (const char* id : {"btn-click", "put", "level-completed", "complete", "snap", "fly-home", "coin"})
        infos.push_back({id, "", SoundType::SoundEffect, false, false, 1.0f});
    for (const char* id : {HOME_MUSIC, PLAY_MUSIC, CALM_MUSIC})
        infos.push_back({id, "", SoundType::Music, false, false, 1.0f});
    return infos;
}

void SoundManager::RegisterMusic(engine::Audio& audio) {
    using engine::art::MusicMood;
    const std::pair<const char*, MusicMood> pieces[] = {
        {HOME_MUSIC, MusicMood::Home}, {PLAY_MUSIC, MusicMood::Play}, {CALM_MUSIC, MusicMood::Calm}};
    for (const auto& piece : pieces) {
        // An id the audio already has is left alone, so calling this again registers nothing
        // twice.
        if (audio.Has(piece.first)) continue;
        const MusicMood mood = piece.second;
        // The audio gets a factory, not a finished piece: Compose runs only when the factory is
        // called. The mood is captured by value because the pieces array may be gone by then.
        audio.RegisterMusic(piece.first, [mood](int rate) {
            return std::make_unique<engine::art::ScorePlayer>(engine::art::Compose(mood), rate);
        });
    }
}

std::string SoundManager::MusicFor(const std::string& screen) const {
    const auto it = screenMusic.pieces.find(screen);
    return it != screenMusic.pieces.end() ? it->second : HOME_MUSIC;
}

// The piece has to be listed in soundInfos as Music; an id Find does not know goes out as an
// effect. The zero delay sends it straight to PlayNow.
void SoundManager::PlayMusicFor(const std::string& screen) {
    Play(MusicFor(screen), true, 0.0f);
}

nlohmann::ordered_json SoundManager::Save() {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["music_on"] = IsMusicOn;
    out["sound_effects_on"] = IsSoundEffectsOn;
    return out;
}

void SoundManager::PlayEffect(const std::string& id) {
    if (SoundManager* sounds = Instance())
        sounds->Play(id);
    else if (engine::App* app = engine::App::CurrentOrNull())
        app->GetAudio().Play(id);
}

// A key that is absent or not a boolean leaves its flag as it was. The flags are applied even
// without a save, so the audio gets the current values either way.
void SoundManager::LoadSaveData(bool exists, const nlohmann::ordered_json& saveData) {
    if (exists) {
        if (saveData.contains("music_on") && saveData["music_on"].is_boolean())
            IsMusicOn = saveData["music_on"].get<bool>();
        if (saveData.contains("sound_effects_on") && saveData["sound_effects_on"].is_boolean())
            IsSoundEffectsOn = saveData["sound_effects_on"].get<bool>();
    }
    ApplySwitches();
}

void SoundManager::ApplySwitches() {
    if (engine::Audio* audio = ServiceRegistry::Audio()) {
        audio->SetMusicOn(IsMusicOn);
        audio->SetEffectsOn(IsSoundEffectsOn);
    }
}

const SoundManager::SoundInfo* SoundManager::Find(const std::string& id) const {
    for (const auto& info : soundInfos)
        if (info.id == id) return &info;
    return nullptr;
}

void SoundManager::Play(const std::string& id, bool loop, float playDelay) {
    SoundInfo info;
    if (const SoundInfo* known = Find(id))
        info = *known;
    else
        info.id = id;  // unknown ids are played as effects of the same name
    if (playDelay > 0) {
        const engine::Clock* clock = ServiceRegistry::Clock();
        // The queued copy carries a loop request in playAndLoopOnStart, which Update reads back;
        // the table entry stays untouched. A play asked for at 12.0 with a delay of 0.5 is due at
        // 12.5.
        delayed.push_back({info, (clock ? clock->UnscaledTime() : 0.0) + playDelay});
        if (loop) delayed.back().soundInfo.playAndLoopOnStart = true;
        return;
    }
    PlayNow(info, loop);
}

void SoundManager::PlayNow(const SoundInfo& info, bool loop) {
    engine::Audio* audio = ServiceRegistry::Audio();
    if (!audio) return;
    const std::string clip = info.audioClip.empty() ? info.id : info.audioClip;
    // Music leaves here early: it uses neither clipVolume nor an entry in loopingAudioSources.
    if (info.type == SoundType::Music) {
        audio->PlayMusic(clip);
        return;
    }
    if (info.preventDuplicate || loop) {
        auto same = [&](const PlayingSound& p) { return p.soundInfo.id == info.id; };
        if (loop && std::any_of(loopingAudioSources.begin(), loopingAudioSources.end(), same)) return;
    }
    audio->Play(clip, info.clipVolume);
    if (loop) loopingAudioSources.push_back({info, 0});
}

void SoundManager::Stop(const std::string& id) {
    // Delayed plays are dropped too, or Update would still start them after the stop.
    std::erase_if(delayed, [&](const PlayingSound& p) { return p.soundInfo.id == id; });
    std::erase_if(loopingAudioSources, [&](const PlayingSound& p) { return p.soundInfo.id == id; });
    engine::Audio* audio = ServiceRegistry::Audio();
    const SoundInfo* info = Find(id);
    if (audio && info && info->type == SoundType::Music) audio->StopMusic();
}

void SoundManager::Stop(SoundType type) {
    std::erase_if(delayed, [&](const PlayingSound& p) { return p.soundInfo.type == type; });
    std::erase_if(loopingAudioSources, [&](const PlayingSound& p) { return p.soundInfo.type == type; });
    if (engine::Audio* audio = ServiceRegistry::Audio()) {
        if (type == SoundType::Music)
            audio->StopMusic();
        else
            audio->StopEffects();
    }
}

void SoundManager::SetSoundTypeOnOff(SoundType type, bool isOn) {
    if (type == SoundType::Music)
        IsMusicOn = isOn;
    else
        IsSoundEffectsOn = isOn;
    // The flag has to be set by now, because ApplySwitches reads it and Save writes it out.
    ApplySwitches();
    if (SaveManager* saves = SaveManager::Instance()) (void)saves->Save(this);
}

void SoundManager::Start() {
    // The table comes first: the loop at the end of Start walks it, and Find needs it to tell
    // music from effects.
    if (soundInfos.empty()) soundInfos = DefaultSoundInfos();
    if (engine::Audio* audio = ServiceRegistry::Audio()) RegisterMusic(*audio);
    GameEventManager::Listen(ScreenManager::SCREEN_SHOW, EventHandler::Bind(this, &SoundManager::OnScreenShow));
    ApplySwitches();
    for (const auto& info : soundInfos)
        if (info.playAndLoopOnStart) PlayNow(info, true);
}

void SoundManager::OnDestroy() {
    // The bus may already be gone at shutdown. The handler is bound to the same object and method
    // as in Start so that the bus can match it.
    if (GameEventManager* bus = GameEventManager::Instance())
        bus->UnRegisterEventHandler(ScreenManager::SCREEN_SHOW, EventHandler::Bind(this, &SoundManager::OnScreenShow));
    SaveableManager<SoundManager>::OnDestroy();
}

void SoundManager::OnScreenShow(const std::string&, const EventData& data) {
    if (data.empty()) return;
    const std::string screen = data[0].Get<std::string>();
    engine::Audio* audio = ServiceRegistry::Audio();
    if (!audio) return;
    // Nothing under the loading screen and the first lists: the music begins with a starter.
    if (audio->CurrentMusic().empty() && !screenMusic.starters.contains(screen)) return;
    PlayMusicFor(screen);
}

void SoundManager::Update() {
    if (delayed.empty()) return;
    const engine::Clock* clock = ServiceRegistry::Clock();
    const double now = clock ? clock->UnscaledTime() : 0.0;
    // Due entries are collected first and played after the walk, in the order they were queued,
    // even if a later one had the earlier due time.
    std::vector<PlayingSound> due;
    for (auto it = delayed.begin(); it != delayed.end();) {
        if (it->endTime <= now) {
            due.push_back(*it);
            it = delayed.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& p : due) PlayNow(p.soundInfo, p.soundInfo.playAndLoopOnStart);
}
