#include "platform/audio/AudioSource.h"

namespace zorvi {

void FieldTraits<AudioClipRef>::Load(AudioClipRef& ref, const Json& v, LoadContext& ctx) {
    if (v.is_null()) {
        ref = {};
        return;
    }
    if (!v.is_string())
        ctx.Fail("a sound name (a file of assets/sounds without its ending), or null");
    ref.name = v.get<std::string>();
    // A missing or damaged clip is logged once by the service and that name stays silent: a
    // lost sound must not stop the scene from loading. Without a service nothing plays anyway.
    if (AudioService* audio = ctx.engine.GetSubsystem<AudioService>())
        ref.clip = audio->LoadClip(ref.name);
}

AudioService::AudioService(Engine& engine)
    : AudioService(engine, AudioDevice::OpenBest(
                               {}, AudioSystem::kDefaultMaxVoices + AudioSystem::kAsideVoices)) {}

AudioService::AudioService(Engine& engine, std::unique_ptr<AudioDevice> device) : engine_(engine) {
    system_ = std::make_unique<AudioSystem>(std::move(device), AudioLogFn{});
}

AudioService* AudioService::Current() {
    Engine* e = Engine::TryCurrent();
    return e ? e->GetSubsystem<AudioService>() : nullptr;
}

AudioService::Decoded AudioService::DecodeFiles(const std::vector<std::string>& files,
                                                std::string tried) {
    Decoded d{nullptr, "no such sound", std::move(tried)};
    for (const std::string& file : files) {
        std::string why;
        d.clip = AudioClip::Load(file, &why);
        if (d.clip) break;
        if (why.find("cannot open") == std::string::npos) {
            d.error = why;
            d.tried = file;
        }
    }
    return d;
}

std::vector<std::string> AudioService::FilesOf(const std::string& name) const {
    std::vector<std::string> files;
    for (const char* ending : {".wav", ".ogg"}) {
        std::string file = engine_.DataPath("sounds", name, ending);
        if (file.empty()) break;
        files.push_back(std::move(file));
    }
    return files;
}

void AudioService::Prefetch(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (clips_.count(name) || pending_.count(name)) continue;
        // Paths are worked out on this thread; a worker only reads and decodes the files.
        pending_.emplace(name, std::async(std::launch::async, DecodeFiles, FilesOf(name),
                                          engine_.DataPath("sounds", name, ".wav|.ogg")));
    }
}

std::shared_ptr<const AudioClip> AudioService::LoadClip(const std::string& name) {
    std::string fault;
    std::shared_ptr<const AudioClip> clip = LoadClipQuietly(name, &fault);
    if (!fault.empty()) engine_.log().Write(LogKind::Error, fault);
    return clip;
}

std::shared_ptr<const AudioClip> AudioService::LoadClipQuietly(const std::string& name,
                                                               std::string* fault) {
    auto it = clips_.find(name);
    if (it != clips_.end()) return it->second;
    Decoded d;
    auto decoding = pending_.find(name);
    if (decoding != pending_.end()) {
        d = decoding->second.get();
        pending_.erase(decoding);
    } else {
        d = DecodeFiles(FilesOf(name), engine_.DataPath("sounds", name, ".wav|.ogg"));
    }
    if (!d.clip && fault)
        *fault = "sound \"" + name + "\" not loaded from " +
                 (d.tried.empty() ? "a name outside assets/sounds" : d.tried) + ": " + d.error +
                 "; it stays silent";
    clips_[name] = d.clip;
    return d.clip;
}

void AudioService::AddToDump(Engine&, Json& dump) {
    Json sounds = Json::array();
    for (const SoundRecord& s : sounds_) sounds.push_back({{"tick", s.tick}, {"name", s.name}});
    dump["sounds"] = sounds;
    if (droppedSounds_ > 0) dump["soundsDropped"] = droppedSounds_;
}

void AudioService::RecordSound(const std::string& name) {
    if (sounds_.size() >= kMaxSoundRecords) {
        sounds_.pop_front();
        ++droppedSounds_;
    }
    sounds_.push_back({engine_.clock().tick, name});
}

void AudioService::EndOfTick(Engine& engine) {
    if (Object* listener = engine.FindWithTag("MainCamera"))
        system_->SetListenerPose(listener->Position(), listener->Rotation());
    system_->Advance(engine.clock().realDeltaTime);
}

void AudioListener::SetVolume(float volume) {
    if (AudioService* a = AudioService::Current()) a->System().SetListenerVolume(volume);
}

float AudioListener::Volume() {
    AudioService* a = AudioService::Current();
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
    if (!Enabled()) return;
    AudioService* audio = engine.GetSubsystem<AudioService>();
    // Every play is recorded, with or without a device, so tests can see the sounds.
    if (audio && !clip.name.empty()) audio->RecordSound(clip.name);
    if (!audio || !clip) return;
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
    return audio && voice_ != kNoVoice && audio->System().IsPlaying(voice_);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Update() {
    isPlaying = IsPlaying();
    if (!isPlaying) return;
    // Keep the live voice in step with fields that game code changes while it plays.
    AudioSystem& system = GetObject().GetEngine().GetSubsystem<AudioService>()->System();
    system.SetVolume(voice_, volume);
    system.SetPitch(voice_, pitch);
    system.SetLoop(voice_, loop);
    if (spatialBlend > 0) system.SetPosition(voice_, GetObject().Position());
}

void RegisterAudioSourceTypes(TypeRegistry& types) {
    types.Register<AudioSource>();
}

}  // namespace zorvi
