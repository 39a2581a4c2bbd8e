// Sound on objects: the AudioSource component, the clips data names and the master volume.
// The engine's audio service is in AudioService.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Fields.h"
#include "platform/core/GameContext.h"

namespace zorvi {

/// A clip named in data by its file under assets/sounds ("hit" for hit.wav or hit.ogg).
struct AudioClipRef {
    std::shared_ptr<const AudioClip> clip;
    std::string name;
    explicit operator bool() const { return bool(clip); }
};

template <>
struct FieldTraits<AudioClipRef> : PlainClone<AudioClipRef> {
    static void Load(AudioClipRef& ref, const Json& v, LoadContext& ctx);
    static Json Dump(const AudioClipRef& ref, const DumpContext&) {
        return ref.name.empty() ? Json(nullptr) : Json(ref.name);
    }
};

/// The master volume of everything an engine plays (0 to 1).
class AudioListener {
public:
    static void SetVolume(GameContext& game, float volume);
    static float Volume(GameContext& game);
};

/// A sound source on an object.
class AudioSource : public Component {
    ZORVI_COMPONENT(AudioSource)
public:
    AudioClipRef clip;
    float volume = 1;  // 0 to 16: above 1 lifts a quiet clip
    float pitch = 1;
    bool loop = false;
    int priority = 128;
    float spatialBlend = 0;
    bool playOnAwake = true;

    /// Plays the clip from the start (stopping what this source played before).
    void Play();
    void Stop();
    bool IsPlaying() const;
    /// The clip's length in seconds (0 without a clip).
    float ClipLength() const { return clip ? float(clip.clip->Length()) : 0.0f; }
    /// Sets the clip from a loaded one (the sound registry makes sources at run time).
    void SetClip(const AudioClipRef& c) { clip = c; }
    /// The voice it plays on (kNoVoice when none).
    VoiceHandle Voice() const { return voice_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    VoiceHandle voice_ = kNoVoice;
    bool isPlaying = false;  // for the dump
};

void RegisterAudioSourceTypes(TypeRegistry& types);

}  // namespace zorvi
