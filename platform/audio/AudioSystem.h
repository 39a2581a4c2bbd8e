#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"

namespace zorvi {

// Names one playing voice; stays valid only while that voice plays (0 never names a voice).
using VoiceHandle = std::uint64_t;

// No voice: returned when a play is refused.
inline constexpr VoiceHandle kNoVoice = 0;

// How a voice starts; the same settings an audio source carries.
struct PlayParams {
    float volume = 1.0f;        // 0..kMaxVolume; above 1 lifts a quiet clip
    float pitch = 1.0f;         // playback rate, clamped to [kMinPitch, kMaxPitch]
    bool loop = false;          // repeat until stopped
    int priority = 128;         // 0 most important .. 256 least
    float spatialBlend = 0.0f;  // 0 heard the same everywhere .. 1 fully positional
    glm::vec3 position{0.0f};   // world position, used when spatialBlend > 0
};

// The engine's sound service. It owns the voices and their clock, so which voices are playing
// depends only on the calls made and the time advanced, never on the output device.
class AudioSystem {
public:
    static constexpr int kDefaultMaxVoices = 64;        // simultaneous voices
    static constexpr int kHighestPriority = 0;          // most important
    static constexpr int kLowestPriority = 256;         // least important
    static constexpr float kMinPitch = 0.01f;           // slower would never end
    static constexpr float kMaxPitch = 16.0f;           // faster is noise
    static constexpr float kMaxVolume = kMaxVoiceGain;  // a voice's own volume, at the most
    static constexpr float kMinDistance = 1.0f;         // full volume inside this radius
    static constexpr float kMaxDistance = 500.0f;       // attenuation stops falling beyond this
    static constexpr int kAsideVoices = 4;              // voices of PlayAside, beyond the game's

    // Opens the best device (OpenAL, else silent with one log message).
    explicit AudioSystem(AudioLogFn log, int maxVoices = kDefaultMaxVoices);
    // Uses the given device, e.g. a NullDevice in tests and headless runs.
    AudioSystem(std::unique_ptr<AudioDevice> device, AudioLogFn log,
                int maxVoices = kDefaultMaxVoices);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Starts the clip from its beginning on a new voice. When every voice is busy the least
    // important one (highest priority number, oldest among equals) is dropped if it is not more
    // important than the new one; otherwise the new play is refused and kNoVoice returned.
    VoiceHandle Play(const std::shared_ptr<const AudioClip>& clip, const PlayParams& params);
    // Plays on one of kAsideVoices voices of its own, for what is only heard and never part of
    // the game (the presentation's heartbeat): it never takes a voice from a Play nor loses one
    // to it, and PlayingCount, MaxVoices and DroppedCount leave it out. When all of them are
    // busy the oldest goes.
    VoiceHandle PlayAside(const std::shared_ptr<const AudioClip>& clip, const PlayParams& params);
    // Ends a voice at once; a finished or unknown handle is ignored.
    void Stop(VoiceHandle voice);
    // Ends every voice.
    void StopAll();
    // True from Play until Stop, or until length / pitch has passed on the audio clock for a
    // voice that does not loop.
    bool IsPlaying(VoiceHandle voice) const;

    // Changes a live voice's volume (0..kMaxVolume).
    void SetVolume(VoiceHandle voice, float volume);
    // Changes a live voice's pitch; time already played keeps the old rate.
    void SetPitch(VoiceHandle voice, float pitch);
    // Switches looping; a voice that stops looping ends at the end of its current pass.
    void SetLoop(VoiceHandle voice, bool loop);
    // Changes a live voice's spatial blend (0..1).
    void SetSpatialBlend(VoiceHandle voice, float blend);
    // Moves a live voice's sound source in the world.
    void SetPosition(VoiceHandle voice, const glm::vec3& position);

    // Seconds into the clip a live voice has reached, 0 for a dead handle.
    double PlaybackTime(VoiceHandle voice) const;
    // The gain sent to the output for a live voice (volume and distance, before the listener
    // volume), 0 for a dead handle.
    float EffectiveGain(VoiceHandle voice) const;

    // Global listener volume (0..1) scaling everything.
    void SetListenerVolume(float volume);
    // The current global listener volume.
    float ListenerVolume() const { return listenerVolume; }
    // Places the listener (normally the main camera) for spatial voices.
    void SetListenerPose(const glm::vec3& position, const glm::quat& rotation);

    // Moves the audio clock on by the frame's real time and ends voices that have run out.
    void Advance(double seconds);

    // Voices playing now.
    int PlayingCount() const;
    // Most voices that can play at once.
    int MaxVoices() const { return gameSlots; }
    // Plays refused or voices dropped for lack of a free voice since start.
    std::uint64_t DroppedCount() const { return dropped; }
    // The output in use.
    const AudioDevice& Device() const { return *device; }

private:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;  // null when the slot is free
        std::uint32_t generation = 0;
        std::uint64_t startSerial = 0;
        double playhead = 0.0;  // seconds into the clip
        float volume = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
        int priority = 128;
        float spatialBlend = 0.0f;
        glm::vec3 position{0.0f};
    };

    Voice* Find(VoiceHandle voice);
    const Voice* Find(VoiceHandle voice) const;
    int ChooseSlot(int priority);
    void Release(int slot);
    DeviceVoice Render(const Voice& voice) const;
    void Push(int slot);
    VoiceHandle Start(int slot, const std::shared_ptr<const AudioClip>& clip,
                      const PlayParams& params);

    std::unique_ptr<AudioDevice> device;
    AudioLogFn log;
    std::vector<Voice> slots;  // the game's voices, then the aside ones
    int gameSlots = 0;
    std::uint64_t nextSerial = 1;
    std::uint64_t dropped = 0;
    float listenerVolume = 1.0f;
    glm::vec3 listenerPosition{0.0f};
    glm::quat listenerRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace zorvi
