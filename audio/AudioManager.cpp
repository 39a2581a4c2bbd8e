/*
 * Plays the game's sounds by name and keeps the theme in step with the active scene. The first
 * AudioManager to wake claims a slot held by the game context, survives scene loads and gives each
 * listed sound an AudioSource of its own; a later one destroys its object. Play, stop and volume
 * calls look up the entry by name and act on its source, so they do nothing for an unknown name or
 * before Awake has made the sources. Update watches for a change of scene and switches the theme.
 */
#include "audio/AudioManager.h"

#include "audio/SoundRegistryTypes.h"

namespace zorvi {

void Sound::Describe(RecordBuilder<Sound>& r) {
    r.Public(ZF(name))
        .Public(ZF(clip))
        .Public(ZF(volume))
        .Public(ZF(pitch))
        .Public(ZF(priority))
        .Public(ZF(loop))
        .Private(ZF(source));
}

namespace {
// The engine's first registry.
struct LiveRegistry {
    Ref<AudioManager> first;
};
}  // namespace

// Null until an AudioManager has claimed the slot in Awake.
AudioManager* AudioManager::Instance(GameContext& game) {
    return game.Local<LiveRegistry>().first.Get();
}

ZORVI_DEFINE_COMPONENT(AudioManager)
void AudioManager::Describe(TypeBuilder<AudioManager>& t) {
    t.Public(ZF(sounds)).Private(ZF(sceneName));
}

void AudioManager::Awake() {
    Ref<AudioManager>& live = Game().Local<LiveRegistry>().first;
    // A scene loaded again can bring a second manager. It leaves before adding any sources, so the
    // sounds are not doubled.
    if (AudioManager* first = live.Get(); first && first != this) {
        Destroy(&GetObject());
        return;
    }
    live = this;
    Game().DontDestroyOnLoad(&GetObject());
    for (Sound& s : sounds) {
        AudioSource* source = GetObject().AddComponent<AudioSource>();
        // Off, so that a sound starts through Play and not by its source waking.
        source->playOnAwake = false;
        source->SetClip(s.clip);
        source->volume = s.volume;
        source->pitch = s.pitch;
        source->loop = s.loop;
        source->priority = s.priority;
        s.source = source;
    }
    PlayThemeSong();
}

void AudioManager::Update() {
    // A newcomer that removed itself waits for the end of the frame: it must not touch the theme.
    if (Instance(Game()) != this) return;
    const std::string& active = Game().ActiveSceneName();
    if (sceneName != active) {
        sceneName = active;
        PlayThemeSong();
    }
}

// Stops the other scene's theme before starting its own, because the manager and its sources
// outlive the load and the old theme would play on. A scene other than these two gets silence from
// both themes.
void AudioManager::PlayThemeSong() {
    const std::string& scene = Game().ActiveSceneName();
    if (scene == "StartScreen") {
        StopSound("themeSong");
        Play("themeSongStartScreen");
    } else if (scene == "GamePlay") {
        StopSound("themeSongStartScreen");
        Play("themeSong");
    } else {
        StopSound("themeSongStartScreen");
        StopSound("themeSong");
    }
}

// The first entry with the name wins, so a later duplicate is not reached.
const Sound* AudioManager::Find(const std::string& name) const {
    for (const Sound& s : sounds)
        if (s.name == name) return &s;
    return nullptr;
}

// Casting const away is sound here: this method is not const, so the entries it finds are not
// either.
Sound* AudioManager::FindEntry(const std::string& name) {
    return const_cast<Sound*>(Find(name));
}

// Two names stand for a pair of voices, one picked by the sign of a draw: 3.2 plays damageVoice1,
// while 0 or -4 plays damageVoice2. The draw uses the game's own generator and comes before the
// lookup, so it moves that generator on even when the list has no such entry.
void AudioManager::Play(const std::string& name) {
    std::string chosen = name;
    Random& random = Game().Random();
    if (chosen == "damageVoice")
        chosen = random.Range(-10.0f, 10.0f) > 0 ? "damageVoice1" : "damageVoice2";
    if (chosen == "beamAttackVoice")
        chosen = random.Range(-10.0f, 10.0f) > 0 ? "beamAttackVoice1" : "beamAttackVoice2";
    if (Sound* s = FindEntry(chosen))
        if (AudioSource* source = s->source.Get()) source->Play();
}

void AudioManager::StopSound(const std::string& name) {
    if (Sound* s = FindEntry(name))
        if (AudioSource* source = s->source.Get()) source->Stop();
}

// Changes the source and leaves the entry's own volume alone, which is what AdjustSoundVolumeBack
// restores: an entry at 0.8 turned down to 0.2 returns to 0.8.
void AudioManager::AdjustSoundVolume(const std::string& name, float newVolume) {
    if (Sound* s = FindEntry(name))
        if (AudioSource* source = s->source.Get()) source->volume = newVolume;
}

void AudioManager::AdjustSoundVolumeBack(const std::string& name) {
    if (Sound* s = FindEntry(name))
        if (AudioSource* source = s->source.Get()) source->volume = s->volume;
}

// Zero for an unknown name or an entry without a source, so a caller cannot tell these from an
// empty clip.
float AudioManager::GetSoundLength(const std::string& name) const {
    const Sound* s = Find(name);
    const AudioSource* source = s ? s->source.Get() : nullptr;
    return source ? source->ClipLength() : 0.0f;
}

void RegisterSoundRegistryTypes(TypeRegistry& types) {
    types.Register<AudioManager>();
}

}  // namespace zorvi
