/*
 * Loads named clips, plays them on objects and notes each play for the state dump. A source's Play
 * records the name, then asks the AudioSystem for a voice and keeps its handle. On later ticks
 * Update uses that handle to carry changed fields to the voice, and EndOfTick places the listener
 * and moves the audio clock. Clips are cached by name in the service, so sources naming the same
 * sound share one clip.
 */
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioService.h"
#include "platform/core/Engine.h"

namespace zorvi {

void FieldTraits<AudioClipRef>::Load(AudioClipRef& ref, const Json& v, LoadContext& ctx) {
    if (v.is_null()) {
        ref = {};
        return;
    }
    if (!v.is_string())
        ctx.Fail("a sound name (a file of assets/sounds without its ending), or null");
    // The name is kept even if no clip comes back, so the dump still writes it and Play still
    // records it.
    ref.name = v.get<std::string>();
    // A missing or damaged clip is logged once by the service and that name stays silent: a
    // lost sound must not stop the scene from loading. Without a service nothing plays anyway.
    if (AudioService* audio = ctx.engine.GetSubsystem<AudioService>())
        ref.clip = audio->LoadClip(ref.name);
}

// The device is opened with as many voices as the system has slots: 64 for the game and 4 aside
// make 68.
AudioService::AudioService(Engine& engine)
    : AudioService(engine, AudioDevice::OpenBest(
                               AudioLogTo(&engine.Log()),
                               AudioSystem::kDefaultMaxVoices + AudioSystem::kAsideVoices)) {}

AudioService::AudioService(Engine& engine, std::unique_ptr<AudioDevice> device) : engine_(engine) {
    system_ = std::make_unique<AudioSystem>(std::move(device), AudioLogTo(&engine.Log()));
}

// The order matters: .wav is tried first, so it wins when both files exist.
std::vector<std::string> AudioService::FilesOf(const std::string& name) const {
    std::vector<std::string> files;
    for (const char* ending : {".wav", ".ogg"}) {
        std::string file = engine_.DataPath("sounds", name, ending);
        if (file.empty()) break;
        files.push_back(std::move(file));
    }
    return files;
}

std::shared_ptr<const AudioClip> AudioService::LoadClip(const std::string& name) {
    std::string fault;
    std::shared_ptr<const AudioClip> clip = LoadClipQuietly(name, &fault);
    // The fault is filled only by the first failing load of a name; later calls find the cached
    // null and log nothing.
    if (!fault.empty()) engine_.Log().Write(LogKind::Error, fault);
    return clip;
}

std::shared_ptr<const AudioClip> AudioService::LoadClipQuietly(const std::string& name,
                                                               std::string* fault) {
    // A null entry counts as found too, so a failed name returns null here without touching the
    // disk or `fault`.
    auto it = clips_.find(name);
    if (it != clips_.end()) return it->second;
    std::shared_ptr<const AudioClip> clip;
    std::string error = "no such sound";
    std::string tried = engine_.DataPath("sounds", name, ".wav|.ogg");
    for (const std::string& file : FilesOf(name)) {
        // Kept encoded: a device decodes what it plays, and the silent one nothing at all.
        AudioClipResult opened = AudioClip::Open(file);
        if (opened) {
            clip = std::move(opened).Value();
            break;
        }
        // A file that cannot be opened counts as absent, so only other errors replace "no such
        // sound". With a damaged hit.wav and no hit.ogg, the fault names hit.wav. This relies on
        // the wording of the message from AudioClip::Open.
        if (opened.Error().message.find("cannot open") == std::string::npos) {
            error = opened.Error().message;
            tried = file;
        }
    }
    if (!clip && fault)
        *fault = "sound \"" + name + "\" not loaded from " +
                 (tried.empty() ? "a name outside assets/sounds" : tried) + ": " + error +
                 "; it stays silent";
    // Failures are stored as well, so each name is read from disk once in the service's life. The
    // map also keeps loaded clips alive when no source uses them.
    clips_[name] = clip;
    return clip;
}

void AudioService::AddToDump(Engine&, Json& dump) {
    Json sounds = Json::array();
    for (const SoundRecord& s : sounds_) sounds.push_back({{"tick", s.tick}, {"name", s.name}});
    dump["sounds"] = sounds;
    if (droppedSounds_ > 0) dump["soundsDropped"] = droppedSounds_;
}

void AudioService::RecordSound(const std::string& name) {
    // Dropping before adding keeps the size at 4096: play 4097 removes the first record and sets
    // the dropped count to 1.
    if (sounds_.size() >= kMaxSoundRecords) {
        sounds_.pop_front();
        ++droppedSounds_;
    }
    sounds_.push_back({engine_.Clock().tick, name});
}

// The listener moves before the clock advances. Without a main camera it keeps its last pose, and
// voices still run on real time.
void AudioService::EndOfTick(Engine& engine) {
    if (Object* listener = engine.FindWithTag("MainCamera"))
        system_->SetListenerPose(listener->Position(), listener->Rotation());
    system_->Advance(engine.Clock().realDeltaTime);
}

void AudioListener::SetVolume(GameContext& game, float volume) {
    if (auto* a = EngineOf(game).GetSubsystem<AudioService>())
        a->System().SetListenerVolume(volume);
}

float AudioListener::Volume(GameContext& game) {
    AudioService* a = EngineOf(game).GetSubsystem<AudioService>();
    // Without a service this gives 1, the volume an AudioSystem starts with.
    return a ? a->System().ListenerVolume() : 1.0f;
}

ZORVI_DEFINE_COMPONENT(AudioSource)
void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
    t.Public(ZF(clip))
        .Public(ZF(volume))
        .Public(ZF(pitch))
        .Public(ZF(loop))
        .Public(ZF(priority))
        .Public(ZF(spatialBlend))
        .Public(ZF(playOnAwake))
        .Private(ZF(isPlaying));
}

