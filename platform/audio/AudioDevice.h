#pragma once

#include <functional>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "platform/audio/AudioClip.h"

namespace zorvi {

// Where the audio layer sends its messages; the engine forwards them to its log.
using AudioLogFn = std::function<void(const std::string&)>;

class Log;

/// Writes the audio layer's messages to `log` as "audio" warnings (to standard error without
/// one).
AudioLogFn AudioLogTo(Log* log);
/// `log`, or standard error (as "audio" warnings) when it is empty.
AudioLogFn OrStandardError(AudioLogFn log);

// What a device needs to render one voice, already worked out by the audio system.
// The loudest a voice may be: a quiet clip can be lifted by up to 24 dB to stand with the loud
// ones (a positional sound loses 20 dB at 10 units). The listener volume scales the sum after.
inline constexpr float kMaxVoiceGain = 16.0f;

struct DeviceVoice {
    float gain = 1.0f;   // voice volume times distance attenuation, 0..kMaxVoiceGain
    float pitch = 1.0f;  // playback rate factor, > 0
    bool loop = false;   // repeat the clip until stopped
    // Direction of the sound relative to the listener in OpenAL axes (x right, y up, -z ahead);
    // zero or straight ahead means centred.
    glm::vec3 direction{0.0f, 0.0f, -1.0f};
};

// The sound output behind the audio system; it only renders, it never decides what is playing.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // The build's best output, or a silent device after one log message. Chosen at link time,
    // as the runners are: OpenAL's default device where the build has OpenAL
    // (platform/backends/openal), the silent device otherwise (SilentOutput.cpp).
    static std::unique_ptr<AudioDevice> OpenBest(const AudioLogFn& log, int voiceSlots);
    // The silent device, after saying once why there is no sound.
    static std::unique_ptr<AudioDevice> WithoutSound(const AudioLogFn& log, const std::string& why);

    // Short name for logs and state dumps, e.g. "OpenAL (Null Output)" or "null".
    virtual std::string Name() const = 0;
    // True when sound really reaches an output.
    virtual bool IsAudible() const = 0;
    // Starts the clip from its beginning on a voice slot, replacing whatever the slot played.
    virtual void Start(int slot, const std::shared_ptr<const AudioClip>& clip,
                       const DeviceVoice& voice) = 0;
    // Changes the gain, pitch, loop flag or direction of a started slot.
    virtual void Update(int slot, const DeviceVoice& voice) = 0;
    // Silences a slot and lets go of its clip.
    virtual void Stop(int slot) = 0;
    // Scales every slot; the global listener volume.
    virtual void SetMasterGain(float gain) = 0;
    // Keeps streamed voices supplied (decodes their next pieces); called once per advanced
    // frame, before CollectUnused.
    virtual void Feed() {}
    // Frees cached data of clips nobody holds any more; called once per advanced frame.
    virtual void CollectUnused() = 0;
    // Number of slots the output is rendering right now (diagnostics; 0 on the silent device).
    virtual int RenderingCount() const = 0;
};

}  // namespace zorvi
