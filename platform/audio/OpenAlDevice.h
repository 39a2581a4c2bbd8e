#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace zorvi {

// Output through OpenAL Soft; every source is listener-relative because the audio system
// works out attenuation and direction itself, which keeps the silent path identical.
class OpenAlDevice final : public AudioDevice {
public:
    // Opens the default device with up to voiceSlots sources; null and a reason on failure.
    static std::unique_ptr<OpenAlDevice> Create(const AudioLogFn& log, int voiceSlots,
                                                std::string* error);
    ~OpenAlDevice() override;
    OpenAlDevice(const OpenAlDevice&) = delete;
    OpenAlDevice& operator=(const OpenAlDevice&) = delete;

    // "OpenAL (<device name>)".
    std::string Name() const override;
    // Always true: a device was opened.
    bool IsAudible() const override { return true; }
    // Binds the clip's buffer (uploaded once per clip) to the slot's source and plays it.
    void Start(int slot, const std::shared_ptr<const AudioClip>& clip,
               const DeviceVoice& voice) override;
    // Pushes new parameters to the slot's source.
    void Update(int slot, const DeviceVoice& voice) override;
    // Stops the source and detaches its buffer.
    void Stop(int slot) override;
    // Sets the listener gain.
    void SetMasterGain(float gain) override;
    // Deletes buffers of clips that have been freed.
    void CollectUnused() override;
    // Counts sources in the AL_PLAYING state.
    int RenderingCount() const override;

    // Sources actually obtained from OpenAL (slots beyond this play silently).
    int SourceCount() const { return static_cast<int>(sources.size()); }

private:
    struct CachedBuffer {
        std::weak_ptr<const AudioClip> clip;
        unsigned buffer = 0;
    };

    OpenAlDevice(AudioLogFn log, void* device, void* context);
    bool MakeCurrent() const;
    unsigned BufferFor(const std::shared_ptr<const AudioClip>& clip);
    void Apply(unsigned source, const DeviceVoice& voice);
    void CheckError(const char* what);

    AudioLogFn log;
    void* device;   // ALCdevice*, kept opaque so this header needs no OpenAL headers
    void* context;  // ALCcontext*
    std::string deviceName;
    std::vector<unsigned> sources;
    std::map<std::uint64_t, CachedBuffer> buffers;  // by clip id
    int errorsLogged = 0;
};

}  // namespace zorvi