void AudioSource::Play() {
    Engine& engine = GetObject().GetEngine();
    // A disabled source neither records nor plays.
    if (!Enabled()) return;
    AudioService* audio = engine.GetSubsystem<AudioService>();
    // Every play is recorded, with or without a device, so tests can see the sounds.
    if (audio && !clip.name.empty()) audio->RecordSound(clip.name);
    // A name whose clip failed to load has been recorded by now, but goes no further.
    if (!audio || !clip) return;
    // Freeing the old voice first keeps a source to one voice and leaves its slot open to the new
    // play. A finished handle or kNoVoice is ignored.
    audio->System().Stop(voice_);
    voice_ = audio->System().Play(
        clip.clip, {volume, pitch, loop, priority, spatialBlend, GetObject().Position()});
    isPlaying = voice_ != kNoVoice;
}

void AudioSource::Stop() {
    if (AudioService* audio = GetObject().GetEngine().GetSubsystem<AudioService>())
        audio->System().Stop(voice_);
    voice_ = kNoVoice;
    isPlaying = false;
}

bool AudioSource::IsPlaying() const {
    AudioService* audio = GetObject().GetEngine().GetSubsystem<AudioService>();
    // The handle can outlive its voice, when the clip ends or a more important play takes the
    // slot, so the system is asked.
    return audio && voice_ != kNoVoice && audio->System().IsPlaying(voice_);
}

void AudioSource::OnEnable() {
    // Unlike a direct Play, this skips a name without a loaded clip, so nothing is recorded for
    // it.
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Update() {
    // Most sources are silent most of the time: they need no look-up of the service.
    AudioService* audio =
        voice_ == kNoVoice ? nullptr : GetObject().GetEngine().GetSubsystem<AudioService>();
    isPlaying = audio && audio->System().IsPlaying(voice_);
    if (!isPlaying) return;
    // Keep the live voice in step with fields that game code changes while it plays.
    AudioSystem& system = audio->System();
    // These calls are cheap on a quiet tick: the system compares each value and tells the device
    // only of a change.
    system.SetVolume(voice_, volume);
    system.SetPitch(voice_, pitch);
    system.SetLoop(voice_, loop);
    if (spatialBlend > 0) system.SetPosition(voice_, GetObject().Position());
}

void RegisterAudioSourceTypes(TypeRegistry& types) {
    types.Register<AudioSource>();
}

}  // namespace zorvi
